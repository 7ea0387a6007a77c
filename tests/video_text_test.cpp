// Text in the built-in small font and in a hand-made big font: glyph placement, the
// cursor, line breaks, glyphs that are missing, and text at the screen's edges.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless.h"
#include "shell/console.h"
#include "shell/keyboard.h"
#include "support/video_fixture.h"
#include "video/text.h"

namespace {

uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Row r of small-font glyph c.
uint8_t glyph_row(uint8_t c, int r) {
    // The offset table starts at byte 4 with four bytes a code, so the entry for 'A' (65) is at 4
    // + 260 = 264. The offset counts from the start of the font; one byte is skipped there, then
    // each row is one byte.
    return font_small[rd32(font_small + 4 + 4 * c) + 1 + r];
}

class VideoText : public ::testing::TestWithParam<int32_t> {
protected:
    test_screen screen;
    void SetUp() override {
        screen.init(GetParam());
        use_screen(screen);
        pen_color = 9;
    }
    // reset() starts the screen afresh, so this check covers what a test drew since its last
    // reset, not everything before it.
    void TearDown() override { EXPECT_TRUE(screen.padding_clean()); }
    void reset() {
        screen.init(GetParam());
        use_screen(screen);
    }
};

INSTANTIATE_TEST_SUITE_P(Pitch, VideoText, test_pitches());

TEST_P(VideoText, GlyphBitsLandRightOfTheCursorBitZeroRightmost) {
    for (uint8_t c : {uint8_t('A'), uint8_t('g'), uint8_t(0xC6), uint8_t(0x01)}) {
        reset();
        text_x = 100;
        text_y = 50;
        text_char = c;
        v_glyph();
        EXPECT_EQ(text_x, 108);
        EXPECT_EQ(text_y, 50);
        for (int r = 0; r < 16; r++) {
            // The cursor column itself stays unpainted: with the cursor at 100 the glyph takes
            // columns 101 to 108, bit 7 at 101 and bit 0 at 108.
            EXPECT_EQ(screen.at(100, 50 + r), MARK);
            for (int k = 0; k < 8; k++) {
                bool set = glyph_row(c, r) >> k & 1;
                EXPECT_EQ(screen.at(108 - k, 50 + r), set ? 9 : MARK)
                    << "code " << int(c) << " row " << r << " bit " << k;
            }
        }
    }
}

TEST_P(VideoText, SmallTextCursorAndLineBreaks) {
    text_char = ' ';
    text_x = 10;
    text_y = 10;
    v_glyph();
    EXPECT_EQ(screen.changed(), 0);
    EXPECT_EQ(text_x, 18);

    v_text(30, 40, 20, "");
    EXPECT_EQ(screen.changed(), 0);
    EXPECT_EQ(text_x, 30);
    EXPECT_EQ(text_y, 40);

    v_text(30, 40, 0, "A");
    int one = screen.changed();
    ASSERT_GT(one, 0);
    // Line step 0: the second line goes back to column x on the same row and overprints.
    reset();
    // Both glyphs are the same 'A', so a correct overprint changes no more pixels than one; a
    // second line that failed to return to column 30 would change more.
    v_text(30, 40, 0, "A\nA");
    EXPECT_EQ(screen.changed(), one);
    EXPECT_EQ(text_x, 38);
    EXPECT_EQ(text_y, 40);

    reset();
    // Each 'A' covers columns 31 to 38 and 'B' begins at 39, so the comparison below stops before
    // 39. The line step of 20 puts the second 'A' at row 60.
    v_text(30, 40, 20, "AB\nA");
    EXPECT_EQ(text_x, 38);
    EXPECT_EQ(text_y, 60);
    for (int r = 0; r < 16; r++)
        for (int x = 30; x < 39; x++)
            ASSERT_EQ(screen.at(x, 40 + r), screen.at(x, 60 + r)) << x << "," << r;

    // v_puts has no line breaks: byte 10 is a glyph like any other.
    reset();
    text_x = 0;
    text_y = 0;
    v_puts("\n\r");
    EXPECT_EQ(text_x, 16);
    EXPECT_EQ(text_y, 0);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(screen.at(8 - k, 3), (glyph_row(10, 3) >> k & 1) ? 9 : MARK);
}

TEST_P(VideoText, TypedCharacterDrawsLikeAStringCharacter) {
    v_text(200, 200, 0, "Q");
    // The copy is taken before reset() wipes the drawing; v_glyph still draws into screen, not
    // into the copy.
    test_screen expect = screen;
    reset();
    win_proc(nullptr, TQ_WM_CHAR, 'Q', 0);
    text_x = 200;
    text_y = 200;
    v_glyph();
    EXPECT_EQ(screen.mem, expect.mem);
}

TEST_P(VideoText, SmallTextAtTheEdgesIsClipped) {
    // Half a glyph off each edge, and text entirely off the screen.
    v_text(636, 470, 0, "MM");
    v_text(0xFFFC, 0, 0, "M");  // cursor columns 65532.. are off screen, not negative
    text_x = -4;
    text_y = -8;
    text_char = 'M';
    v_glyph();
    EXPECT_GT(screen.changed(), 0);
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            if (screen.at(x, y) != MARK) {
                // The first 'M' at 636 starts in column 637. The one at -4, -8 shows only its
                // columns up to 4 and rows up to 7. Had 0xFFFC been taken as -4, that 'M' would
                // also have painted rows 8 to 15 and failed here.
                ASSERT_TRUE((x >= 637 && y >= 470) || (x < 5 && y < 8)) << x << "," << y;
            }
}

TEST(VideoSmallFont, EveryCodeHasAnEightPixelGlyphAndOnlyBlanksAreEmpty) {
    test_screen s;
    s.init(704, 0);
    use_screen(s);
    pen_color = 15;
    for (int c = 1; c < 256; c++) {
        // Codes are laid out 16 to a row in cells of 36 x 28 pixels, so code 255 sits at 556, 436
        // and no glyph touches its neighbour.
        text_x = 16 + 36 * (c % 16);
        text_y = 16 + 28 * (c / 16);
        text_char = uint8_t(c);
        v_glyph();
        EXPECT_EQ(text_x, 16 + 36 * (c % 16) + 8) << c;
        // v_glyph has already moved text_x on by 8, so the scan subtracts 8 to get back to the
        // glyph. The screen was filled with 0, so a pixel that is not 0 was drawn.
        bool blank = true;
        for (int y = 0; y < 16; y++)
            for (int x = 1; x <= 8; x++) blank = blank && s.at(text_x - 8 + x, text_y + y) == 0;
        // 0xA0 is the no-break space of the code page.
        EXPECT_EQ(blank, c == 32 || c == 160 || c == 191) << "code " << c;
    }
    uint8_t pal[768] = {};
    pal[15 * 3] = pal[15 * 3 + 1] = pal[15 * 3 + 2] = 255;
    std::string path = ::testing::TempDir() + "video_small_font.png";
    EXPECT_TRUE(hl_png_write(path, s.data(), s.pitch, SCREEN_W, SCREEN_H, pal));
    std::printf("small font sheet: %s\n", path.c_str());
}

// A big font with glyphs for 'A' (3 x 2, colour 5) and 'C' (2 x 1, colour 6) and none
// for 'B'.
std::vector<uint8_t> test_big_font() {
    // The table is 128 four-byte offsets, so the first glyph starts at byte 512. Entries left at 0
    // mean the code has no glyph, as for 'B'.
    std::vector<uint8_t> f(128 * 4, 0);
    auto add = [&](uint8_t c, const std::vector<uint8_t>& img) {
        uint32_t off = uint32_t(f.size());
        std::memcpy(&f[4 * c], &off, 4);
        f.insert(f.end(), img.begin(), img.end());
    };
    // A count byte with the top bit set is a negative run length: 0xFD is -3 and repeats colour 5
    // three times, 0xFE is -2 and repeats colour 6 twice.
    add('A', rle_image(3, 2, {0xFD, 5, 0, 0, 0xFD, 5, 0, 0}));
    add('C', rle_image(2, 1, {0xFE, 6, 0, 0}));
    return f;
}

TEST_P(VideoText, BigTextAdvancesByWidthPlusTwoAndSkipsMissingGlyphs) {
    std::vector<uint8_t> font = test_big_font();
    ASSERT_TRUE(font_big_valid(font.data(), uint32_t(font.size())));
    font_big = font.data();
    // 'A' advances 3 + 2 and 'C' 2 + 2, so 10 becomes 19, and a missing glyph adds nothing. 0xC1
    // lies beyond the 128 entries; masked to seven bits it would be 'A' and the end would be 24.
    const struct {
        const char* text;
        int end_x, end_y;
    } cases[] = {{"ABC", 19, 20},
                 {"A\xC1"
                  "C",
                  19, 20},
                 {"AC", 19, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        reset();
        v_bigtext(10, 20, 30, c.text);
        EXPECT_EQ(text_x, c.end_x);
        EXPECT_EQ(text_y, c.end_y);
        // 3 x 2 pixels of 'A' plus 2 x 1 of 'C'. Unlike the small font, a big glyph starts in the
        // cursor column itself, so 'A' covers 10 to 12.
        EXPECT_EQ(screen.changed(), 8);
        EXPECT_EQ(screen.at(12, 21), 5);
        EXPECT_EQ(screen.at(13, 20), MARK);
        EXPECT_EQ(screen.at(15, 20), 6);  // 'C' starts 3 + 2 pixels after 'A'
        EXPECT_EQ(screen.at(16, 20), 6);
    }
    reset();
    v_bigtext(10, 20, 30, "A\nC");
    EXPECT_EQ(screen.at(10, 50), 6);
    EXPECT_EQ(text_x, 14);
    EXPECT_EQ(text_y, 50);

    reset();
    v_bigtext(10, 20, 30, "");
    EXPECT_EQ(screen.changed(), 0);
    EXPECT_EQ(text_x, 10);
    EXPECT_EQ(text_y, 20);

    // A glyph that would leave the screen is left out, the cursor still advances.
    reset();
    v_bigtext(638, 0, 0, "AC");
    EXPECT_EQ(screen.changed(), 0);
    EXPECT_EQ(text_x, 638 + 5 + 4);

    test_screen back;
    back.init(GetParam());
    v_back = back.data();
    reset();
    v_bigtext_back(10, 20, 0, "C");
    EXPECT_EQ(screen.changed(), 0);
    EXPECT_EQ(back.at(10, 20), 6);
    EXPECT_TRUE(back.padding_clean());
    v_back = nullptr;
    // font_big points into the local vector, so it must be cleared before this function returns
    // and frees the bytes; v_back likewise points into a local screen.
    font_big = nullptr;
}

TEST(VideoBigFontValid, RefusesDamagedFonts) {
    std::vector<uint8_t> good = test_big_font();
    // Works on a copy with one table entry replaced, so each case differs from the good font in a
    // single offset. With 0xFFFFFFF0, adding 16 or more in 32 bits would wrap round to a small
    // number that looks in range.
    auto with_offset = [&](uint8_t c, uint32_t off) {
        std::vector<uint8_t> f = good;
        std::memcpy(&f[4 * c], &off, 4);
        return f;
    };
    std::vector<uint8_t> wide = good;
    // The offset leads to the low byte of the glyph's width, which goes from 2 to 1 while the run
    // behind it still paints two pixels.
    wide[rd32(&good[4 * 'C'])] = 1;  // 'C' fills 2 pixels of a 1-pixel width
    std::vector<uint8_t> cut = good;
    // 'C' was added last, so dropping the final byte damages its glyph and leaves the table and
    // 'A' whole.
    cut.pop_back();
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool valid;
    } cases[] = {
        {"the test font", good, true},
        {"code 0 is never looked up", with_offset(0, 0xFFFFFFFF), true},
        {"a table shorter than 128 entries", std::vector<uint8_t>(good.begin(), good.begin() + 508),
         false},
        {"an offset past the entry", with_offset('Z', uint32_t(good.size())), false},
        {"an offset near 4 GiB", with_offset('Z', 0xFFFFFFF0), false},
        {"a glyph row wider than its image", wide, false},
        {"the last glyph cut short", cut, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font_big_valid(c.bytes.data(), uint32_t(c.bytes.size())), c.valid) << c.what;
}

}  // namespace
