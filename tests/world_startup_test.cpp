// Start-up with level scripts given on the command line: the levels the program refuses
// and the messages it gives, seen in the log of the headless program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "support/program.h"
#include "support/rhf_writer.h"
#include "support/sandbox.h"
#include "world/levels.h"

namespace {

// Gives each test its own folder and runs the real program there through the shell. A run leaves
// its results in code, log.txt and err.txt, so a test must check them before it starts the next
// run.
struct Startup : testing::Test {
    temp_dir tmp{"tq_startup"};
    // Must stay below tmp: members are initialised in the order they are declared, and this one
    // copies tmp.root.
    std::filesystem::path dir = tmp.root;
    int code = -1;  // the exit status of the last run
    // Runs the program in the temp folder (the archive is found next to the program) and
    // returns its start-up log.
    std::string run(const std::string& args) {
        // The cd makes relative script names, log.txt and err.txt land in the temp folder. Options
        // before the bare -- belong to the headless wrapper, those after it to the program. The
        // shell splits args at spaces, so a file name passed in it must need no quoting.
        std::string cmd = "cd '" + dir.string() + "' && " + tq_command("tqworm-headless") + " " +
                          "--max-ticks 400 --log log.txt -- " + args + " >/dev/null 2>err.txt";
        int status = std::system(cmd.c_str());
        // WEXITSTATUS means something only after a normal exit; otherwise code becomes -1, which
        // matches neither expected status.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return read("log.txt");
    }
    // A file that is not there reads as an empty string, so a run that wrote no log fails the text
    // comparison instead of stopping the test.
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string& name, const std::string& text) {
        // The unnamed stream is flushed and closed at the end of this statement, so the program
        // started next sees the whole text.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
};

std::string repeat(const std::string& line, int n) {
    std::string t;
    for (int i = 0; i < n; i++) t += line;
    return t;
}

std::string scenes(int n) {
    // One line holds a complete level, a scene with a single 4 x 4 plane, so n lines make n levels
    // that load.
    return repeat("scene plane xz 0 0 0 4 4\n", n);
}

TEST_F(Startup, BuiltInLevelsLoad) {
    EXPECT_NE(run("").find(". processing levels...OK\n"), std::string::npos);
    EXPECT_EQ(code, 0);
}

TEST_F(Startup, ScriptsTheProgramRefuses) {
    // Each message is a piece of the log, not all of it. A leading line break pins it to the start
    // of a line. The first two cases sit on both sides of the limit: 63 levels load, 64 do not.
    const struct {
        std::string script, message;
    } cases[] = {
        {scenes(63), ". processing levels...OK\n"},
        {scenes(64),
         ". processing levels...\n! too many levels: at most 63 fit beside the demo\n"
         "  press any key to exit...\n"},
        {scenes(70), "\n! too many levels: at most 63 fit beside the demo\n"},
        {"name Early\nscene\n",
         ". processing levels...\n! levels.txt, line 1: name before any scene\n"
         "! syntax error in external file\n  press any key to exit...\n"},
        {"# nothing but a comment\n", ". processing levels...\n! no levels to play\n"},
        {"scene\nplane xz 0 0 0 3 3\nscene\nteleport a 0 0 b 1\n",
         "\n! levels.txt, line 4: teleport before any plane\n! syntax error in external file\n"},
        {"scene name Wide\nplane xy 0 0 0 90 2\n",
         "\n! level 1 \"Wide\": plane 1 (xy at 0, 0, 0, 90 x 2) does not fit the 640 x 480 "
         "screen\n"},
        {scenes(2) +
             "scene name Loop\nplane xy 0 0 0 2 1\nteleport a 0 0 b 1\nteleport b 1 0 a 1\n",
         "\n! level 3 \"Loop\": teleports lead into each other in a circle (from 'b')\n"},
        {"scene name Off\nplane xy 0 0 0 3 3\nstart 3 0 1\n",
         "\n! level 1 \"Off\": the start (3, 0, direction 1) is not a cell of its plane\n"},
        // Facing an open edge the worm could not leave its cell.
        {"scene name EDGE time 20 charges 2\nplane xy 0 0 0 8 8\nstart 7 3 1\n",
         "\n! level 1 \"EDGE\": the worm's step 1 from the start is not onto free surface\n"},
        {"scene\nplane xy 0 0 0 1000 1000\n",
         "\n! levels.txt, line 2: plane width 1000 is more than 255\n"
         "! syntax error in external file\n"},
        {"scene time 90\n" + repeat("plane xz 0 0 0 2 2\n", 130) + "start 0 0 1\n",
         "\n! levels.txt, line 132: start on a plane beyond the 128 planes a level holds\n"},
    };
    for (const auto& c : cases) {
        write("levels.txt", c.script);
        std::string log = run("-file levels.txt");
        EXPECT_NE(log.find(c.message), std::string::npos) << c.script << "\nlog:\n" << log;
        // The expected exit status comes from the message itself: one containing "OK" means 0, any
        // other 1. A new refusal case must therefore not have those two capital letters in its
        // message.
        EXPECT_EQ(code, c.message.find("OK") != std::string::npos ? 0 : 1) << c.script;
    }
}

// A name past the 127 characters a word keeps is used whole: a decoy named by its first
// 127 characters is not played. A name longer than any path is refused, not cut.
TEST_F(Startup, LongFileNamesAreUsedWholeOrRefused) {
    // 204 characters in all: past the 127 of a word, yet within the 255 that common file systems
    // allow for one name.
    std::string name = std::string(200, 'n') + ".txt";
    write(name, "scene name Whole\nplane xz 0 0 0 4 4\n");
    // The decoy's last line is no statement, so opening it by mistake would end in a syntax error
    // and not in the OK expected below.
    write(name.substr(0, 127), "scene name Decoy\nplane xz 0 0 0 4 4\nnot a statement\n");
    std::string log = run("-file " + name);
    EXPECT_NE(log.find("* using external file: " + name), std::string::npos) << log;
    EXPECT_NE(log.find(". processing levels...OK\n"), std::string::npos) << log;
    EXPECT_EQ(code, 0);

    // No such file is needed, as the name is refused for its length before anything is opened.
    log = run("-file " + std::string(5000, 'n'));
    EXPECT_NE(log.find(". processing levels...\n! external file name longer than 4095 "
                       "characters\n  press any key to exit...\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(tq_printed(read("err.txt")),
              "tqworm: external file name longer than 4095 characters\n");
    EXPECT_EQ(code, 1);
}

TEST_F(Startup, RefusalsReachStandardErrorToo) {
    EXPECT_NE(run("-file none.txt")
                  .find(". processing levels...\n! cannot open none.txt\n"
                        "! syntax error in external file\n"),
              std::string::npos);
    // The comparison is exact: standard error carries only the cause, without the "syntax error in
    // external file" line that follows it in the log.
    EXPECT_EQ(tq_printed(read("err.txt")), "tqworm: cannot open none.txt\n");
    // This script parses, so the refusal comes from the later check of the level: a plane 3 wide
    // has columns 0 to 2, and the start asks for column 3.
    write("levels.txt", "scene name Off\nplane xy 0 0 0 3 3\nstart 3 0 1\n");
    run("-file levels.txt");
    EXPECT_EQ(
        tq_printed(read("err.txt")),
        "tqworm: level 1 \"Off\": the start (3, 0, direction 1) is not a cell of its plane\n");
}

// A damaged level table (the LEVELS.DAT of an archive in the folder): a negative time is
// refused; a walk that stops early says why on standard error too, before the refusal of
// what it left.
TEST_F(Startup, DamagedLevelTablesSayWhyOnStandardError) {
    // Everything in the real archive except its level table, copied so that each case can build an
    // archive differing in that one entry.
    std::vector<rhf_fixture_entry> entries;
    // The two calls report success in opposite ways: rhf_open returns nonzero, rhf_load zero.
    ASSERT_NE(rhf_open(TQ_BIN_DIR "/tq.rhf"), 0u);
    ASSERT_EQ(rhf_load(), 0u);
    for (uint16_t i = 0; i < rhf_count; i++) {
        // The length is bounded by the field because a name that fills it may have no terminating
        // zero.
        std::string name(rhf_dir[i].name, strnlen(rhf_dir[i].name, sizeof rhf_dir[i].name));
        if (name != "LEVELS.DAT")
            entries.push_back({name, std::vector<uint8_t>(rhf_data + rhf_dir[i].offset,
                                                          rhf_data + rhf_dir[i].offset +
                                                              rhf_dir[i].size)});
    }
    rhf_close();
    // Times are stored low byte first and signed, so 0xFB, 0xFF is 0xFFFB, or -5. The second table
    // breaks off after three of a plane's six bytes; that plane is not added, which leads to the
    // second message about a level without planes.
    const struct {
        std::vector<uint8_t> table;
        std::string log, err;
    } cases[] = {
        {{ST_SCENE, ST_NAME, 'N', 'e', 'g', 0, ST_TIME, 0xFB, 0xFF, ST_PLANE, 2, 0, 0, 0, 4, 4,
          ST_END},
         "\n! level 1 \"Neg\": time -5 is below 0\n",
         "tqworm: level 1 \"Neg\": time -5 is below 0\n"},
        {{ST_SCENE, ST_NAME, 'C', 'u', 't', 0, ST_PLANE, 2, 0, 0},
         "! level table: ends inside a plane statement\n",
         "tqworm: level table: ends inside a plane statement\n"
         "tqworm: level 1 \"Cut\": it has no planes\n"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps exactly one LEVELS.DAT in the archive.
        std::vector<rhf_fixture_entry> with = entries;
        with.push_back({"LEVELS.DAT", c.table});
        ASSERT_TRUE(rhf_write_file((dir / "tq.rhf").string(), with));
        write("keys.txt", "100 key 0x1C\n");  // past the warning
        // run() is not used here because it puts its arguments after the --, while --script has to
        // reach the headless wrapper. With no -file given, the levels come from the archive just
        // written.
        std::string cmd = "cd '" + dir.string() + "' && " + tq_command("tqworm-headless") +
                          " --script keys.txt --max-ticks 400 --log log.txt >/dev/null 2>err.txt";
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.err;
        EXPECT_NE(read("log.txt").find(c.log), std::string::npos) << read("log.txt");
        // The whole text is compared, so the order counts too: why the walk stopped comes before
        // the refusal of the level it left.
        EXPECT_EQ(tq_printed(read("err.txt")), c.err);
    }
}

}  // namespace
