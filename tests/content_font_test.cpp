// The big font entry as packed: it passes the game's check and fits every place the game
// writes with it (status panel labels, menu brackets, the intro story, the farewell), with
// a clear row or column between its letters and any small text or rule drawn near them.
#include <cstring>

#include "app/intro.h"
#include "frontend/help.h"
#include "support/content_tool.h"
#include "video/text.h"
#include "video/video.h"

using namespace content_test;

namespace {

// A screen of pitch 704 whose columns 640.. and the row below it must stay untouched.
struct font_screen {
    static constexpr int32_t PITCH = 704;
    static constexpr uint8_t MARK = 0xEE;
    std::vector<uint8_t> mem = std::vector<uint8_t>(size_t(PITCH) * (SCREEN_H + 1), MARK);
    font_screen() {
        v_target = mem.data();
        v_pitch = PITCH;
    }
    bool inked(int x, int y) const { return mem[size_t(y) * PITCH + x] != MARK; }
    // Bounding box of everything drawn; false if nothing was.
    bool box(int& x0, int& y0, int& x1, int& y1) const {
        x0 = y0 = 1 << 20;
        x1 = y1 = -1;
        for (int y = 0; y <= SCREEN_H; ++y)
            for (int x = 0; x < PITCH; ++x)
                if (inked(x, y)) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        return x1 >= 0;
    }
};

class BigFont : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(load_archive(packed_archive()));
        uint32_t size = 0;
        font = rhf_find_sized("TQ_FONT.DAT", &size);
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(font_big_valid(font, size));
        font_big = font;
    }
    uint32_t offset(int c) const {
        return font[c * 4] | font[c * 4 + 1] << 8 | font[c * 4 + 2] << 16 |
               uint32_t(font[c * 4 + 3]) << 24;
    }
    int height(int c) const { return font[offset(c) + 2] | font[offset(c) + 3] << 8; }
    const uint8_t* font = nullptr;
};

}  // namespace

TEST_F(BigFont, PanelLabelsEndBeforeTheScreenEdge) {
    font_screen s;
    v_bigtext(572, 0, 26, "SCORE\nCHARGES\nLENGTH\nTIME\nLIVES");
    int x0, y0, x1, y1;
    ASSERT_TRUE(s.box(x0, y0, x1, y1));
    EXPECT_GE(x0, 572);
    EXPECT_LE(x1, 639) << "a label runs past the screen edge";
    // The widest label, CHARGES, must fit on its own too.
    font_screen t;
    v_bigtext(572, 26, 0, "CHARGES");
    ASSERT_TRUE(t.box(x0, y0, x1, y1));
    EXPECT_LE(x1, 639);
}

TEST_F(BigFont, IntroLinesFitAndLeaveRoomForTheSmallTextBelow) {
    const char* lines[] = {
        "THEY LIVE BLIND AND SILENT. SLOWLY THEY",  "CRAWL IN COLD DARKNESS, GRINDING DIRT.",
        "THEY CANNOT THINK, BUT THEY CAN DREAM.",   "DREAM ABOUT A WORLD WHERE SPEED IS THE",
        "ONLY MATTER OF LIFE. A WORLD WHERE DEATH", "IS JUST UNWORTHY PAY FOR THE BRIGHT MOMENT",
        "OF FREEDOM TO LIVE. WELCOME TO THE...",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        font_screen s;
        v_bigtext(100, 100, 26, line);
        int x0, y0, x1, y1;
        ASSERT_TRUE(s.box(x0, y0, x1, y1));
        EXPECT_LE(x1, 639);
        // The Russian line is drawn 16 rows below in the small font.
        EXPECT_GE(y0, 100);
        EXPECT_LT(y1, 116);
    }
    font_screen s;
    v_bigtext(128, 100, 22, "THANK YOU FOR PLAYING TORQUAL RUDO");
    int x0, y0, x1, y1;
    ASSERT_TRUE(s.box(x0, y0, x1, y1));
    EXPECT_LE(x1, 639);
}

// Every glyph stands inside a menu bracket (rows y .. y + 21); the capitals and digits
// keep to rows 3..10 (8 rows, the shadow beside the bottom row), so that small text may
// start 10 rows below a big line and end 26 rows below it with a clear row each side.
TEST_F(BigFont, GlyphRowsSuitMenusAndTheSmallTextAroundThem) {
    for (int c = 32; c < 128; ++c)
        if (offset(c)) {
            EXPECT_LE(height(c), 22) << "glyph " << c;
        }
    for (const char* p = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789!?.:-'\"()"; *p; ++p) {
        font_screen s;
        const char one[2] = {*p, 0};
        v_bigtext(10, 10, 0, one);
        int x0, y0, x1, y1;
        ASSERT_TRUE(s.box(x0, y0, x1, y1)) << *p;
        EXPECT_GE(y0 - 10, 3) << *p;
        EXPECT_LE(y1 - 10, 10) << *p;
    }
}

TEST_F(BigFont, CoversTheTextCodesAndSharesCapitals) {
    for (int c = 1; c < 32; ++c) EXPECT_EQ(offset(c), 0u) << "code " << c;
    for (const char* p = " !\"'(),-.:;?0123456789"; *p; ++p) EXPECT_NE(offset(*p), 0u) << *p;
    for (int c = 'a'; c <= 'z'; ++c) EXPECT_EQ(offset(c), offset(c - 'a' + 'A')) << char(c);
    // The space draws nothing but moves the cursor.
    font_screen s;
    v_bigtext(10, 10, 0, " ");
    int x0, y0, x1, y1;
    EXPECT_FALSE(s.box(x0, y0, x1, y1));
    EXPECT_GT(text_x, 12);
}

// The gradient goes by row of the line, the same for every glyph, lit at the top; the
// shadow lies one pixel down and right in the font's edge ramp.
TEST_F(BigFont, ColoursFollowTheRowBands) {
    font_screen s;
    v_bigtext(0, 0, 20, "ABCDEFGHIJKLM\nNOPQRSTUVWXYZ\n0123456789");
    int band[20] = {};
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!s.inked(x, y)) continue;
            const uint8_t c = s.mem[size_t(y) * font_screen::PITCH + x];
            ASSERT_GE(c, 192) << x << ", " << y;
            ASSERT_LE(c, 223) << x << ", " << y;
            if (c >= 208) continue;  // shadow
            const int row = y % 20;
            if (!band[row]) band[row] = c;
            EXPECT_EQ(c, band[row]) << "row " << row << " has two letter colours";
        }
    int first = 0, last = 0;
    for (int r = 0; r < 20; ++r)
        if (band[r]) {
            if (!first) first = band[r];
            last = band[r];
        }
    EXPECT_GT(first, last) << "the top of the letters should be the lightest";
}

namespace {

// Pixels where the letters (not the shadow) of one drawing meet or touch ink of another:
// on it or next to it in any of the eight directions.
int letters_meeting(const font_screen& big, const font_screen& small) {
    int n = 0;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint8_t c = big.mem[size_t(y) * font_screen::PITCH + x];
            if (!big.inked(x, y) || c >= 208) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int ax = x + dx, ay = y + dy;
                    near |= ax >= 0 && ay >= 0 && ay <= SCREEN_H && small.inked(ax, ay);
                }
            n += near;
        }
    return n;
}

// Removes the descenders (the small font's rows 12..15) of small lines drawn from row
// `top` every `step` rows.
void drop_descenders(font_screen& small, int top, int step) {
    for (int y = top; y < SCREEN_H; ++y)
        if ((y - top) % step >= 12)
            std::memset(&small.mem[size_t(y) * font_screen::PITCH], font_screen::MARK,
                        font_screen::PITCH);
}

}  // namespace

// The panel's values sit 10 rows below their labels, right-aligned under them; the letters
// of a label must not run into the widest values. The same goes for the menu's version text.
TEST_F(BigFont, PanelLabelsClearTheValuesBelowThem) {
    font_screen labels;
    v_bigtext(572, 0, 26, "SCORE\nCHARGES\nLENGTH\nTIME\nLIVES");
    font_screen values;
    pen_color = 163;
    const char* widest[] = {"99999999", "999", "9999", "99 999", "99"};
    for (int i = 0; i < 5; ++i) {
        const int n = int(std::strlen(widest[i]));
        v_text(uint16_t(640 - 8 * n), uint16_t(10 + 26 * i), 0, widest[i]);
    }
    EXPECT_EQ(letters_meeting(labels, values), 0);
    // The main menu's version text stands the same way under the end of its title.
    font_screen title;
    v_bigtext(140, 94, 26, "TORQUAL RUDO VODEDOVEV");
    font_screen version;
    text_x = 348;
    text_y = 104;
    v_puts("V1.11");
    EXPECT_EQ(letters_meeting(title, version), 0);
}

// The intro puts a small-font line 16 rows below each big line (line step 26 for both):
// the small line must clear the big lines above and below it. Its descenders reach into
// the top rows of the next big line: with the panel's values 10 rows below a label, the
// big letters cannot start lower, so only the letters' bodies are kept clear.
TEST_F(BigFont, IntroLinesClearTheSmallTextBetweenThem) {
    pen_color = 163;
    {
        font_screen big;
        v_bigtext(100, 100, 26,
                  "THEY LIVE BLIND AND SILENT.\nCRAWL IN COLD DARKNESS, GRINDING\n"
                  "THEY CANNOT THINK, BUT THEY CAN.");
        font_screen small;
        v_text(100, 116, 26, "THE QUICK BROWN FOX, ABCDEFHIKLMNO\nbdfhiklmnorstuvwxz 0123456789");
        drop_descenders(small, 116, 26);
        EXPECT_EQ(letters_meeting(big, small), 0);
    }
    font_screen big;
    v_bigtext(100, 100, 26, intro_story_en);
    font_screen small;
    v_text(176, 116, 26, intro_story_ru);
    drop_descenders(small, 116, 26);
    EXPECT_EQ(letters_meeting(big, small), 0);
}

// The other screens that put big and small text or rules near each other, at their places.
TEST_F(BigFont, ScreensKeepTheirBigTextClearOfSmallTextAndRules) {
    const struct {
        const char* screen;
        uint16_t bx, by, bstep;
        const char* big;
        uint16_t sx, sy, sstep;
        const char* small;
        int rule_x, rule_y, rule_w;  // a rule of the screen, none if rule_w is 0
    } screens[] = {
        {"level title", 256, 128, 26, "QUICK FOX, JUMPS OVER 0123456789", 256, 164, 18,
         "Eat all charges: the exit opens.\nMind the open edges.", 256, 158, 384},
        {"victory", 100, 128, 26, "CONGRATULATIONS!\nYOU HAVE FINISHED THE GAME.", 416, 192, 16,
         "\xCF\xEE\xE7\xE4\xF0\xE0\xE2\xEB\xFF\xE5\xEC!", 100, 184, 540},
        {"time out", 200, 174, 0, "TIME IS OVER", 336, 208, 0,
         "\xE2\xF0\xE5\xEC\xFF \xE8\xF1\xF2\xE5\xEA\xEB\xEE", 193, 226, 254},
        {"teleport challenge", 164, 128, 26,
         "SO, YOU KNOW THE SECRET OF TELEPORTS.\nYOU THINK YOU ARE SUCH A SMART ASS.", 192, 144, 26,
         "\xC8\xF2\xE0\xEA, \xF2\xE5\xE1\xE5 \xE8\xE7\xE2\xE5\xF1\xF2\xE5\xED "
         "\xF1\xE5\xEA\xF0\xE5\xF2.\n\xD2\xFB \xF1\xF7\xE8\xF2\xE0\xE5\xF8\xFC",
         0, 0, 0},
        {"help", 124, 60, 64, help_labels_en, 124, 145, 64, help_labels_ru, 0, 0, 0},
        {"hall of fame headings", 64, 68, 0, "PLAYER", 72, 102, 0, "ABCDEFGHIJKLMNOP", 64, 96, 512},
        {"hall of fame title", 64, 8, 0, "TORQUAL HALL OF FAME", 0, 0, 0, "", 64, 48, 576},
        {"name entry", 256, 192, 0, "ENTER YOUR NAME:", 256, 264, 0, "PLAYER ONE", 256, 263, 256},
        {"farewell", 128, 100, 22, farewell_title, 128, 164, 20, farewell_note, 0, 0, 0},
    };
    pen_color = 163;
    for (const auto& sc : screens) {
        SCOPED_TRACE(sc.screen);
        font_screen big;
        v_bigtext(sc.bx, sc.by, sc.bstep, sc.big);
        font_screen small;
        v_text(sc.sx, sc.sy, sc.sstep, sc.small);
        // The teleport challenge has the intro's spacing, and its descenders.
        if (sc.sstep == 26) drop_descenders(small, sc.sy, 26);
        if (sc.rule_w) {
            pen_x = sc.rule_x;
            pen_y = sc.rule_y;
            pen_w = uint32_t(sc.rule_w);
            v_hline();
        }
        EXPECT_EQ(letters_meeting(big, small), 0);
    }
}
