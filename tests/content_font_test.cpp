// The big font entry as packed: it passes the game's check and fits every place the game
// writes with it (status panel labels, menu brackets, the intro story, the farewell).
#include <cstring>

#include "content_tool.h"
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

// Every glyph stands inside a menu bracket (rows y .. y + 21) and the capitals are 12 to
// 14 rows tall with their shadow.
TEST_F(BigFont, GlyphHeightsSuitMenusAndHeadings) {
    for (int c = 32; c < 128; ++c)
        if (offset(c)) {
            EXPECT_LE(height(c), 22) << "glyph " << c;
        }
    for (int c = 'A'; c <= 'Z'; ++c) {
        EXPECT_GE(height(c), 12) << char(c);
        EXPECT_LE(height(c), 14) << char(c);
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

// Pixels where the letters (not the shadow) of one drawing meet ink of another.
int letters_meeting(const font_screen& big, const font_screen& small) {
    int n = 0;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint8_t c = big.mem[size_t(y) * font_screen::PITCH + x];
            n += big.inked(x, y) && c < 208 && small.inked(x, y);
        }
    return n;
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
// the small line must clear the big lines above and below it, descenders aside.
TEST_F(BigFont, IntroLinesClearTheSmallTextBetweenThem) {
    font_screen big;
    v_bigtext(100, 100, 26,
              "THEY LIVE BLIND AND SILENT.\nCRAWL IN COLD DARKNESS, GRINDING\n"
              "THEY CANNOT THINK, BUT THEY CAN.");
    font_screen small;
    pen_color = 163;
    v_text(100, 116, 26, "THE QUICK BROWN FOX, ABCDEFHIKLMNO\nbdfhiklmnorstuvwxz 0123456789");
    EXPECT_EQ(letters_meeting(big, small), 0);
}
