// The SDL backend's keyboard tables (scan codes, Windows-1251 text) and the command
// line text that both entries hand to WinMain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plat_common.h"
#include "platform/sdl/sdl_keys.h"

namespace {

TEST(PlatformTables, ScanCodesFollowPcSet1WithTheExtendedFlagDropped) {
    // SDL scan code numbers are the USB usage numbers.
    struct {
        int sdl;
        uint8_t set1;
    } cases[] = {
        // clang-format off
        {4, 0x1E},   {29, 0x2C},  {19, 0x19},  {23, 0x14},  // A, Z, P, T
        {30, 0x02},  {39, 0x0B},                            // 1, 0
        {40, 0x1C},  {41, 0x01},  {42, 0x0E},  {43, 0x0F},  {44, 0x39},  // Enter, Esc, BS, Tab, space
        {58, 0x3B},  {67, 0x44},  {68, 0x57},  {69, 0x58},  // F1, F10, F11, F12
        {82, 0x48},  {96, 0x48},                            // up arrow and keypad 8 alike
        {80, 0x4B},  {92, 0x4B},  {79, 0x4D},  {94, 0x4D},  {81, 0x50},  {90, 0x50},
        {88, 0x1C},                                         // keypad Enter is Enter
        {86, 0x4A},  {87, 0x4E},                            // keypad minus and plus
        {225, 0x2A}, {229, 0x36}, {224, 0x1D}, {228, 0x1D},  // shifts, controls
        {0, 0},      {127, 0},    {258, 0},    {-1, 0},     // unknown, mute, media next
        {100000, 0},
    };  // clang-format on
    for (const auto& c : cases) EXPECT_EQ(sdl_scan_to_set1(c.sdl), c.set1) << c.sdl;
    // No SDL key gives a code the game would mistake for Esc except Esc itself.
    int esc = 0;
    for (int sc = 0; sc < 300; sc++) esc += sdl_scan_to_set1(sc) == 0x01;
    EXPECT_EQ(esc, 1);
}

TEST(PlatformTables, Utf8BecomesWindows1251) {
    struct {
        const char* utf8;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // clang-format off
        {"Az~ 9", {'A', 'z', '~', ' ', '9'}},
        {"\xD0\x90\xD1\x8F", {0xC0, 0xFF}},                       // А я
        {"\xD0\x81\xD1\x91", {0xA8, 0xB8}},                       // Ё ё
        {"\xE2\x84\x96\xE2\x82\xAC\xC2\xA0", {0xB9, 0x88, 0xA0}},  // № € no-break space
        {"\xD2\x90\xD2\x91", {0xA5, 0xB4}},                       // Ґ ґ
        {"a\xE4\xB8\xAD" "b\xF0\x9F\x98\x80" "c", {'a', 'b', 'c'}},  // no byte: dropped
        {"\xC3\xA9", {}},                                         // é is not in the code page
        {"\x80x\xFFy", {'x', 'y'}},                               // stray bytes skipped
        {"\xD0" "A", {'A'}},                                      // cut sequence
        {"\xC0\x81" "B", {'B'}},                                  // overlong form
        {"\x7F\x01", {}},                                         // control characters
    };  // clang-format on
    for (const auto& c : cases) {
        uint8_t out[32];
        size_t n = sdl_utf8_to_cp1251(c.utf8, out, sizeof out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.utf8;
    }
    uint8_t two[2];
    EXPECT_EQ(sdl_utf8_to_cp1251("abcdef", two, 2), 2u);

    // Every byte of the upper half but 0x98 has a character, and it leads back.
    for (int b = 0x80; b < 0x100; b++) {
        uint16_t cp = sdl_cp1251_high[b - 0x80];
        if (b == 0x98) {
            EXPECT_EQ(cp, 0);
            continue;
        }
        ASSERT_NE(cp, 0) << b;
        EXPECT_EQ(sdl_cp1251_byte(cp), b) << b;
    }
}

TEST(PlatformTables, CommandLineTextQuotesWordsWithSeparators) {
    struct {
        std::vector<const char*> argv;
        std::string text;
    } cases[] = {
        {{"tqworm"}, ""},
        {{"tqworm", "-nosound"}, "-nosound"},
        {{"tqworm", "-file", "my levels.txt", "-nosound"}, "-file \"my levels.txt\" -nosound"},
        {{"tqworm", "a,b", "tab\there", "x"}, "\"a,b\" \"tab\there\" x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat_cmdline_text(int(c.argv.size()), c.argv.data()), c.text);
}

}  // namespace
