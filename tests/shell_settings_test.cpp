// The settings file (read over the defaults, written safely), the word tokenizer and
// the command-line options.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/settings.h"
#include "support/files.h"
#include "support/sandbox.h"

namespace {

// Tests the shell's stored settings and its text input through the globals they share with the
// rest of the program. The settings tests put a tq.cfg of chosen bytes in place, call
// settings_read and look at the globals, or set the globals, call settings_write and look at the
// bytes. The tokenizer tests point tok_cursor at a text and collect what next_token leaves in
// tok_buf. The command-line test runs cmdline_scan on whole lines and checks the log and the
// option globals, which it must clear between cases.
void write_all(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Each test runs in a fresh folder of its own, since "tq.cfg" lives in the current one.
class ShellSettings : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test writes a tq.cfg
    // outside its own folder. key_map gets a known pattern because tests whose file holds no key
    // bytes expect to find that pattern after settings_read.
    void SetUp() override {
        ASSERT_FALSE(dir_.root.empty());
        std::filesystem::current_path(dir_.root);
        std::memcpy(key_map, "HMPKHMPKHMPK", 12);
    }
    // Leaves the folder before it goes.
    void TearDown() override {
        // dir_ is a member and is destroyed only after TearDown, and some systems refuse to remove
        // a folder that is still the current one.
        std::filesystem::current_path(std::filesystem::temp_directory_path());
    }
    temp_dir dir_{"tq_settings"};
};

// A file as the current build writes it, with recognisable values.
std::vector<uint8_t> sample_file() {
    // The layout is 400 bytes of high scores, 4 of control type, 12 of keys, 2 of step_delay, 3
    // volumes and 4 of mix_exp: 425 in all. Numbers are stored low byte first, and the upper three
    // bytes of mix_exp stay 0 from this fill.
    std::vector<uint8_t> b(425, 0);
    for (int i = 0; i < 400; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memcpy(&b[400], "ABSO", 4);
    std::memcpy(&b[404], "\x11\x12\x13\x14\x21\x22\x23\x24\x31\x32\x33\x34", 12);
    b[416] = 0x34;
    b[417] = 0x12;  // step_delay 0x1234
    b[418] = 3;
    b[419] = 20;
    b[420] = 40;
    b[421] = 11;  // mix_exp 11
    return b;
}

TEST_F(ShellSettings, NoFileGivesTheDefaults) {
    // These start away from their defaults, so finding the defaults afterwards proves that
    // settings_read set them.
    step_delay = 99;
    master_volume = 1;
    quit_flag = 1;
    control_type = CONTROL_RELATIVE;
    settings_read();
    EXPECT_EQ(control_type, CONTROL_ABSOLUTE);
    EXPECT_EQ(std::memcmp(key_map, "HMPKHMPKHMPK", 12), 0);
    EXPECT_EQ(step_delay, 7);
    EXPECT_EQ(master_volume, 8);
    EXPECT_EQ(music_volume.load(), 48);
    EXPECT_EQ(sfx_volume.load(), 64);
    EXPECT_EQ(mix_exp, 0u);  // mix_prepare makes it 10
    EXPECT_EQ(quit_flag, 0);
    EXPECT_EQ(hs_name[0], 0);
    ASSERT_NE(hs_table, nullptr);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(hs_table[i], 0) << i;
}

TEST_F(ShellSettings, ReadsEveryField) {
    std::vector<uint8_t> b = sample_file();
    write_all("tq.cfg", b);
    settings_read();
    EXPECT_EQ(std::memcmp(hs_table, b.data(), 400), 0);
    EXPECT_EQ(control_type, CONTROL_ABSOLUTE);
    EXPECT_EQ(std::memcmp(key_map, &b[404], 12), 0);
    EXPECT_EQ(step_delay, 0x1234);  // used as it is, out of range or not
    EXPECT_EQ(master_volume, 3);
    EXPECT_EQ(music_volume.load(), 20);
    EXPECT_EQ(sfx_volume.load(), 40);
    EXPECT_EQ(mix_exp, 11u);
}

TEST_F(ShellSettings, ShortFilesKeepTheDefaultsOfWhatWasNotRead) {
    std::vector<uint8_t> b = sample_file();
    // Only the high-score table.
    write_all("tq.cfg", std::vector<uint8_t>(b.begin(), b.begin() + 400));
    settings_read();
    EXPECT_EQ(std::memcmp(hs_table, b.data(), 400), 0);
    EXPECT_EQ(control_type, CONTROL_ABSOLUTE);
    EXPECT_EQ(std::memcmp(key_map, "HMPKHMPKHMPK", 12), 0);
    EXPECT_EQ(step_delay, 7);
    // A file that lacks this field gives 10, whereas no file at all leaves 0.
    EXPECT_EQ(mix_exp, 10u);

    // A file of the earlier build (421 bytes): no block-size field, so 10.
    write_all("tq.cfg", std::vector<uint8_t>(b.begin(), b.begin() + 421));
    settings_read();
    EXPECT_EQ(sfx_volume.load(), 40);
    EXPECT_EQ(mix_exp, 10u);

    // step_delay cut after its low byte: that byte over the default's high byte.
    write_all("tq.cfg", std::vector<uint8_t>(b.begin(), b.begin() + 417));
    settings_read();
    // The default 7 is 0x0007, so replacing its low byte with 0x34 gives 0x0034.
    EXPECT_EQ(step_delay, 0x34);
    EXPECT_EQ(master_volume, 8);

    // Half a table.
    write_all("tq.cfg", std::vector<uint8_t>(b.begin(), b.begin() + 123));
    settings_read();
    EXPECT_EQ(std::memcmp(hs_table, b.data(), 123), 0);
    // The earlier reads left 123 * 7 + 1 = 862, that is 94 modulo 256, in this byte. A 0 therefore
    // shows that the table is cleared on each read and keeps nothing of the one before.
    EXPECT_EQ(hs_table[123], 0);
}

TEST_F(ShellSettings, ControlTypeAndBlockExponentValues) {
    // Only four zero bytes mean CONTROL_RELATIVE: a single 1 in the last byte already gives
    // CONTROL_ABSOLUTE, as does any other text here. A block exponent of 10 to 12 is kept, and 9,
    // 13 or 0xFFFFFFFF becomes 10.
    struct {
        const char* control;
        uint32_t mix_in, mix_out;
        uint8_t expect_control;
    } cases[] = {
        {"ABSO", 10, 10, CONTROL_ABSOLUTE},
        {"\0\0\0\0", 12, 12, CONTROL_RELATIVE},
        {"\0\0\0\1", 13, 10, CONTROL_ABSOLUTE},
        {"RELA", 9, 10, CONTROL_ABSOLUTE},
        {"\0\0\0\0", 0xFFFFFFFF, 10, CONTROL_RELATIVE},
        {"ABSO", 11, 11, CONTROL_ABSOLUTE},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = sample_file();
        // The control strings hold zero bytes, so a string copy would stop too early.
        std::memcpy(&b[400], c.control, 4);
        for (int i = 0; i < 4; ++i) b[421 + i] = static_cast<uint8_t>(c.mix_in >> (8 * i));
        write_all("tq.cfg", b);
        settings_read();
        EXPECT_EQ(control_type, c.expect_control) << c.mix_in;
        EXPECT_EQ(mix_exp, c.mix_out) << c.mix_in;
    }
}

TEST_F(ShellSettings, AnyContentAndLengthIsRead) {
    std::vector<uint8_t> big(100000);
    uint32_t x = 12345;
    for (uint8_t& v : big) {
        // The seed is fixed, so a failure repeats. The top byte is taken because the low bits of
        // such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 24);
    }
    write_all("tq.cfg", big);
    settings_read();
    EXPECT_EQ(std::memcmp(hs_table, big.data(), 400), 0);
    EXPECT_GE(mix_exp, 10u);
    EXPECT_LE(mix_exp, 12u);
    write_all("tq.cfg", {});
    settings_read();
    EXPECT_EQ(step_delay, 7);
    EXPECT_EQ(mix_exp, 10u);
    // A folder by that name cannot be read as a file.
    ASSERT_EQ(std::remove("tq.cfg"), 0);
    ASSERT_TRUE(std::filesystem::create_directory("tq.cfg"));
    settings_read();
    EXPECT_EQ(step_delay, 7);
    std::filesystem::remove("tq.cfg");
}

TEST_F(ShellSettings, WriteLaysOutTheFileAndReadsBack) {
    // The loop below writes through hs_table, which has to point to a table first.
    settings_read();
    for (int i = 0; i < 400; ++i) hs_table[i] = static_cast<uint8_t>(255 - i);
    control_type = CONTROL_RELATIVE;
    std::memcpy(key_map, "ABCDEFGHIJKL", 12);
    step_delay = 0x0203;
    master_volume = 15;
    music_volume.store(64);
    sfx_volume.store(4);
    mix_exp = 12;
    settings_write();
    std::vector<uint8_t> b = read_all("tq.cfg");
    ASSERT_EQ(b.size(), 425u);
    EXPECT_EQ(b[0], 255);
    // The cast wraps: 255 - 399 is -144, stored as 112, which equals 255 - 143.
    EXPECT_EQ(b[399], 255 - 399 % 256);
    EXPECT_EQ(std::memcmp(&b[400], "\0\0\0\0", 4), 0);
    EXPECT_EQ(std::memcmp(&b[404], "ABCDEFGHIJKL", 12), 0);
    // From offset 416: step_delay 0x0203 low byte first, the master, music and effects volumes,
    // then mix_exp 12 in four bytes.
    const uint8_t tail[] = {0x03, 0x02, 15, 64, 4, 12, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&b[416], tail, sizeof tail), 0);
    EXPECT_TRUE(read_all("tq.cfg.new").empty());

    // RELATIVE survives the next start; ABSOLUTE is stored as its first four letters.
    std::memcpy(key_map, "HMPKHMPKHMPK", 12);
    // key_map was just overwritten, so the letters expected below can only come from the file.
    settings_read();
    EXPECT_EQ(control_type, CONTROL_RELATIVE);
    EXPECT_EQ(std::memcmp(key_map, "ABCDEFGHIJKL", 12), 0);
    EXPECT_EQ(step_delay, 0x0203);
    EXPECT_EQ(mix_exp, 12u);
    control_type = CONTROL_ABSOLUTE;
    settings_write();
    EXPECT_EQ(std::memcmp(&read_all("tq.cfg")[400], "ABSO", 4), 0);
}

TEST_F(ShellSettings, FailedWriteKeepsTheStoredFile) {
    std::vector<uint8_t> b = sample_file();
    write_all("tq.cfg", b);
    settings_read();
    // The stored file has 0x1234 here, so a write that got through would change its bytes.
    step_delay = 1;
#ifndef _WIN32
    // The new file lands on a full disk (a device that Windows does not have).
    ASSERT_EQ(symlink("/dev/full", "tq.cfg.new"), 0);
    // Writes to this device fail for lack of space. With buffered output the error may show only
    // at the flush or close, so those results matter too before the old file is replaced.
    settings_write();
    EXPECT_EQ(read_all("tq.cfg"), b);
    // is_symlink looks at the link itself and does not follow it to the device.
    EXPECT_FALSE(std::filesystem::is_symlink("tq.cfg.new"));  // nothing left behind
#endif

    // The new file cannot be created at all.
    ASSERT_TRUE(std::filesystem::create_directory("tq.cfg.new"));
    settings_write();
    EXPECT_EQ(read_all("tq.cfg"), b);
    std::filesystem::remove("tq.cfg.new");
}

// ---- Tokenizer ----------------------------------------------------------------------

std::vector<std::string> tokens_of(const char* text) {
    std::vector<std::string> out;
    // next_token continues from this global cursor and reuses tok_buf for every word, so each word
    // is copied out before the next call.
    tok_cursor = text;
    while (next_token()) out.push_back(tok_buf);
    return out;
}

TEST(ShellTokenizer, SplitsWordsAndQuotedWords) {
    // Blanks, tabs, line ends and commas separate words, and a run of them counts as one. A quote
    // is special only at the start of a word: inside a"b"c it is an ordinary character. A closing
    // quote ends the word even with no separator after it, and a line end closes an open one. An
    // empty quoted word still counts as a word.
    struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"a,\"b c\" d", {"a", "b c", "d"}},
        {"  one\ttwo\r\nthree,,four  ", {"one", "two", "three", "four"}},
        {"x \"rest, of line\nnext", {"x", "rest, of line", "next"}},
        {"\"unclosed\rafter", {"unclosed", "after"}},
        {"\"\" e", {"", "e"}},
        {"a\"b\"c", {"a\"b\"c"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"", {""}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens_of(c.text), c.words) << c.text;
}

TEST(ShellTokenizer, NoTokenLeavesTheBufferAsItWas) {
    tok_cursor = "kept";
    ASSERT_TRUE(next_token());
    tok_cursor = " ,\t\r\n ";
    EXPECT_FALSE(next_token());
    EXPECT_STREQ(tok_buf, "kept");
    EXPECT_FALSE(next_token());
}

TEST(ShellTokenizer, LongWordKeepsItsFirst127Characters) {
    std::string word(300, 'w');
    // The running alphabet makes a piece taken from the wrong place differ from the expected one.
    for (size_t i = 0; i < word.size(); ++i) word[i] = static_cast<char>('a' + i % 26);
    std::string text = word + " next \"" + word + "\" last";
    std::vector<std::string> got = tokens_of(text.c_str());
    // The characters past 127 are skipped: if they came back as further words, there would be more
    // than four.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], word.substr(0, 127));
    EXPECT_EQ(got[1], "next");
    EXPECT_EQ(got[2], word.substr(0, 127));
    EXPECT_EQ(got[3], "last");
}

// ---- Command line ---------------------------------------------------------------------

TEST(ShellCmdline, Options) {
    std::string long_name = "levels/" + std::string(60, 'x') + ".txt";
    // Past the token's 127 characters (the game once cut it there and played whatever
    // file matched the cut name), quoted with a space, and longer than any path.
    std::string longer = "levels/" + std::string(200, 'y') + ".txt";
    std::string quoted = "my " + std::string(150, 'z') + ".txt";
    // With its closing zero this name needs one byte more than EXT_FILE_SIZE.
    std::string too_long(EXT_FILE_SIZE, 'w');
    // A null log is not compared. The word after -file is taken as the name even if it looks like
    // an option, and a -file at the end names itself, since a failed next_token leaves tok_buf as
    // it was. Options match in lower case only, the last name wins, and sound_off counts each
    // -nosound.
    struct {
        std::string line;
        const char* log;
        int sound_off;
        const char* file;  // null: no external file
    } cases[] = {
        {"-nosound -file levels.txt", "* sound is disabled\n* using external file: levels.txt\n", 1,
         "levels.txt"},
        {"-file", "* using external file: -file\n", 0, "-file"},
        {"-file -nosound", "* using external file: -nosound\n", 0, "-nosound"},
        {"-FILE a /file b -Nosound nosound - x", "", 0, nullptr},
        {"-file a.txt -nosound -file \"my levels.txt\" -nosound",
         "* using external file: a.txt\n* sound is disabled\n"
         "* using external file: my levels.txt\n* sound is disabled\n",
         2, "my levels.txt"},
        {"-file " + long_name, nullptr, 0, long_name.c_str()},
        {"-file " + longer + " -nosound", nullptr, 1, longer.c_str()},
        {"-file \"" + quoted + "\"", nullptr, 0, quoted.c_str()},
        {"-file " + too_long + " -nosound", nullptr, 1, ""},
        {"", "", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The log is compared whole and sound_off counts up, so anything left from the previous
        // case would spoil this one.
        hl_reset();
        sound_off.store(0);
        ext_file_set = 0;
        ext_file[0] = 0;
        ext_file_long = 0;
        cmdline_scan(c.line.c_str());
        if (c.log) {
            EXPECT_EQ(hl_log(), c.log);
        }
        EXPECT_EQ(sound_off.load(), c.sound_off);
        EXPECT_EQ(ext_file_set != 0, c.file != nullptr);
        if (c.file) {
            EXPECT_STREQ(ext_file, c.file);
        }
        // A name longer than a path can be is kept as none, for start-up to refuse.
        EXPECT_EQ(ext_file_long != 0, c.file && !*c.file);
    }
}

}  // namespace
