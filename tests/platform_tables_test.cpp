// The keyboard tables that the SDL and web backends share (scan codes, key names,
// Windows-1251 text), the command line text that the entries hand to WinMain, and the SDL
// backend's tables: where the picture goes on a screen and which pixels show it.
#include <gtest/gtest.h>

#if __has_include(<iconv.h>)
#include <iconv.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "platform/common/plat_common.h"
#include "platform/common/plat_keys.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_scale.h"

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
    for (const auto& c : cases) EXPECT_EQ(plat_usb_to_set1(c.sdl), c.set1) << c.sdl;
    // No SDL key gives a code the game would mistake for Esc except Esc itself.
    int esc = 0;
    for (int sc = 0; sc < 300; sc++) esc += plat_usb_to_set1(sc) == 0x01;
    EXPECT_EQ(esc, 1);
}

TEST(PlatformTables, WebKeyNamesGiveTheirUsageNumbers) {
    struct {
        const char* code;
        int usb;
    } cases[] = {
        // clang-format off
        {"KeyA", 4},  {"KeyZ", 29},  {"Digit1", 30},  {"Digit0", 39},  {"Enter", 40},
        {"Escape", 41},  {"F1", 58},  {"F12", 69},  {"F13", 104},  {"F24", 115},
        {"ArrowUp", 82},  {"Numpad8", 96},  {"Numpad0", 98},  {"NumpadEnter", 88},
        {"NumpadSubtract", 86},  {"ShiftLeft", 225},  {"ShiftRight", 229},  {"OSLeft", 227},
        {"", 0},  {"Key", 0},  {"Keya", 0},  {"KeyAB", 0},  {"F0", 0},  {"F25", 0},  {"F01", 0},
        {"Fn", 0},  {"Numpad", 0},  {"MediaTrackNext", 0},  {"Unidentified", 0},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(plat_code_to_usb(c.code), c.usb) << c.code;
    // The game's own keys reach it from their web names.
    EXPECT_EQ(plat_usb_to_set1(plat_code_to_usb("Numpad4")), 0x4B);
    EXPECT_EQ(plat_usb_to_set1(plat_code_to_usb("NumpadAdd")), 0x4E);
}

TEST(PlatformTables, KeyEventsBecomeKeyAndControlCharacterMessages) {
    constexpr uint16_t LCTRL = 0x0040, RCTRL = 0x0080, LALT = 0x0100, RALT = 0x0200;
    constexpr uint16_t LSHIFT = 0x0001, MODE = 0x4000;  // MODE: AltGr on X11
    struct {
        bool down;
        int sc;
        int32_t sym;
        uint16_t mod;
        bool repeat;
        uint8_t scan, ch;
        bool close, toggle;
    } cases[] = {
        // clang-format off
        {true,  4,  'a', 0,      false, 0x1E, 0,  false, false},  // text brings the 'a'
        {true,  4,  'a', LSHIFT, true,  0x1E, 0,  false, false},  // a repeat is a key down
        {false, 4,  'a', 0,      false, 0x1E, 0,  false, false},  // key up: no character
        {true,  40, 13,  0,      false, 0x1C, 13, false, false},  // Enter
        {true,  88, 13,  0,      false, 0x1C, 13, false, false},  // keypad Enter
        {true,  41, 27,  0,      false, 0x01, 27, false, false},  // Esc
        {true,  42, 8,   0,      false, 0x0E, 8,  false, false},  // Backspace
        {true,  43, 9,   LSHIFT, false, 0x0F, 9,  false, false},  // Tab
        {true,  6,  'c', LCTRL,  false, 0x2E, 3,  false, false},  // Ctrl+C
        {true,  29, 'z', RCTRL,  false, 0x2C, 26, false, false},  // Ctrl+Z
        {true,  20, 0x439, LCTRL, false, 0x10, 17, false, false}, // Ctrl+Q on a Cyrillic layout
        {true,  30, '1', LCTRL,  false, 0x02, 0,  false, false},  // Ctrl+digit: nothing
        {true,  225, 0,  LSHIFT, false, 0x2A, 0,  false, false},  // shift itself
        {true,  82, 0,   0,      false, 0x48, 0,  false, false},  // up arrow
        {true,  20, 'q', MODE,   false, 0x10, 0,  false, false},  // AltGr is not Alt
        {true,  226, 0,  LALT,   false, 0,    0,  false, false},  // Alt keys stay here
        {false, 230, 0,  0,      false, 0,    0,  false, false},
        {true,  27, 'x', LALT,   false, 0,    0,  false, false},  // Alt+X: a system key
        {false, 27, 'x', LALT,   false, 0,    0,  false, false},
        {true,  40, 13,  LALT,   false, 0,    0,  false, true},   // Alt+Enter toggles
        {true,  88, 13,  RALT,   false, 0,    0,  false, true},
        {true,  40, 13,  LALT,   true,  0,    0,  false, false},  // but not on repeat
        {true,  61, 0,   LALT,   false, 0,    0,  true,  false},  // Alt+F4 asks to close
        {true,  61, 0,   0,      false, 0x3E, 0,  false, false},  // plain F4 is a key
        {true,  258, 0,  0,      false, 0,    0,  false, false},  // media key: nothing
        // clang-format on
    };
    for (const auto& c : cases) {
        plat_key_msgs k = plat_translate_key(c.down, c.sc, c.sym, c.mod, c.repeat);
        EXPECT_EQ(k.scan, c.scan) << c.sc << " mod " << c.mod;
        EXPECT_EQ(k.ch, c.ch) << c.sc << " mod " << c.mod;
        EXPECT_EQ(k.close, c.close) << c.sc << " mod " << c.mod;
        EXPECT_EQ(k.toggle, c.toggle) << c.sc << " mod " << c.mod;
    }
}

TEST(PlatformTables, WebKeyEventsFollowTheSameRules) {
    struct {
        bool down;
        const char* code;
        uint32_t cp;
        bool ctrl, alt, repeat;
        uint8_t scan, ch, text;
        bool toggle;
    } cases[] = {
        // clang-format off
        {true,  "KeyA", 'a',   false, false, false, 0x1E, 0,  'a',  false},
        {true,  "KeyA", 'A',   false, false, true,  0x1E, 0,  'A',  false},  // shifted repeat
        {false, "KeyA", 'a',   false, false, false, 0x1E, 0,  0,    false},  // key up
        {true,  "KeyQ", 0x439, false, false, false, 0x10, 0,  0xE9, false},  // Cyrillic й
        {true,  "KeyC", 'c',   true,  false, false, 0x2E, 3,  0,    false},  // Ctrl+C
        {true,  "KeyQ", 0x419, true,  false, false, 0x10, 17, 0,    false},  // Ctrl+Й
        {true,  "Enter", 0,    false, false, false, 0x1C, 13, 0,    false},
        {true,  "NumpadEnter", 0, false, false, false, 0x1C, 13, 0, false},
        {true,  "Escape", 0,   false, false, false, 0x01, 27, 0,    false},
        {true,  "Space", ' ',  false, false, false, 0x39, 0,  ' ',  false},
        {true,  "Numpad8", '8', false, false, false, 0x48, 0, '8',  false},  // Num Lock on
        {true,  "Digit2", 0x20AC, false, false, false, 0x03, 0, 0x88, false},  // AltGr € is text
        {true,  "Quote", 0,    false, false, false, 0x28, 0,  0,    false},  // a dead key
        {true,  "KeyE", 0xE9,  false, false, false, 0x12, 0,  0,    false},  // é: no byte
        {true,  "KeyX", 'x',   false, true,  false, 0,    0,  0,    false},  // Alt+X
        {true,  "Enter", 0,    false, true,  false, 0,    0,  0,    true},   // Alt+Enter
        {true,  "MediaPlayPause", 0, false, false, false, 0, 0, 0,  false},
        // clang-format on
    };
    for (const auto& c : cases) {
        plat_web_msgs k = plat_web_key(c.down, c.code, c.cp, c.ctrl, c.alt, c.repeat);
        EXPECT_EQ(k.key.scan, c.scan) << c.code << " " << c.cp;
        EXPECT_EQ(k.key.ch, c.ch) << c.code << " " << c.cp;
        EXPECT_EQ(k.text, c.text) << c.code << " " << c.cp;
        EXPECT_EQ(k.key.toggle, c.toggle) << c.code << " " << c.cp;
    }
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
        size_t n = plat_utf8_to_cp1251(c.utf8, out, sizeof out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.utf8;
    }
    uint8_t two[2];
    EXPECT_EQ(plat_utf8_to_cp1251("abcdef", two, 2), 2u);
}

// The one Windows-1251 table against the system's own conversion: every byte has the code
// point iconv gives it (0x98, which iconv refuses, has none), and every printable one's code
// point leads back to it.
TEST(PlatformTables, Cp1251TableIsTheCodePage) {
#if __has_include(<iconv.h>)
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    ASSERT_NE(cd, iconv_t(-1)) << "no CP1251 conversion on this system";
    int without = 0;
    for (int b = 0; b < 0x100; b++) {
        char in = char(b);
        uint8_t out[4] = {};
        char* src = &in;
        char* dst = reinterpret_cast<char*>(out);
        size_t in_left = 1, out_left = sizeof out;
        uint32_t want = 0;
        if (iconv(cd, &src, &in_left, &dst, &out_left) != size_t(-1))
            want = uint32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        else
            without++;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(plat_cp1251_unicode(uint8_t(b)), want) << "byte " << b;
        if (b >= 0x20 && b != 0x7F && want) {
            EXPECT_EQ(plat_cp1251_byte(want), b) << "byte " << b;
        }
    }
    iconv_close(cd);
    EXPECT_EQ(without, 1);  // 0x98
    EXPECT_EQ(plat_cp1251_unicode(0x98), 0u);
    EXPECT_EQ(plat_cp1251_byte(0), 0);
#else
    GTEST_SKIP() << "no iconv here to check against";
#endif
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

TEST(PlatformTables, OpenGlNamesOfRasterisersThatRunOnTheProcessor) {
    const struct {
        const char* gl_renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Mesa X11 SWRAST", true},
        {"Software Rasterizer", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"virgl", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdl_gl_renders_in_software(c.gl_renderer), c.software)
            << (c.gl_renderer ? c.gl_renderer : "(none)");
}

TEST(PlatformTables, PictureBoxFillsTheOutputAtFourToThreeOrAsAsked) {
    const struct {
        int mode, out_w, out_h;
        sdl_box box;
    } cases[] = {
        {PLAT_SCALE_SHARP, 1920, 1080, {240, 0, 1440, 1080}},
        {PLAT_SCALE_SHARP, 1366, 768, {171, 0, 1024, 768}},
        {PLAT_SCALE_SHARP, 1280, 800, {107, 0, 1066, 800}},
        {PLAT_SCALE_SHARP, 640, 480, {0, 0, 640, 480}},
        {PLAT_SCALE_SHARP, 800, 1280, {0, 340, 800, 600}},  // upright: bars above and below
        {PLAT_SCALE_SHARP, 320, 200, {27, 0, 266, 200}},    // smaller than the picture
        {PLAT_SCALE_SHARP, 1, 1, {0, 0, 1, 1}},
        {PLAT_SCALE_INTEGER, 1920, 1080, {320, 60, 1280, 960}},
        {PLAT_SCALE_INTEGER, 1366, 768, {363, 144, 640, 480}},
        {PLAT_SCALE_INTEGER, 2560, 1440, {320, 0, 1920, 1440}},
        {PLAT_SCALE_INTEGER, 600, 480, {0, 15, 600, 450}},  // not even 1x: as sharp
        {PLAT_SCALE_STRETCH, 1366, 768, {0, 0, 1366, 768}},
        {PLAT_SCALE_SHARP, 0, 768, {0, 0, 0, 0}},
        {PLAT_SCALE_STRETCH, 1366, -1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.out_w << "x" << c.out_h);
        sdl_box b = sdl_scale_box(c.mode, c.out_w, c.out_h, 640, 480);
        EXPECT_EQ(b.x, c.box.x);
        EXPECT_EQ(b.y, c.box.y);
        EXPECT_EQ(b.w, c.box.w);
        EXPECT_EQ(b.h, c.box.h);
    }
}

// Along one axis every picture pixel shows as a run of output pixels of its own (none where
// it is narrower than two), with at most one blended pixel at each edge, between neighbours
// only: the runs' widths, blends counted by their share, differ by at most one output pixel,
// and a whole multiple blends nothing.
TEST(PlatformTables, SharpScalingKeepsEveryPixelCrispAndEvenlyWide) {
    const struct {
        int src, dst;
    } cases[] = {{640, 1440}, {480, 1080}, {640, 1024}, {480, 768},  {640, 1066},
                 {480, 800},  {640, 1366}, {640, 640},  {640, 1280}, {480, 1440},
                 {640, 600},  {480, 7},    {640, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << " -> " << c.dst);
        std::vector<sdl_tap> taps = sdl_scale_axis(c.src, c.dst, true);
        ASSERT_EQ(taps.size(), size_t(c.dst));
        std::vector<double> width(size_t(c.src));
        std::vector<int> pure(size_t(c.src)), blends_after(size_t(c.src));
        int blends = 0;
        for (size_t x = 0; x < taps.size(); x++) {
            const sdl_tap& t = taps[x];
            ASSERT_LT(t.b, c.src);
            if (x > 0) {
                EXPECT_LE(taps[x - 1].a, t.a);
                EXPECT_LE(taps[x - 1].b, t.b);
            }
            if (t.w == 0) {
                EXPECT_EQ(t.a, t.b);
                width[t.a] += 1;
                pure[t.a]++;
            } else {
                EXPECT_EQ(t.b, t.a + 1);
                width[t.a] += (256 - t.w) / 256.0;
                width[t.b] += t.w / 256.0;
                blends++;
                blends_after[t.a]++;
            }
        }
        if (c.dst % c.src == 0) {
            EXPECT_EQ(blends, 0);
        }
        for (int n : blends_after) EXPECT_LE(n, 1);
        if (c.dst >= c.src) {
            auto [lo, hi] = std::minmax_element(width.begin(), width.end());
            EXPECT_LE(*hi - *lo, 1.0 + 1e-9);
            auto [plo, phi] = std::minmax_element(pure.begin(), pure.end());
            EXPECT_LE(*phi - *plo, 1);
        }
    }
    // The nearest pixel, where smoothing is not asked for.
    std::vector<sdl_tap> nearest = sdl_scale_axis(640, 1280, false);
    for (int x : {0, 1, 2, 1279}) EXPECT_EQ(nearest[size_t(x)].a, x / 2);
}

TEST(PlatformTables, ChangedPixelsMapToTheOutputPixelsThatShowThem) {
    std::vector<sdl_tap> taps = sdl_scale_axis(640, 1366, true);
    const struct {
        int s0, s1;
    } cases[] = {{0, 1}, {639, 640}, {0, 640}, {100, 101}, {300, 340}, {5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s0 << ".." << c.s1);
        int o0 = 0, o1 = 0;
        sdl_scale_span(taps, c.s0, c.s1, &o0, &o1);
        for (int x = 0; x < 1366; x++) {
            const sdl_tap& t = taps[size_t(x)];
            bool shows = (t.a >= c.s0 && t.a < c.s1) || (t.b >= c.s0 && t.b < c.s1);
            EXPECT_EQ(shows, x >= o0 && x < o1) << x;
        }
    }
}

}  // namespace
