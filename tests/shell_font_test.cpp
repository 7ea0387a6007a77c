// The built-in font: its byte layout, the shapes that are fixed, and that the committed
// source is what the converter makes of the console font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/console.h"
#include "support/program.h"
#include "support/sandbox.h"

namespace {

uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

const uint8_t* glyph_rows(uint8_t c) {
    return font_small + le32(font_small + 4 + 4 * c) + 1;
}

TEST(ShellFont, Layout) {
    EXPECT_EQ(FONT_SMALL_SIZE, 1028u + 255u * 18u);
    EXPECT_EQ(font_small[0], 1);
    EXPECT_EQ(font_small[1], 16);
    EXPECT_EQ(font_small[2] | font_small[3] << 8, 0);
    EXPECT_EQ(le32(font_small + 4), 0u);
    for (int c = 1; c < 256; ++c) {
        uint32_t record = 1028 + 18 * static_cast<uint32_t>(c - 1);
        ASSERT_EQ(le32(font_small + 4 + 4 * c), record + 1) << c;
        ASSERT_EQ(font_small[record + 1], 8) << c;
    }
    const uint8_t a[16] = {0x00, 0x00, 0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6,
                           0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(glyph_rows('A'), a, 16), 0);
    for (uint8_t c : {uint8_t{32}, uint8_t{191}})
        for (int r = 0; r < 16; ++r) EXPECT_EQ(glyph_rows(c)[r], 0) << int(c);
    // Every other code has a shape (0xA0 is the no-break space).
    for (int c = 1; c < 256; ++c) {
        if (c == 32 || c == 191 || c == 0xA0) continue;
        int bits = 0;
        for (int r = 0; r < 16; ++r) bits |= glyph_rows(static_cast<uint8_t>(c))[r];
        EXPECT_NE(bits, 0) << c;
    }
    // The code byte: the letter's number in code page 866 (Cyrillic А, я, Ё; none for ™).
    auto code_byte = [](int c) { return font_small[1028 + 18 * (c - 1)]; };
    EXPECT_EQ(code_byte(0xC0), 0x80);
    EXPECT_EQ(code_byte(0xFF), 0xEF);
    EXPECT_EQ(code_byte(0xA8), 0xF0);
    EXPECT_EQ(code_byte(0x99), 0x00);
}

// Letters, digits and symbols keep the eighth column blank, so right-aligned text ends a
// pixel short of its cell; the two block shapes fill the cell to join with their neighbours.
TEST(ShellFont, EighthColumnBlankButForTheBlocks) {
    for (int c = 1; c < 256; ++c) {
        int used = 0;
        for (int r = 0; r < 16; ++r) used |= glyph_rows(static_cast<uint8_t>(c))[r];
        bool block = c == 0x08 || c == 0x0A;
        if (block) {
            for (int r = 0; r < 16; ++r)
                EXPECT_EQ(glyph_rows(static_cast<uint8_t>(c))[r] & 0x81, 0x81) << c << " row " << r;
        } else {
            EXPECT_EQ(used & 1, 0) << "code " << c;
        }
    }
    // Glyphs narrowed from eight columns keep their strokes: T's bar spans seven columns.
    EXPECT_EQ(glyph_rows('T')[2], 0xFE);
}

// The digits and the colon, which the panel right-aligns against the screen edge, span six
// columns and leave the last two blank, so no value inks the screen's last column.
TEST(ShellFont, DigitsAndColonWithinSixColumns) {
    for (char c : std::string("0123456789:")) {
        int used = 0;
        for (int r = 0; r < 16; ++r) used |= glyph_rows(static_cast<uint8_t>(c))[r];
        EXPECT_EQ(used & 3, 0) << c;
        if (c != ':') {
            EXPECT_EQ(used, 0xFC) << c;
        }
    }
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ShellFont, CommittedSourceIsTheConvertersOutput) {
    const char* psf = "/usr/share/consolefonts/Uni2-TerminusBold16.psf.gz";
    if (!std::filesystem::exists(psf)) GTEST_SKIP() << "console font not installed";
    temp_dir dir("tq_font");
    std::string out = (dir / "font_small.cpp").string();
    std::string cmd = tq_command("tqtool") + " font-small " + psf + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(read_text(out), read_text(std::string(TQ_SOURCE_DIR) + "/src/shell/font_small.cpp"));
}

}  // namespace
