// The null backend runs the whole game on platform.h alone, in both builds: start-up, the
// intro, the menu and a level (Enter pressed at intervals), the sound mixed into a ring
// that plays into nothing, and a timed close request that ends it through the quit path.
// The game it played is recorded, and the headless program verifies the record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// The number printed before word in the null backend's report ("262 palettes set").
long long reported(const std::string& err, const std::string& word) {
    size_t at = err.find(" " + word);
    if (at == std::string::npos) return -1;
    size_t start = err.rfind(' ', at - 1);
    return std::stoll(err.substr(start + 1, at - start - 1));
}

void runs_the_game(const char* program, const char* headless) {
#ifdef _WIN32
    GTEST_SKIP() << "runs against the native programs";
#endif
    sandbox box(program);
    fs::copy_file(TQ_BIN_DIR "/tq.rhf", box.run / "tq.rhf");
    // A small box whose straight runs end in crashes: a game over comes in seconds. The close
    // request comes as soon as the game's record is written, or after a minute at the latest.
    fs::copy_file(TQ_SOURCE_DIR "/tests/fixtures/game/cube.txt", box.run / "cube.txt");
    std::string out, err;
    ASSERT_EQ(box.exec("",
                       "--press-every 100 --close-when last.tqr --close-after 60000 --report "
                       "-file cube.txt",
                       &out, &err),
              0)
        << out << err;
    EXPECT_NE(err.find("null: exit 0 after "), std::string::npos) << err;
    EXPECT_NE(err.find("close requested"), std::string::npos) << err;
    EXPECT_GT(reported(err, "palettes set"), 10) << err;           // the intro's and menu's fades
    EXPECT_GT(reported(err, "sound bytes mixed"), 100000) << err;  // the songs, at 22 kHz
    ASSERT_TRUE(fs::exists(box.run / "last.tqr")) << "no game was played to its end";
    std::string verify = "cd '" + box.run.string() + "' && " + tq_command(headless) +
                         " --replay last.tqr --verify -- -file cube.txt >v.txt 2>&1";
    EXPECT_EQ(std::system(verify.c_str()), 0) << sandbox::slurp(box.run / "v.txt");
    std::string v = sandbox::slurp(box.run / "v.txt");
    EXPECT_NE(v.find("levels reached: 1\n"), std::string::npos) << v;
    EXPECT_NE(v.find("ended: game over, as recorded\n"), std::string::npos) << v;
}

TEST(NullBackend, RunsTheGameFromStartUpToACloseRequest) {
    runs_the_game("tqworm-null", "tqworm-headless");
}

TEST(NullBackend, RunsTheV110GameFromStartUpToACloseRequest) {
    runs_the_game("tqworm110-null", "tqworm110-headless");
}

// Its own options come before the game's words and are checked.
TEST(NullBackend, RefusesBadOptions) {
#ifdef _WIN32
    GTEST_SKIP() << "runs against the native programs";
#endif
    sandbox box("tqworm-null");
    for (const char* args : {"--close-after", "--close-after 0", "--press-every 12x",
                             "--close-after -5", "--press-every 99999999999"}) {
        std::string out, err;
        EXPECT_EQ(box.exec("", args, &out, &err), 2) << args;
        EXPECT_NE(err.find("takes milliseconds (1..86400000)"), std::string::npos) << args << err;
    }
    std::string out, err;
    EXPECT_EQ(box.exec("", "--close-when", &out, &err), 2);
    EXPECT_NE(err.find("--close-when takes a file's name"), std::string::npos) << err;
}

}  // namespace
