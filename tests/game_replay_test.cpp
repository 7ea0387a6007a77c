// Game records through the headless program: a game played ends as last.tqr, which
// --verify plays to the recorded end; watching it (-replay) takes only Esc, P and Shift from
// the player and ends in the menu; a refused record is one line on standard error and in
// the start-up log, and the game goes on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/records/replay.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// The intro's two keys, START GAME, the title, the start, some steering, then Esc.
const char* const GAME =
    "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n1560 key 0x1C\n"
    "1640 key 0x50\n1690 key 0x4D\n1720 key 0x48\n1760 key 0x4B\n1763 down 0x2A\n"
    "1790 up 0x2A\n1850 key 0x50\n2000 key 0x01\n";

struct Replay : testing::Test {
    sandbox box;
    int run(const std::string& args, const std::string& script = "") {
        if (!script.empty()) std::ofstream(box.run / "keys.txt") << script;
        std::string cmd = "cd '" + box.run.string() + "' && " + tq_command("tqworm-headless") +
                          " " + (script.empty() ? "" : "--script keys.txt ") + args +
                          " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string file(const char* name) { return sandbox::slurp(box.run / name); }
    // Records GAME as game.tqr (the last.tqr it leaves, moved aside).
    void record() {
        ASSERT_EQ(run("--max-ticks 2600", GAME), 0) << file("err.txt");
        ASSERT_TRUE(fs::exists(box.run / "last.tqr"));
        fs::rename(box.run / "last.tqr", box.run / "game.tqr");
        fs::remove(box.run / "tq.cfg");
    }
    // Watches game.tqr with these keys, and at tick quit_at goes down to QUIT and takes it:
    // true when the game was in the menu by then (it quit and wrote tq.cfg).
    bool watched_to_menu(const std::string& keys, uint32_t quit_at) {
        std::string script = "300 key 0x1C\n600 key 0x1C\n" + keys;
        for (int i = 0; i < 6; i++) script += std::to_string(quit_at + 3 * i) + " key 0x50\n";
        script += std::to_string(quit_at + 20) + " key 0x1C\n";
        fs::remove(box.run / "tq.cfg");
        EXPECT_EQ(run("--max-ticks 4000 -- -replay game.tqr", script), 0) << file("err.txt");
        EXPECT_FALSE(fs::exists(box.run / "last.tqr")) << "a watched game is not recorded";
        return fs::exists(box.run / "tq.cfg");
    }
};

TEST_F(Replay, AGameEndsAsItsRecordAndVerifies) {
    record();
    ASSERT_EQ(run("--replay game.tqr --verify"), 0) << file("out.txt") << file("err.txt");
    std::string out = tq_printed(file("out.txt"));
    EXPECT_NE(out.find("levels reached: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ended: left with Esc, as recorded\n"), std::string::npos) << out;
    EXPECT_EQ(run("--replay missing.tqr --verify"), 2);
    EXPECT_NE(file("err.txt").find("cannot play back missing.tqr"), std::string::npos);

    // What the record holds, without playing it; a file that is none is refused.
    std::string cmd = "cd '" + box.run.string() + "' && '" TQ_BIN_DIR "/tqtool' replay-info ";
    ASSERT_EQ(std::system((cmd + "game.tqr >info.txt 2>&1").c_str()), 0);
    std::string info = file("info.txt");
    EXPECT_NE(info.find("build: V1.11 (tqworm)\n"), std::string::npos) << info;
    EXPECT_NE(info.find("levels: built-in (LEVELS.DAT)"), std::string::npos) << info;
    EXPECT_NE(info.find("ended: left with Esc at level 1"), std::string::npos) << info;
    EXPECT_NE(info.find(" key events in "), std::string::npos) << info;
    EXPECT_NE(std::system((cmd + "out.txt >info.txt 2>&1").c_str()), 0);
    EXPECT_NE(file("info.txt").find("out.txt: not a game record"), std::string::npos);
}

TEST_F(Replay, WatchingTakesOnlyEscPauseAndShiftAndEndsInTheMenu) {
    record();
    // The record lasts about 1000 ticks after the intro: the menu's keys at 1300 come while
    // it still plays and are ignored; at 2300 it is over.
    EXPECT_FALSE(watched_to_menu("", 1300));
    EXPECT_TRUE(watched_to_menu("", 2300));
    // Shift held: four times as fast, over by 1300.
    EXPECT_TRUE(watched_to_menu("700 down 0x2A\n", 1300));
    // Esc stops it at once.
    EXPECT_TRUE(watched_to_menu("900 key 0x01\n", 1300));
    // A pause from 700 to 2000 keeps it playing past 2300.
    EXPECT_FALSE(watched_to_menu("700 key 0x19\n2000 key 0x19\n", 2300));
}

// A start of an attempt that waited 80 seconds for its key (polls, the objects animating) is
// watched for two seconds, as a title is.
TEST_F(Replay, ALongWaitForTheStartIsWatchedForTwoSeconds) {
    ASSERT_EQ(run("--max-ticks 10000",
                  "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n9500 key 0x1C\n"
                  "9600 key 0x01\n"),
              0)
        << file("err.txt");
    fs::rename(box.run / "last.tqr", box.run / "game.tqr");
    fs::remove(box.run / "tq.cfg");
    EXPECT_TRUE(watched_to_menu("", 2300));
}

TEST_F(Replay, ARefusedRecordIsOneLineAndTheGameGoesOn) {
    record();
    std::string bytes = file("game.tqr");
    bytes.resize(bytes.size() - 10);
    std::ofstream(box.run / "cut.tqr", std::ios::binary) << bytes;
    // The refusal waits for a key, as start-up's warnings do; then the intro and the menu.
    std::string script = "50 key 0x1C\n400 key 0x1C\n700 key 0x1C\n";
    for (int i = 0; i < 6; i++) script += std::to_string(1000 + 3 * i) + " key 0x50\n";
    script += "1020 key 0x1C\n";
    ASSERT_EQ(run("--max-ticks 3000 --log log.txt -- -replay cut.tqr", script), 0);
    EXPECT_EQ(tq_printed(file("err.txt")),
              "tqworm: cannot play back cut.tqr: damaged or cut short (its length does not "
              "match)\n");
    EXPECT_NE(file("log.txt").find("? cannot play back cut.tqr: damaged or cut short"),
              std::string::npos)
        << file("log.txt");
    EXPECT_TRUE(fs::exists(box.run / "tq.cfg")) << "the game went on to the menu";
}

// A hall-of-fame record from another copy of the game, watched with -replay from this
// folder: played, and kept byte for byte; another such file beside it that fits no entry is
// moved aside, not removed.
TEST_F(Replay, AnotherCopysHallRecordIsWatchedAndKept) {
    record();
    fs::copy_file(box.run / "game.tqr", box.run / "hall02.tqr");
    fs::rename(box.run / "game.tqr", box.run / "hall01.tqr");
    const std::string bytes = file("hall01.tqr");
    std::string script = "300 key 0x1C\n600 key 0x1C\n";
    for (int i = 0; i < 6; i++) script += std::to_string(2300 + 3 * i) + " key 0x50\n";
    script += "2320 key 0x1C\n";
    ASSERT_EQ(run("--max-ticks 4000 --log log.txt -- -replay hall01.tqr", script), 0)
        << file("err.txt");
    EXPECT_EQ(file("hall01.tqr"), bytes);
    EXPECT_NE(file("log.txt").find(". replay hall01.tqr: left with Esc at level 1"),
              std::string::npos)
        << file("log.txt");
    EXPECT_TRUE(fs::exists(box.run / "tq.cfg")) << "watched to its end, then the menu's QUIT";
    EXPECT_FALSE(fs::exists(box.run / "hall02.tqr"));
    EXPECT_EQ(file("unplaced-hall02.tqr"), bytes);
    EXPECT_NE(file("log.txt").find("* hall02.tqr fits no hall-of-fame entry: kept as "
                                   "unplaced-hall02.tqr\n"),
              std::string::npos)
        << file("log.txt");
}

// tqtool replay-info shows a level script's name and a hall-of-fame name as they were
// written: UTF-8 for the file's name, the game's Windows-1251 turned into UTF-8 for the
// player's. In a Windows console the tool switches the code page to UTF-8 while it runs and
// gives the console its own back.
TEST_F(Replay, ReplayInfoShowsTheNamesAsWritten) {
    record();
    std::string bytes = file("game.tqr");
    rp_record r;
    std::string why;
    ASSERT_TRUE(rp_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r, why))
        << why;
    r.head.levels_kind = RP_LEVELS_SCRIPT;
    std::strcpy(r.head.levels_name, "уровни мастера.txt");
    std::strcpy(r.tail.entry_name, "\xC8\xE3\xF0\xEE\xEA");  // Игрок
    std::vector<uint8_t> out = rp_bytes(r);
    std::ofstream(box.run / "names.tqr", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));

    std::string cmd = "cd '" + box.run.string() + "' && " + tq_command("tqtool") +
                      " replay-info names.tqr >info.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << file("info.txt");
    std::string info = tq_printed(file("info.txt"));
    EXPECT_NE(info.find("levels: level script \"уровни мастера.txt\""), std::string::npos) << info;
    EXPECT_NE(info.find("hall of fame: Игрок\n"), std::string::npos) << info;

    if (!tq_windows_programs()) return;
    // In a console (wine's, on a terminal that script(1) gives it) whose code page is 437.
    std::string tool = tq_program_path(tq_program_file("tqtool"));
    std::string inner = "chcp 437 >nul & " + tool + " replay-info names.tqr & chcp";
    cmd = "cd '" + box.run.string() + "' && script -qec \"" TQ_SOURCE_DIR
          "/dist/windows/wine_run.sh cmd /c '" + inner + "'\" /dev/null >console.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << file("console.txt");
    // The terminal's text without its control sequences and line ends.
    std::string shown, raw = file("console.txt");
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
            for (i += 2; i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~'); i++) {
            }
        } else if (raw[i] != '\r' && raw[i] != '\n') {
            shown += raw[i];
        }
    }
    // (What the console shows of the names is wine's: its C runtime turns console text
    // from the ANSI code page, where Windows' writes the bytes for the console's code page.)
    EXPECT_NE(shown.find("events:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("437"), std::string::npos) << "the code page given back: " << shown;
}

}  // namespace
