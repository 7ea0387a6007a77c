// The settings file (read over the defaults, written safely), the word tokenizer and
// the command-line options.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/cmdline.h"
#include "shell/settings.h"
#include "shell/tokenizer.h"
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

// A hall-of-fame record: name, level, score.
void put_entry(uint8_t* rec, const char* name, uint16_t level, uint32_t score) {
    std::memset(rec, 0, 40);
    std::memcpy(rec, name, std::strlen(name));
    rec[32] = uint8_t(level);
    rec[33] = uint8_t(level >> 8);
    for (int i = 0; i < 4; i++) rec[36 + i] = uint8_t(score >> (8 * i));
}

// A file as the current build writes it, with recognisable values: ten entries best first
// (the sixth with an empty name, as Enter alone gives), a redefined key map.
std::vector<uint8_t> sample_file() {
    std::vector<uint8_t> b(425, 0);
    const char* names[] = {"ANNA", "BORIS", "\xC2\xE5\xF0\xE0", "D", "E", "", "G", "H", "I", "J"};
    for (int r = 0; r < 10; r++)
        put_entry(&b[40 * r], names[r], uint16_t(63 - r), 90000 - 1000 * r);
    b[40 * 2 + 34] = 0x5A;  // the unused field and the bytes after a name are kept
    b[40 * 3 + 5] = 'x';
    std::memcpy(&b[400], "ABSO", 4);
    std::memcpy(&b[404], "\x11\x12\x13\x14\x21\x22\x23\x24\x31\x32\x33\x34", 12);
    b[416] = 12;  // step_delay 12
    b[418] = 3;
    b[419] = 20;
    b[420] = 40;
    b[421] = 11;  // mix_exp 11
    return b;
}

TEST_F(ShellSettings, NoFileGivesTheDefaults) {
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
    EXPECT_STREQ(settings_reset_text(), "");
}

TEST_F(ShellSettings, ReadsEveryField) {
    std::vector<uint8_t> b = sample_file();
    write_all("tq.cfg", b);
    hl_reset();
    settings_read();
    EXPECT_EQ(std::memcmp(hs_table, b.data(), 400), 0);
    EXPECT_EQ(control_type, CONTROL_ABSOLUTE);
    EXPECT_EQ(std::memcmp(key_map, &b[404], 12), 0);
    EXPECT_EQ(step_delay, 12);
    EXPECT_EQ(master_volume, 3);
    EXPECT_EQ(music_volume.load(), 20);
    EXPECT_EQ(sfx_volume.load(), 40);
    EXPECT_EQ(mix_exp, 11u);
    EXPECT_STREQ(settings_reset_text(), "");
    EXPECT_EQ(hl_log(), "") << "a sound file is read without a word";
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
    EXPECT_EQ(mix_exp, 10u);
    EXPECT_STREQ(settings_reset_text(), "");

    // A file of the earlier build (421 bytes): no block-size field, so 10.
    write_all("tq.cfg", std::vector<uint8_t>(b.begin(), b.begin() + 421));
    settings_read();
    EXPECT_EQ(sfx_volume.load(), 40);
    EXPECT_EQ(mix_exp, 10u);
    EXPECT_STREQ(settings_reset_text(), "");

    // step_delay cut after its low byte: that byte over the default's high byte.
    write_all("tq.cfg", std::vector<uint8_t>(b.begin(), b.begin() + 417));
    settings_read();
    EXPECT_EQ(step_delay, 12);
    EXPECT_EQ(master_volume, 8);

    // Three and a bit entries: the bit (a name without a score) is no entry.
    write_all("tq.cfg", std::vector<uint8_t>(b.begin(), b.begin() + 123));
    settings_read();
    EXPECT_EQ(std::memcmp(hs_table, b.data(), 120), 0);
    for (int i = 120; i < 400; ++i) ASSERT_EQ(hs_table[i], 0) << i;
    EXPECT_STREQ(settings_reset_text(), "1 hall-of-fame entry");
}

TEST_F(ShellSettings, ControlTypeAndBlockExponentValues) {
    struct {
        const char* control;
        uint32_t mix_in, mix_out;
        uint8_t expect_control;
        const char* reset;
    } cases[] = {
        {"ABSO", 10, 10, CONTROL_ABSOLUTE, ""},
        {"\0\0\0\0", 12, 12, CONTROL_RELATIVE, ""},
        {"\0\0\0\1", 13, 10, CONTROL_ABSOLUTE, "control type, mix buffer"},
        {"RELA", 9, 10, CONTROL_ABSOLUTE, "control type, mix buffer"},
        {"\0\0\0\0", 0xFFFFFFFF, 10, CONTROL_RELATIVE, "mix buffer"},
        {"ABSO", 11, 11, CONTROL_ABSOLUTE, ""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = sample_file();
        std::memcpy(&b[400], c.control, 4);
        for (int i = 0; i < 4; ++i) b[421 + i] = static_cast<uint8_t>(c.mix_in >> (8 * i));
        write_all("tq.cfg", b);
        settings_read();
        EXPECT_EQ(control_type, c.expect_control) << c.mix_in;
        EXPECT_EQ(mix_exp, c.mix_out) << c.mix_in;
        EXPECT_STREQ(settings_reset_text(), c.reset) << c.mix_in;
    }
}

// Each value that the game never writes goes back to its default, alone: the rest of the
// file is still taken, and the console says once what was reset.
TEST_F(ShellSettings, ValuesTheGameNeverWritesGoBackToTheirDefaults) {
    struct {
        size_t at;
        std::vector<uint8_t> bytes;
        const char* reset;
    } cases[] = {
        {416, {0, 0}, "speed"},  // a worm that never moves
        {416, {21, 0}, "speed"},
        {416, {0x34, 0x12}, "speed"},
        {416, {1, 0}, ""},
        {416, {20, 0}, ""},
        {418, {16}, "master volume"},
        {418, {15}, ""},
        {419, {65}, "music volume"},
        {419, {50}, "music volume"},  // the menu steps by four
        {419, {0}, ""},
        {420, {68}, "effects volume"},
        {420, {64}, ""},
        {404, {0}, "keys"},     // no key gives 0
        {415, {0xC8}, "keys"},  // the release of a key
        {404, {0x01}, ""},      // Esc: the redefinition takes any key
        {404, {0x7F}, ""},
        {400, {'A', 'B', 'S', 'X'}, "control type"},
        {416, {0, 0, 99, 99, 99}, "speed, master volume, music volume, effects volume"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " " + c.reset);
        std::vector<uint8_t> b = sample_file();
        std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + long(c.at));
        write_all("tq.cfg", b);
        hl_reset();
        settings_read();
        EXPECT_STREQ(settings_reset_text(), c.reset);
        std::string said = hl_log();
        if (*c.reset) {
            EXPECT_EQ(said, std::string("* tq.cfg held values the game never writes; back to the "
                                        "defaults:\n  ") +
                                c.reset + "\n");
        } else {
            EXPECT_EQ(said, "");
        }
        // The fields not named are read as they are.
        std::vector<uint8_t> want = b;
        if (std::string(c.reset).find("speed") != std::string::npos) want[416] = 7, want[417] = 0;
        if (std::string(c.reset).find("master") != std::string::npos) want[418] = 8;
        if (std::string(c.reset).find("music") != std::string::npos) want[419] = 48;
        if (std::string(c.reset).find("effects") != std::string::npos) want[420] = 64;
        if (std::string(c.reset).find("keys") != std::string::npos)
            std::memcpy(&want[404], "HMPKHMPKHMPK", 12);
        EXPECT_EQ(std::memcmp(hs_table, want.data(), 400), 0);
        EXPECT_EQ(std::memcmp(key_map, &want[404], 12), 0);
        EXPECT_EQ(step_delay, want[416] | want[417] << 8);
        EXPECT_EQ(master_volume, want[418]);
        EXPECT_EQ(music_volume.load(), want[419]);
        EXPECT_EQ(sfx_volume.load(), want[420]);
        EXPECT_EQ(control_type, CONTROL_ABSOLUTE);
    }
}

// An entry the game could not have written goes; the good ones stay, best first.
TEST_F(ShellSettings, DamagedHallOfFameEntriesGoAndTheRestStaysInOrder) {
    struct {
        const char* what;
        void (*damage)(uint8_t* table);
        std::vector<int> kept;  // the sample's entries left, in order
        const char* reset;
    } cases[] = {
        {"a name without its ending zero",
         [](uint8_t* t) { std::memset(t + 40, 'N', 32); },
         {0, 2, 3, 4, 5, 6, 7, 8, 9},
         "1 hall-of-fame entry"},
        {"level 0 and level 64",
         [](uint8_t* t) {
             t[3 * 40 + 32] = 0;
             t[4 * 40 + 32] = 64;
         },
         {0, 1, 2, 5, 6, 7, 8, 9},
         "2 hall-of-fame entries"},
        {"a score no game makes",
         [](uint8_t* t) { std::memset(t + 36, 0xB2, 4); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         "1 hall-of-fame entry"},
        {"a name with no score",
         [](uint8_t* t) { std::memset(t + 9 * 40 + 36, 0, 4); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         "1 hall-of-fame entry"},
        {"out of order",
         [](uint8_t* t) {
             uint8_t first[40];
             std::memcpy(first, t, 40);
             std::memmove(t, t + 40, 5 * 40);
             std::memcpy(t + 5 * 40, first, 40);
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         "the hall of fame's order"},
        {"an empty entry in the middle",
         [](uint8_t* t) { std::memset(t + 4 * 40, 0, 40); },
         {0, 1, 2, 3, 5, 6, 7, 8, 9},
         "the hall of fame's order"},
        {"every entry junk",
         [](uint8_t* t) { std::memset(t, 0xEE, 400); },
         {},
         "10 hall-of-fame entries"},
    };
    const std::vector<uint8_t> good = sample_file();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = good;
        c.damage(b.data());
        write_all("tq.cfg", b);
        settings_read();
        EXPECT_STREQ(settings_reset_text(), c.reset);
        std::vector<uint8_t> want(400, 0);
        for (size_t i = 0; i < c.kept.size(); i++)
            std::copy_n(good.begin() + 40 * c.kept[i], 40, want.begin() + long(40 * i));
        EXPECT_EQ(std::vector<uint8_t>(hs_table, hs_table + 400), want);
        EXPECT_EQ(step_delay, 12) << "the other fields are read";
    }
}

TEST_F(ShellSettings, AnyContentAndLengthIsRead) {
    std::vector<uint8_t> big(100000);
    uint32_t x = 12345;
    for (uint8_t& v : big) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 24);
    }
    write_all("tq.cfg", big);
    settings_read();
    EXPECT_GE(step_delay, 1);
    EXPECT_LE(step_delay, 20);
    EXPECT_GE(mix_exp, 10u);
    EXPECT_LE(mix_exp, 12u);
    EXPECT_STRNE(settings_reset_text(), "");
    // The whole list, broken between its items into lines that fit the console.
    hl_reset();
    settings_read();
    EXPECT_EQ(hl_log(),
              "* tq.cfg held values the game never writes; back to the defaults:\n"
              "  control type, keys, speed, master volume, music volume, effects volume,\n"
              "  mix buffer, 10 hall-of-fame entries\n");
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
    settings_read();
    for (int i = 0; i < 400; ++i) hs_table[i] = static_cast<uint8_t>(255 - i);
    control_type = CONTROL_RELATIVE;
    std::memcpy(key_map, "ABCDEFGHIJKL", 12);
    step_delay = 19;
    master_volume = 15;
    music_volume.store(64);
    sfx_volume.store(4);
    mix_exp = 12;
    EXPECT_TRUE(settings_write());
    std::vector<uint8_t> b = read_all("tq.cfg");
    ASSERT_EQ(b.size(), 425u);
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(b[399], 255 - 399 % 256);
    EXPECT_EQ(std::memcmp(&b[400], "\0\0\0\0", 4), 0);
    EXPECT_EQ(std::memcmp(&b[404], "ABCDEFGHIJKL", 12), 0);
    const uint8_t tail[] = {19, 0, 15, 64, 4, 12, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&b[416], tail, sizeof tail), 0);
    EXPECT_TRUE(read_all("tq.cfg.new").empty());

    // RELATIVE survives the next start; ABSOLUTE is stored as its first four letters.
    std::memcpy(key_map, "HMPKHMPKHMPK", 12);
    settings_read();
    EXPECT_EQ(control_type, CONTROL_RELATIVE);
    EXPECT_EQ(std::memcmp(key_map, "ABCDEFGHIJKL", 12), 0);
    EXPECT_EQ(step_delay, 19);
    EXPECT_EQ(mix_exp, 12u);
    control_type = CONTROL_ABSOLUTE;
    settings_write();
    EXPECT_EQ(std::memcmp(&read_all("tq.cfg")[400], "ABSO", 4), 0);
}

TEST_F(ShellSettings, FailedWriteKeepsTheStoredFileAndSaysWhy) {
    std::vector<uint8_t> b = sample_file();
    write_all("tq.cfg", b);
    settings_read();
    step_delay = 1;
    const std::string here = (std::filesystem::current_path() / "tq.cfg").string() + ": ";
#ifndef _WIN32
    // The new file lands on a full disk (a device that Windows does not have).
    ASSERT_EQ(symlink("/dev/full", "tq.cfg.new"), 0);
    EXPECT_FALSE(settings_write());
    EXPECT_EQ(read_all("tq.cfg"), b);
    EXPECT_FALSE(std::filesystem::is_symlink("tq.cfg.new"));  // nothing left behind
    EXPECT_EQ(settings_save_failure(), here + "No space left on device");
    EXPECT_TRUE(settings_changed()) << "the change is still to be saved";
#endif

    // The new file cannot be created at all.
    ASSERT_TRUE(std::filesystem::create_directory("tq.cfg.new"));
    EXPECT_FALSE(settings_write());
    EXPECT_EQ(read_all("tq.cfg"), b);
    EXPECT_NE(std::string(settings_save_failure()).find(here), std::string::npos);
    std::filesystem::remove("tq.cfg.new");

    // A save that works again clears it.
    EXPECT_TRUE(settings_write());
    EXPECT_STREQ(settings_save_failure(), "");
    EXPECT_FALSE(settings_changed());
}

// Another copy of the game in the same folder wrote the file after this one read it.
TEST_F(ShellSettings, WriteMergesWhatAnotherCopySavedSince) {
    std::vector<uint8_t> b = sample_file();
    write_all("tq.cfg", b);
    settings_read();
    // This copy: a new entry at the top, the speed changed.
    std::memmove(hs_table + 40, hs_table, 360);
    put_entry(hs_table, "MINE", 5, 95000);
    step_delay = 3;
    // The other: its own new entry in fourth place, the music volume and the keys changed.
    std::vector<uint8_t> theirs = b;
    std::memmove(&theirs[4 * 40], &theirs[3 * 40], 6 * 40);
    put_entry(&theirs[3 * 40], "THEIRS", 9, 87500);
    theirs[419] = 60;
    std::memcpy(&theirs[404], "HMPKHMPK\x11\x12\x13\x14", 12);
    write_all("tq.cfg", theirs);

    EXPECT_TRUE(settings_write());
    std::vector<uint8_t> got = read_all("tq.cfg");
    ASSERT_EQ(got.size(), 425u);
    std::vector<uint8_t> want = theirs;
    std::memmove(&want[40], &want[0], 360);  // MINE on top, the lowest two fall off
    put_entry(&want[0], "MINE", 5, 95000);
    want[416] = 3;
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::memcmp(hs_table, want.data(), 400), 0) << "the table shown is the merged one";
    // Both falls were entries of the folder's table: their records are the game's own.
    EXPECT_TRUE(settings_entry_seen({"I", 55, 82000}));
    EXPECT_TRUE(settings_entry_seen({"THEIRS", 9, 87500}));
    EXPECT_FALSE(settings_entry_seen({"THEIRS", 9, 87501}));

    // Written again with nothing new: the same bytes; an entry of the other copy's that a
    // better one of ours pushed off does not come back.
    EXPECT_TRUE(settings_write());
    EXPECT_EQ(read_all("tq.cfg"), want);
}

TEST_F(ShellSettings, BytesAfterTheFieldsStay) {
    std::vector<uint8_t> b = sample_file();
    b.insert(b.end(), {1, 2, 3, 4, 5});  // a later build's fields
    write_all("tq.cfg", b);
    settings_read();
    step_delay = 2;
    EXPECT_TRUE(settings_write());
    b[416] = 2;
    EXPECT_EQ(read_all("tq.cfg"), b);
}

// ---- Tokenizer ----------------------------------------------------------------------

std::vector<std::string> tokens_of(const char* text) {
    std::vector<std::string> out;
    tok_cursor = text;
    while (tok_next()) out.push_back(tok_buf);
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
    ASSERT_TRUE(tok_next());
    tok_cursor = " ,\t\r\n ";
    EXPECT_FALSE(tok_next());
    EXPECT_STREQ(tok_buf, "kept");
    EXPECT_FALSE(tok_next());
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

// An installed game's folder ends in its separator: the files beside tq.cfg are named with
// one separator, not two. (The Windows build's folder comes from the shell, not the
// environment.)
#ifndef _WIN32
TEST_F(ShellSettings, FilesBesideTheSettingsOfAnInstalledGameTakeOneSeparator) {
    temp_dir home("tq_settings_home");
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", home.root.string().c_str(), 1);
    settings_locate(ARCHIVE_INSTALLED);
    EXPECT_EQ(settings_file_path("hall01.tqr"), (home.root / "tqworm" / "hall01.tqr").string());
    EXPECT_EQ(std::string(settings_path()), (home.root / "tqworm" / "tq.cfg").string());
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    settings_locate(ARCHIVE_HERE);
}
#endif
