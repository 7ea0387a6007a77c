// What a player hands the game after start-up, through the headless program: a game record
// or a level script dropped on the window in the menu, named with -open, or carried by a link
// (also in place of the file names of -file and -replay), and tqtool's link and unlink.
// Each refusal is one line naming what and why, and the game goes on with its own levels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// The intro's two keys, START GAME, the title, the start, a turn, then Esc.
const char* const GAME =
    "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1100 key 0x1C\n1150 key 0x1C\n"
    "1190 key 0x50\n1250 key 0x01\n";
const char* const CUBE = TQ_SOURCE_DIR "/tests/fixtures/game/cube.txt";

struct Open : testing::Test {
    sandbox box;
    int run_program(const std::string& program, const std::string& args,
                    const std::string& script = "") {
        if (!script.empty()) std::ofstream(box.run / "keys.txt") << script;
        std::string cmd = "cd '" + box.run.string() + "' && " + tq_command(program) + " " +
                          (script.empty() ? "" : "--script keys.txt ") + args +
                          " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int run(const std::string& args, const std::string& script = "") {
        return run_program("tqworm-headless", args, script);
    }
    std::string file(const char* name) { return tq_printed(sandbox::slurp(box.run / name)); }
    // GAME played by a program, on the levels the words give, kept as name.
    void record(const char* name, const std::string& program = "tqworm-headless",
                const std::string& words = "") {
        ASSERT_EQ(run_program(program, "--max-ticks 1400 -- " + words, GAME), 0) << file("err.txt");
        ASSERT_TRUE(fs::exists(box.run / "last.tqr"));
        fs::rename(box.run / "last.tqr", box.run / name);
        fs::remove(box.run / "tq.cfg");
    }
    std::string link(const std::string& path, const std::string& more = "") {
        EXPECT_EQ(run_program("tqtool", "link '" + path + "' " + more), 0) << file("err.txt");
        std::string out = file("out.txt");
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    std::string info(const char* record) {
        EXPECT_EQ(run_program("tqtool", std::string("replay-info ") + record), 0)
            << file("err.txt");
        return file("out.txt");
    }
};

// The menu after the intro, at 900 the drop; Enter ends a refusal's screen; then START GAME,
// the title, the start and Esc; then QUIT, which writes tq.cfg.
std::string drop_then_play(const std::string& what) {
    std::string s = "300 key 0x1C\n600 key 0x1C\n900 drop \"" + what + "\"\n1000 key 0x1C\n";
    s += "1300 key 0x1C\n1400 key 0x1C\n1450 key 0x1C\n1500 key 0x01\n";
    for (int i = 0; i < 6; i++) s += std::to_string(1900 + 3 * i) + " key 0x50\n";
    return s + "1930 key 0x1C\n";
}

TEST_F(Open, WhatCannotBeOpenedIsRefusedWithItsLineAndTheGameGoesOnWithItsLevels) {
    record("v110.tqr", "tqworm110-headless");
    record("cube.tqr", "tqworm-headless", std::string("-file '") + CUBE + "'");
    std::ofstream(box.run / "bad.txt") << "scene name \"X\"\nplane xy 0 0 0 8 8\nbanana\n";
    std::string cube_link = link(CUBE);
    std::string bad_link = link((box.run / "bad.txt").string());
    std::mt19937 rng(28);
    std::string random_link = "https://tqworm.example/play/#play=";
    for (int i = 0; i < 300; i++)
        random_link +=
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[rng() % 64];
    struct {
        std::string what, line;
    } cases[] = {
        {cube_link.substr(0, cube_link.size() / 2),
         "cannot open the link: damaged: its bytes do not unpack (cut short or changed)"},
        {random_link, "cannot open the link: damaged"},
        {"#watch=" + std::string(10 << 20, 'A'),
         "cannot open the link: too long: a link holds at most 64 KB"},
        {"v110.tqr", "cannot open v110.tqr: recorded by the V1.10 build: watch it with tqworm110"},
        {"cube.tqr",
         "cannot open cube.tqr: recorded on the levels of the level script \"cube.txt\": start "
         "the game with -file cube.txt"},
        {"bad.txt", "cannot open bad.txt: bad.txt, line 3: unknown word \"banana\""},
        {bad_link, "cannot open the link: link.txt, line 3: unknown word \"banana\""},
        {"missing.tqr", "cannot open missing.tqr: it cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.substr(0, 60));
        fs::remove(box.run / "tq.cfg");
        fs::remove(box.run / "last.tqr");
        ASSERT_EQ(run("--max-ticks 2200", drop_then_play(c.what)), 0);
        std::string err = file("err.txt");
        EXPECT_EQ(err.rfind("tqworm: " + c.line, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(fs::exists(box.run / "tq.cfg")) << "the game went on to the menu";
        EXPECT_NE(info("last.tqr").find("levels: built-in"), std::string::npos)
            << "the next game played the built-in levels";
    }
}

TEST_F(Open, ADroppedOrLinkedRecordIsWatchedAndADroppedOrLinkedScriptIsPlayed) {
    record("game.tqr");
    // -replay and --verify take the record's link as they take the file.
    std::string game_link = link("game.tqr");
    ASSERT_EQ(run("--replay '" + game_link + "' --verify"), 0) << file("out.txt");
    EXPECT_NE(file("out.txt").find("ended: left with Esc, as recorded"), std::string::npos);
    EXPECT_EQ(run("--replay '" + game_link.substr(0, 60) + "' --verify"), 2);

    // Dropped in the menu, or opened after the intro: watched, and a watched game is not
    // recorded.
    for (std::string how : {"drop", "-open"}) {
        SCOPED_TRACE(how);
        fs::remove(box.run / "last.tqr");
        std::string words = how == "-open" ? "-- -open '" + game_link + "'" : "";
        std::string script = how == "drop" ? "300 key 0x1C\n600 key 0x1C\n900 drop \"game.tqr\"\n"
                                           : "300 key 0x1C\n600 key 0x1C\n";
        ASSERT_EQ(run("--max-ticks 2500 " + words, script), 0);
        EXPECT_NE(file("err.txt").find("tqworm: watching "), std::string::npos) << file("err.txt");
        EXPECT_NE(file("err.txt").find(": left with Esc at level 1"), std::string::npos);
        EXPECT_FALSE(fs::exists(box.run / "last.tqr"));
    }

    // A level script dropped in the menu, or linked after -file or -open: its levels are
    // played, and the record made on them verifies with the script itself.
    std::string cube_link = link(CUBE);
    const std::string play_keys = "1000 key 0x1C\n1050 key 0x1C\n1100 key 0x48\n1160 key 0x01\n";
    struct {
        std::string words, script, name;
    } ways[] = {
        {"", std::string("300 key 0x1C\n600 key 0x1C\n900 drop \"") + CUBE + "\"\n" + play_keys,
         "cube.txt"},
        {"-- -open '" + cube_link + "'", "300 key 0x1C\n600 key 0x1C\n" + play_keys, "link.txt"},
        {"-- -file '" + cube_link + "'", "300 key 0x1C\n600 key 0x1C\n900 key 0x1C\n" + play_keys,
         "link.txt"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.words.empty() ? "drop" : w.words.substr(0, 10));
        fs::remove(box.run / "last.tqr");
        ASSERT_EQ(run("--max-ticks 2000 " + w.words, w.script), 0) << file("err.txt");
        ASSERT_TRUE(fs::exists(box.run / "last.tqr")) << file("err.txt");
        EXPECT_NE(info("last.tqr").find("levels: level script \"" + w.name + "\""),
                  std::string::npos)
            << info("last.tqr");
        EXPECT_EQ(run(std::string("--replay last.tqr --verify -- -file '") + CUBE + "'"), 0)
            << file("out.txt");
    }
}

TEST_F(Open, TqtoolLinkAndUnlinkGiveBackTheSameBytes) {
    record("game.tqr");
    struct {
        std::string file, kind;
    } files[] = {{"game.tqr", "a game record"}, {CUBE, "a level script"}};
    for (const auto& f : files) {
        std::string l = link(f.file, "--base https://games.example/tq/");
        EXPECT_EQ(l.rfind(f.kind == "a game record" ? "https://games.example/tq/#watch="
                                                    : "https://games.example/tq/#play=",
                          0),
                  0u)
            << l;
        ASSERT_EQ(run_program("tqtool", "unlink '" + l + "' back"), 0) << file("err.txt");
        EXPECT_NE(file("out.txt").find(f.kind), std::string::npos);
        EXPECT_EQ(sandbox::slurp(box.run / "back"),
                  sandbox::slurp(f.file[0] == '/' ? fs::path(f.file) : box.run / f.file));
    }
    // The build's page address by default.
    EXPECT_EQ(link("game.tqr").rfind("https://tqworm.example/play/#watch=", 0), 0u);

    std::ofstream(box.run / "empty.tqr");
    std::string cut = sandbox::slurp(box.run / "game.tqr");
    std::ofstream(box.run / "cut.tqr", std::ios::binary) << cut.substr(0, cut.size() - 5);
    struct {
        std::string args, error;
    } errors[] = {
        {"link empty.tqr", "tqtool: empty.tqr: the file is empty\n"},
        {"link cut.tqr", "tqtool: cut.tqr: damaged or cut short (its length does not match)\n"},
        {"link missing.txt", "tqtool: missing.txt: cannot be read\n"},
        {"unlink 'https://x.example/#watch=AAAA' out",
         "tqtool: the link: damaged: its bytes "
         "do not unpack (cut short or changed)\n"},
        {"unlink https://x.example/ out",
         "tqtool: the link: not a link of this game (it has no #watch= or #play=)\n"},
    };
    for (const auto& e : errors) {
        EXPECT_EQ(run_program("tqtool", e.args), 1) << e.args;
        EXPECT_EQ(file("err.txt"), e.error);
    }
    EXPECT_FALSE(fs::exists(box.run / "out"));
    EXPECT_EQ(run_program("tqtool", "link"), 2);
    EXPECT_EQ(run_program("tqtool", "unlink x"), 2);
}

}  // namespace
