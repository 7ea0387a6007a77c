// The headless backend in-process: scripted input and its timing, the US keyboard,
// the virtual clock, the console surface and the captures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/hl_keys.h"
#include "platform/platform.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// A message together with the virtual tick at which it was taken, so that comparing two vectors of
// these checks content, order and timing at once.
struct timed_msg {
    uint32_t tick;
    uint8_t type;
    uint32_t value;
    bool operator==(const timed_msg& o) const {
        return tick == o.tick && type == o.type && value == o.value;
    }
};

// Lets gtest print the two lists when they differ. The type is widened to int because a uint8_t
// would be streamed as a raw character.
std::ostream& operator<<(std::ostream& os, const timed_msg& m) {
    return os << "{tick " << m.tick << ", type " << int(m.type) << ", value " << m.value << "}";
}

// Takes messages the way the game's wait loops do, until the clock reaches last_tick.
std::vector<timed_msg> run_until(uint32_t last_tick) {
    std::vector<timed_msg> got;
    // Takes everything pending before each wait, since the clock stands still while a message is
    // pending. A message is therefore stamped with the tick at which it became available. If the
    // clock is already past last_tick, the result is empty.
    while (hl_virtual_ticks() <= last_tick) {
        plat_msg m;
        while (plat_msg_take(&m)) got.push_back({hl_virtual_ticks(), m.type, m.value});
        // Leaves before another wait, so messages of last_tick itself are included and the clock
        // still reads last_tick on return.
        if (hl_virtual_ticks() == last_tick) break;
        plat_msg_wait();
    }
    return got;
}

constexpr uint8_t KD = PLAT_MSG_KEYDOWN, KU = PLAT_MSG_KEYUP, CH = PLAT_MSG_CHAR;

// The backend keeps its clock, queue, log and settings outside the fixture, so it is reset both
// before and after each test; otherwise one test's leftover input or tick count would shift the
// next one's expectations.
class Headless : public ::testing::Test {
protected:
    // Must stay declared ahead of dir, which is initialized from its root: members are built in
    // declaration order.
    temp_dir tmp{"tq_plat"};
    fs::path dir = tmp.root;
    void SetUp() override { hl_reset(); }
    void TearDown() override { hl_reset(); }
    // Gives a path in the test's folder and writes the file only when there is text. Without text
    // it touches nothing, which is how the tests name output files, read them back, or name a
    // script that does not exist.
    std::string file(const std::string& name, const std::string& text = "") {
        std::string p = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is returned. Binary mode keeps a "\r\n" in a script as written.
        if (!text.empty()) std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

// The script lists its events out of tick order. They must come out sorted by tick, and events of
// one tick must keep their order in the script: at tick 3 that is character 0x41, the release of
// key 42 (0x2A), then character 66. Comments, an empty line and a carriage return at a line's end
// must not disturb the parsing.
TEST_F(Headless, ScriptEventsArriveAtTheirTicksInQueueOrder) {
    std::string err;
    ASSERT_TRUE(hl_load_script(file("s.txt",
                                    "# a comment line\n"
                                    "\n"
                                    "3 char 0x41   # hex code\n"
                                    "1 down 0x2a\r\n"
                                    "3 up 42\n"
                                    "0 activate 0\n"
                                    "5 activate 1\n"
                                    "5 close\n"
                                    "3 char 66\n"),
                               err))
        << err;
    std::vector<timed_msg> want = {
        {0, PLAT_MSG_ACTIVATE, 0},
        {1, KD, 0x2A},
        {3, CH, 0x41},
        {3, KU, 0x2A},
        {3, CH, 66},
        {5, PLAT_MSG_ACTIVATE, 1},
        {5, PLAT_MSG_CLOSE, 0},
    };
    EXPECT_EQ(run_until(6), want);
}

TEST_F(Headless, BadScriptLinesAreRejectedWithTheirLineAndQueueNothing) {
    struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"x key 1", "bad tick"},
        {"-1 key 1", "bad tick"},
        {"4294967296 close", "bad tick"},
        {"5", "missing event"},
        {"5 jump 3", "unknown event 'jump'"},
        {"5 key", "scan code"},
        {"5 key 256", "scan code"},
        {"5 key 1 2", "scan code"},
        {"5 down 0xZZ", "scan code"},
        {"5 char", "character code"},
        {"5 activate 2", "0 or 1"},
        {"5 close now", "no arguments"},
        {"5 text abc", "quoted string"},
        {"5 text \"abc", "unterminated"},
        {"5 text \"a\" b", "after the closing quote"},
        {"5 text \"\\q\"", "unknown escape"},
        {"5 text \"\\x4\"", "two hex digits"},
        {"4294967295 text \"ab\"", "past the last tick"},
        {"5 shot", "file name"},
    };
    for (const auto& c : cases) {
        // Starts from an empty queue, so a message found below can only come from this case's
        // script.
        hl_reset();
        std::string err;
        std::string path = file("bad.txt", std::string("0 char 7\n") + c.line + "\n");
        EXPECT_FALSE(hl_load_script(path, err)) << c.line;
        EXPECT_NE(err.find(path + ":2: "), std::string::npos) << c.line << " -> " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.line << " -> " << err;
        plat_msg m;
        EXPECT_FALSE(plat_msg_take(&m)) << "a rejected script queued input: " << c.line;
    }
    std::string err;
    EXPECT_FALSE(hl_load_script(file("missing.txt"), err));
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    EXPECT_FALSE(hl_load_script(dir.string(), err));  // a folder is no script
    EXPECT_NE(err.find("cannot open"), std::string::npos);
}

// A key event expands to a press and its character on one tick and a release on the next. The
// release comes ahead of that tick's own events, as at tick 4, where 0x02 goes up before the shift
// does. The two shifts are tracked separately: with the left one up at tick 4 and the right one
// still down, key 0x1E at tick 5 types 'A', and only after tick 6 does it type 'a' again.
TEST_F(Headless, KeyPressGivesDownCharThenUpNextTickShiftedWhileAShiftIsHeld) {
    std::string err;
    ASSERT_TRUE(hl_load_script(file("s.txt",
                                    "0 key 0x1E\n"
                                    "2 down 0x2A\n"  // left shift held
                                    "2 down 0x36\n"  // and right shift
                                    "3 key 0x02\n"
                                    "4 up 0x2A\n"  // right shift still held
                                    "5 key 0x1E\n"
                                    "6 up 0x36\n"
                                    "7 key 0x1E\n"
                                    "8 key 0x48\n"  // up arrow: no character
                                    "9 key 0x1C\n"),
                               err))
        << err;
    std::vector<timed_msg> want = {
        {0, KD, 0x1E}, {0, CH, 'a'},  {1, KU, 0x1E},  {2, KD, 0x2A}, {2, KD, 0x36}, {3, KD, 0x02},
        {3, CH, '!'},  {4, KU, 0x02}, {4, KU, 0x2A},  {5, KD, 0x1E}, {5, CH, 'A'},  {6, KU, 0x1E},
        {6, KU, 0x36}, {7, KD, 0x1E}, {7, CH, 'a'},   {8, KU, 0x1E}, {8, KD, 0x48}, {9, KU, 0x48},
        {9, KD, 0x1C}, {9, CH, 13},   {10, KU, 0x1C},
    };
    EXPECT_EQ(run_until(10), want);
}

// Checks the scan code table in both directions. A result of 0 means that the key types no
// character, or, the other way, that no key types the character.
TEST_F(Headless, UsKeyboardCharacters) {
    struct {
        uint8_t scan;
        uint8_t plain, shifted;
    } cases[] = {
        {0x02, '1', '!'}, {0x0B, '0', ')'},  {0x0C, '-', '_'}, {0x10, 'q', 'Q'}, {0x19, 'p', 'P'},
        {0x1E, 'a', 'A'}, {0x2C, 'z', 'Z'},  {0x32, 'm', 'M'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
        {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x35, '/', '?'}, {0x39, ' ', ' '}, {0x1C, 13, 13},
        {0x01, 27, 27},   {0x0E, 8, 8},      {0x0F, 9, 9},     {0x4A, '-', '-'}, {0x4E, '+', '+'},
        {0x48, 0, 0},     {0x4B, 0, 0},      {0x2A, 0, 0},     {0x3B, 0, 0},     {0xC8, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hl_us_char(c.scan, false), c.plain) << std::hex << int(c.scan);
        EXPECT_EQ(hl_us_char(c.scan, true), c.shifted) << std::hex << int(c.scan);
    }
    // Every character a key types leads back to a key typing it.
    for (int ch = 1; ch < 128; ch++) {
        bool shift;
        uint8_t scan = hl_us_scan(uint8_t(ch), &shift);
        // Control codes without a key give 0 and are skipped; the loop starts at 1 because 0
        // itself stands for no character.
        if (scan) {
            EXPECT_EQ(hl_us_char(scan, shift), ch) << ch;
        }
    }
    bool shift;
    EXPECT_EQ(hl_us_scan('-', &shift), 0x0C);  // the main block, not the keypad
    // The keypad's 0x4E types '+' without shift, yet the lookup must choose 0x0D in the main block
    // and report that shift is needed.
    EXPECT_EQ(hl_us_scan('+', &shift), 0x0D);
    EXPECT_TRUE(shift);
    EXPECT_EQ(hl_us_scan(10, &shift), 0);
    EXPECT_EQ(hl_us_scan(0xE9, &shift), 0);
}

TEST_F(Headless, TextTypesOneByteATick) {
    std::string err;
    // After the C++ escapes the script holds six bytes: a, B, #, 0xE9, a backslash and a quote.
    // They take ticks 2 to 7, and each key's release falls on the next byte's tick, ahead of its
    // press. 0xE9 has no key, so it arrives as a character alone and tick 6 begins without a
    // release. Shifted characters such as 'B' come without any message for the shift key.
    ASSERT_TRUE(hl_load_script(file("s.txt", "2 text \"aB#\\xE9\\\\\\\"\"  # typed\n"), err))
        << err;
    std::vector<timed_msg> want = {
        {2, KD, 0x1E}, {2, CH, 'a'},  {3, KU, 0x1E}, {3, KD, 0x30}, {3, CH, 'B'},  {4, KU, 0x30},
        {4, KD, 0x04}, {4, CH, '#'},  {5, KU, 0x04}, {5, CH, 0xE9}, {6, KD, 0x2B}, {6, CH, '\\'},
        {7, KU, 0x2B}, {7, KD, 0x28}, {7, CH, '"'},  {8, KU, 0x28},
    };
    EXPECT_EQ(run_until(9), want);
}

TEST_F(Headless, ClockMovesOnlyWhileWaitingWithNothingPending) {
    // Static because the timer callback below captures nothing and still has to reach it. It is
    // cleared separately, since a static keeps its value if the test is repeated in one process.
    static std::atomic<uint32_t> counted{0};
    counted = 0;
    hl_queue_char(0, 'x');
    plat_msg m;
    EXPECT_EQ(hl_virtual_ticks(), 0u);
    plat_msg_wait();  // a message is pending: no tick
    EXPECT_EQ(hl_virtual_ticks(), 0u);
    ASSERT_TRUE(plat_msg_take(&m));
    EXPECT_FALSE(plat_msg_take(&m));
    EXPECT_EQ(hl_virtual_ticks(), 0u);  // taking never advances

    plat_msg_wait();
    plat_msg_wait();
    EXPECT_EQ(hl_virtual_ticks(), 2u);
    EXPECT_EQ(counted.load(), 0u);  // no timer yet

    ASSERT_TRUE(plat_timer_start(10, [] { counted++; }));
    plat_msg_wait();
    EXPECT_EQ(hl_virtual_ticks(), 3u);
    EXPECT_EQ(counted.load(), 1u);  // one call a virtual tick, on this thread

    plat_wait_ticks(&counted, 0);  // already different: returns at once
    EXPECT_EQ(hl_virtual_ticks(), 3u);
    // The counter equals the given value, so this wait has to advance: tick 4 runs the callback,
    // the counter becomes 2 and the wait ends.
    plat_wait_ticks(&counted, 1);
    EXPECT_EQ(hl_virtual_ticks(), 4u);
    EXPECT_EQ(counted.load(), 2u);

    plat_timer_stop();
    // The wait may thus return with the counter unchanged, so a caller that needs the change has
    // to test the counter again.
    plat_wait_ticks(&counted, 2);  // nothing changes the counter: one tick, then back
    EXPECT_EQ(hl_virtual_ticks(), 5u);
    EXPECT_EQ(counted.load(), 2u);
}

TEST_F(Headless, TickLimitSendsOneCloseAndAutokeyAnswersWaits) {
    // The clock runs on to tick 8, well past the limit of 3, to show that the close request is not
    // repeated on the later ticks.
    hl_set_max_ticks(3);
    std::vector<timed_msg> got = run_until(8);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (timed_msg{3, PLAT_MSG_CLOSE, 0}));
    // A program that ignores the close request is ended rather than left to hang.
    EXPECT_EXIT(
        {
            for (;;) plat_msg_wait();
        },
        ::testing::ExitedWithCode(3), "did not end within 6000 ticks of the close request");

    // Lifts the tick limit and sets the clock back to 0, so the automatic key is expected at tick
    // 1.
    hl_reset();
    hl_set_autokey(1);
    plat_msg_wait();
    plat_msg m;
    std::vector<timed_msg> keys;
    while (plat_msg_take(&m)) keys.push_back({hl_virtual_ticks(), m.type, m.value});
    // A wait that finds nothing pending is answered with a whole Enter press. Unlike a scripted
    // key, its release comes on the same tick as its press.
    std::vector<timed_msg> want = {{1, KD, 0x1C}, {1, CH, 13}, {1, KU, 0x1C}};
    EXPECT_EQ(keys, want);
}

// Rows in display memory are pitch bytes apart, more than the 640 visible ones, so a capture has
// to copy row by row. The test fills the picture with a pattern, takes a scripted shot and
// compares each pixel and palette entry read back.
TEST_F(Headless, DisplayHasAWidePitchAndShotsRoundTripThroughPng) {
    uint8_t* px;
    int32_t pitch, height;
    ASSERT_TRUE(plat_display_open(&px, &pitch, &height));
    EXPECT_GT(pitch, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(hl_display_pixels(), px);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) px[y * pitch + x] = uint8_t(x * 7 + y * 3);
    // Marks the first byte beyond each row; a writer that took the memory as one unbroken block
    // would carry it into the image and shift the rows after it.
    for (int y = 0; y < 480; y++) px[y * pitch + 640] = 0xEE;  // padding is not the picture
    // Display palette entries take four bytes and the PNG's take three in the same order; the
    // fourth byte is dropped, hence the 4 * i and 3 * i below.
    uint8_t pal[1024];
    for (int i = 0; i < 256; i++) {
        pal[4 * i] = uint8_t(i);
        pal[4 * i + 1] = uint8_t(255 - i);
        pal[4 * i + 2] = uint8_t(i * 5);
        pal[4 * i + 3] = 0;
    }
    plat_display_palette(pal);
    hl_queue_shot(1, file("shot.png"));
    run_until(1);

    hl_png_image img;
    std::string err;
    ASSERT_TRUE(hl_png_read(file("shot.png"), img, err)) << err;
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    ASSERT_TRUE(img.indexed);
    ASSERT_EQ(img.palette.size(), 768u);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(img.palette[3 * i], pal[4 * i]);
        EXPECT_EQ(img.palette[3 * i + 1], pal[4 * i + 1]);
        EXPECT_EQ(img.palette[3 * i + 2], pal[4 * i + 2]);
    }
    // Counts mismatches rather than expecting on each pixel, so a broken capture gives one failure
    // and not up to 307200.
    int wrong = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) wrong += img.pixels[y * 640 + x] != px[y * pitch + x];
    EXPECT_EQ(wrong, 0);

    plat_display_close();
    EXPECT_EQ(hl_display_pixels(), nullptr);
}

TEST_F(Headless, DamagedPngIsRefusedWithAMessage) {
    std::vector<uint8_t> px(16 * 8, 3);
    uint8_t pal[768] = {};
    ASSERT_TRUE(hl_png_write(file("ok.png"), px.data(), 16, 16, 8, pal));
    std::ifstream in(file("ok.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The cuts fall in the 8-byte PNG signature, in the checksum of the header chunk (bytes 29 to
    // 32), and in the chunk before the end marker: the last 20 bytes are the 12-byte end chunk, a
    // 4-byte checksum and 4 more bytes.
    for (size_t cut : {size_t(4), size_t(30), bytes.size() - 20}) {
        std::string p = file("cut.png", bytes.substr(0, cut));
        hl_png_image img;
        std::string err;
        EXPECT_FALSE(hl_png_read(p, img, err)) << cut;
        EXPECT_NE(err.find("cut.png"), std::string::npos) << err;
        EXPECT_TRUE(img.pixels.empty());
    }
    // A header that claims 16000 x 16000 pixels is refused before any allocation.
    std::string huge = bytes;
    // Width and height are big-endian 32-bit values at offsets 16 and 20; 0x3E80 is 16000.
    for (int at : {16, 20}) {
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = char(0x3E), huge[at + 3] = char(0x80);
    }
    // The checksum covers the chunk's type and data, 4 + 13 bytes from offset 12, and is stored
    // big-endian at 29. It is renewed so that the size is the only thing wrong and the refusal
    // must come from the size check.
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17));
    for (int i = 0; i < 4; i++) huge[29 + i] = char(crc >> (24 - 8 * i));
    hl_png_image img;
    std::string err;
    EXPECT_FALSE(hl_png_read(file("huge.png", huge), img, err));
    EXPECT_NE(err.find("too large"), std::string::npos) << err;
    EXPECT_TRUE(img.pixels.empty());
}

TEST_F(Headless, ConsoleSurfaceDrawsClipsScrollsAndIsCaptured) {
    int l, t, r, b;
    plat_con_client(&l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 640);
    EXPECT_EQ(b, 480);
    // This pixel and the next follow the scroll 16 rows up: (10, 20) ends at (10, 4) and (11, 36)
    // at (11, 20). The second lands on the row the first one left, so the checks also show that
    // the copy moved rows without mixing them.
    plat_con_pixel(10, 20, 0x000000);
    plat_con_pixel(11, 36, 0x123456);
    plat_con_pixel(-1, 5, 0);              // clipped
    plat_con_pixel(640, 5, 0);             // clipped
    plat_con_copy(8, 16, 100, 464, 8, 0);  // the console's scroll: up by one line
    plat_con_fill_bg(0, 464, 640, 480);
    // The offset is +650 across and +520 down, so a pixel taken from the surface would land
    // outside it; the corner (639, 479) must still be background afterwards.
    plat_con_copy(-50, -50, 2000, 2000, 600, 470);  // mostly outside: no harm
    plat_con_log("\nhello\n");
    plat_con_log("! rhf_open failed\n");
    EXPECT_EQ(hl_log(), "\nhello\n! rhf_open failed\n");

    // Setting a path writes nothing yet; the flush below writes all three captures.
    hl_set_console_path(file("console.png"));
    hl_set_log_path(file("log.txt"));
    hl_set_wav_path(file("out.wav"));
    hl_flush_captures();

    hl_png_image img;
    std::string err;
    ASSERT_TRUE(hl_png_read(file("console.png"), img, err)) << err;
    ASSERT_FALSE(img.indexed);
    ASSERT_EQ(img.width, 640);
    // Packs a pixel's first three bytes as 0xRRGGBB, the form the console calls take, and ignores
    // the fourth.
    auto at = [&](int x, int y) {
        const uint8_t* p = &img.pixels[(y * 640 + x) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(at(10, 4), 0x000000u);
    EXPECT_EQ(at(11, 20), 0x123456u);
    EXPECT_EQ(at(10, 20), 0xC0C0C0u);  // moved away by the scroll
    EXPECT_EQ(at(0, 0), 0xC0C0C0u);
    EXPECT_EQ(at(639, 479), 0xC0C0C0u);

    std::ifstream log(file("log.txt"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(log)), {}), hl_log());
    std::ifstream wav(file("out.wav"), std::ios::binary);
    std::string w((std::istreambuf_iterator<char>(wav)), {});
    // 44 bytes are the headers alone: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the
    // data chunk's header.
    ASSERT_EQ(w.size(), 44u);  // a valid WAV with nothing played
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(uint8_t(w[22]), 1);  // mono
    // The rate is little-endian: 0x44 and 0xAC make 0xAC44, which is 44100. The casts keep a char
    // above 127 from turning negative.
    EXPECT_EQ(uint8_t(w[24]) | uint8_t(w[25]) << 8, 44100);
    EXPECT_EQ(uint8_t(w[34]), 8);  // bits per sample
    EXPECT_EQ(w.substr(36, 4), "data");
}

TEST_F(Headless, ConsoleCaptureIsTakenWhenTheDisplayOpens) {
    hl_set_console_path(file("console.png"));
    plat_con_pixel(0, 0, 0x000000);
    uint8_t* px;
    int32_t pitch, height;
    // Opening the display is what writes the console picture here; no flush is called before the
    // file is looked for.
    ASSERT_TRUE(plat_display_open(&px, &pitch, &height));
    EXPECT_TRUE(fs::exists(file("console.png")));
    // Before the display opens a shot shows the console.
    hl_reset();
    plat_con_pixel(1, 1, 0x0000FF);
    ASSERT_TRUE(hl_write_screen_png(file("early.png")));
    hl_png_image img;
    std::string err;
    ASSERT_TRUE(hl_png_read(file("early.png"), img, err)) << err;
    // Byte 2 of a pixel is blue, so 0x0000FF also checks that the channels are not swapped.
    EXPECT_EQ(img.pixels[(1 * 640 + 1) * 4 + 2], 0xFF);
}

// Calendar time and screen size are fixed values rather than the machine's own, which keeps runs
// repeatable: the time is 0 until set, and the screen is 1024 x 768 whatever window was asked for.
TEST_F(Headless, ProcessServices) {
    EXPECT_EQ(plat_calendar_time(), 0u);
    hl_set_calendar_time(1234567);
    EXPECT_EQ(plat_calendar_time(), 1234567u);
    EXPECT_TRUE(plat_window_open("TQ", 640, 480));
    EXPECT_EQ(plat_screen_width(), 1024);
    EXPECT_EQ(plat_screen_height(), 768);
    std::string exe = plat_exe_dir();
    ASSERT_FALSE(exe.empty());
    // The folder ends in a separator, so a file name can be appended to it directly.
    EXPECT_TRUE(exe.back() == '/' || exe.back() == '\\');  // '\\' on Windows
    EXPECT_TRUE(fs::is_directory(exe));
}

}  // namespace
