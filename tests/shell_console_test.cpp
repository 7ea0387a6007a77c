// The start-up console on the headless console surface (wrapping, scrolling, line
// feeds, the glyph drawing) and the byte layout of the built-in font.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shell/console.h"
#include "shell/keyboard.h"
#include "support/sandbox.h"

namespace {

constexpr int W = 640, H = 480;

uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

const uint8_t* glyph_rows(uint8_t c) {
    return font_small + le32(font_small + 4 + 4 * c) + 1;
}

// The console surface as ink (true) or background per pixel.
struct console_shot {
    std::vector<bool> ink;
    bool at(int x, int y) const { return ink[static_cast<size_t>(y) * W + x]; }
    // Whether the 8 x 16 cell at (x, y) shows exactly glyph c.
    bool shows(int x, int y, uint8_t c) const {
        const uint8_t* rows = glyph_rows(c);
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 8; ++k)
                if (at(x + k, y + r) != ((rows[r] >> (7 - k)) & 1)) return false;
        return true;
    }
    bool blank(int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y)) return false;
        return true;
    }
};

console_shot shoot() {
    temp_dir dir("tq_console");
    std::string path = (dir / "console.png").string();
    console_shot s;
    EXPECT_TRUE(hl_write_console_png(path));
    hl_png_image img;
    std::string err;
    EXPECT_TRUE(hl_png_read(path, img, err)) << err;
    EXPECT_EQ(img.width, W);
    EXPECT_EQ(img.height, H);
    s.ink.resize(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < s.ink.size() && !img.indexed; ++i) {
        const uint8_t* p = &img.pixels[4 * i];
        s.ink[i] = p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
    return s;
}

void fresh_console() {
    hl_reset();
    plat_window_open("TQ", 640, 480);
    con_init(main_window, font_small);
}

TEST(ShellConsole, DrawsGlyphsFromTheLeftMarginAndLogsTheText) {
    fresh_console();
    con_print("AB");
    con_printf("%d", 7);
    console_shot s = shoot();
    EXPECT_TRUE(s.shows(8, 0, 'A'));
    EXPECT_TRUE(s.shows(16, 0, 'B'));
    EXPECT_TRUE(s.shows(24, 0, '7'));
    EXPECT_TRUE(s.blank(0, 0, 8, H));
    EXPECT_TRUE(s.blank(32, 0, W, H));
    EXPECT_EQ(hl_log(), "AB7");
}

TEST(ShellConsole, LineFeedsMoveDownWithoutDrawing) {
    fresh_console();
    con_print("\n\nA\nB");
    console_shot s = shoot();
    EXPECT_TRUE(s.blank(0, 0, W, 32));
    EXPECT_TRUE(s.shows(8, 32, 'A'));
    EXPECT_TRUE(s.shows(8, 48, 'B'));
}

TEST(ShellConsole, WrapsBeforeTheFirstGlyphPastTheRightLimit) {
    fresh_console();
    // Glyphs start at 8, 16, ... 624 (= 640 - 16): 78 fit, the 79th starts a new line.
    con_print(std::string(78, 'A').c_str());
    con_print("B");
    console_shot s = shoot();
    EXPECT_TRUE(s.shows(624, 0, 'A'));
    EXPECT_TRUE(s.blank(632, 0, W, 16));
    EXPECT_TRUE(s.shows(8, 16, 'B'));
}

TEST(ShellConsole, ScrollsByOneLineAndClearsTheBottomStrip) {
    fresh_console();
    // Lines at 0, 16, ... 464 fit (464 = 480 - 16); line 29 holds a row of C.
    for (int i = 0; i < 29; ++i) con_print(i == 0 ? "D\n" : "A\n");
    con_print("CCCCCCCCCC\n");
    con_print("B");
    console_shot s = shoot();
    EXPECT_TRUE(s.shows(8, 0, 'A'));  // the first line (D) left the window
    EXPECT_TRUE(s.shows(8, 432, 'A'));
    EXPECT_TRUE(s.shows(8, 448, 'C'));
    EXPECT_TRUE(s.shows(80, 448, 'C'));
    EXPECT_TRUE(s.shows(8, 464, 'B'));
    EXPECT_TRUE(s.blank(16, 464, W, H));

    // Several line feeds at the bottom: the next glyph scrolls once and is drawn below
    // the window, where it is clipped.
    con_print("\n\n\nE");
    console_shot t = shoot();
    EXPECT_TRUE(t.shows(8, 432, 'C'));
    EXPECT_TRUE(t.shows(8, 448, 'B'));
    EXPECT_TRUE(t.blank(0, 464, W, H));
}

TEST(ShellConsole, SoftErrorWaitsForAKeyAndReturns) {
    fresh_console();
    hl_queue_key(3, 0x1C);
    soft_error("? warned\n");
    EXPECT_EQ(hl_log(), "? warned\n  press any key to continue...\n");
    EXPECT_EQ(hl_virtual_ticks(), 3u);
}

// A failure is a failure to whoever started the program: status 1, and the reason on
// standard error as well as on the console.
TEST(ShellConsoleDeath, FatalErrorWaitsForAKeyAndEndsWithCodeOne) {
    EXPECT_EXIT(
        {
            fresh_console();
            hl_queue_key(2, 0x1C);
            fatal_error("\n! broken\n");
        },
        ::testing::ExitedWithCode(1), "^tqworm: broken\n$");
    EXPECT_EXIT(
        {
            fresh_console();
            hl_queue_key(2, 0x1C);
            fatal_error_why("! syntax error\n", "levels.txt, line 3: no such word");
        },
        ::testing::ExitedWithCode(1), "^tqworm: levels.txt, line 3: no such word\n$");
}

}  // namespace
