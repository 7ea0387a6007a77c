// Whole games in the headless runner: a recorded win of the built-in levels replayed to the
// victory screen, repeatable frames, and the time-out box of a level script. The recording
// comes from the autopilot playing in-process through the game state (`tqpilot record-win`,
// tools/pilots/; record it again after the built-in levels change).
#include <sys/wait.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "support/game_fixture.h"
#include "support/program.h"

namespace {

using gamefx::Game;

const std::string fixtures = TQ_SOURCE_DIR "/tests/fixtures/game/";

// Directories made for runs of the runner; removed after a test that passed, kept for a
// look after one that failed.
std::vector<std::string> run_dirs;

struct Scenario : Game {
    void TearDown() override {
        if (!HasFailure()) {
            for (const std::string& dir : run_dirs)
                EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
        }
        run_dirs.clear();
        Game::TearDown();
    }
};

// ---- the runner ----------------------------------------------------------------------------

// A fresh directory for one run of the runner.
static std::string fresh_dir(const std::string& suffix = "") {
    std::string dir = testing::TempDir() + "tq_game_" +
                      testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(::getpid()) + suffix;
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    run_dirs.push_back(dir);
    return dir;
}

static bool read_png(const std::string& path, hl_png_image* out) {
    std::string err;
    return hl_png_read(path, *out, err) && out->indexed && out->width == 640;
}

static uint8_t png_px(const hl_png_image& img, int x, int y) {
    return img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
}

static int run_runner(const std::string& dir, const std::string& args,
                      const char* program = "tqworm-headless") {
    std::string cmd =
        "cd '" + dir + "' && " + tq_command(program) + " " + args + " >stdout.txt 2>stderr.txt";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both builds play the built-in levels alike: the one recording wins in each. The two games
// are played side by side, as neither needs the other.
TEST_F(Scenario, RecordedGameOfTheBuiltInLevelsReachesVictory) {
    const char* const programs[2] = {"tqworm-headless", "tqworm110-headless"};
    std::string dirs[2];
    int status[2];
    std::vector<std::thread> games;
    for (int i = 0; i < 2; i++) {
        dirs[i] = fresh_dir(std::string("_") + programs[i]);
        games.emplace_back([&, i] {
            status[i] = run_runner(
                dirs[i], "--script '" + fixtures + "starter_win.txt' --max-ticks 400000",
                programs[i]);
        });
    }
    for (std::thread& t : games) t.join();
    for (int i = 0; i < 2; i++) {
        const char* program = programs[i];
        const std::string& dir = dirs[i];
        ASSERT_EQ(status[i], 0) << program;
        hl_png_image shot;
        ASSERT_TRUE(read_png(dir + "/victory.png", &shot))
            << program
            << ": no victory screen: if the built-in levels changed, record the game again with "
               "build/bin/tqpilot record-win tests/fixtures/game/starter_win.txt";
        for (int x = 100; x < 640; x += 20) EXPECT_EQ(png_px(shot, x, 184), 163) << program << x;
        int text = 0;  // the Russian lines in the small font, right of column 416
        for (int y = 192; y < 224; y++)
            for (int x = 416; x < 640; x++) text += png_px(shot, x, y) == 163;
        EXPECT_GT(text, 100) << program;
    }
}

TEST_F(Scenario, SameScriptAndTimeGiveTheSameFrames) {
    std::string script =
        "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n1600 key 0x1C\n"
        "1640 key 0x50\n1700 key 0x4D\n1720 shot a.png\n1800 shot b.png\n";
    std::vector<std::string> frames;
    for (int run = 0; run < 2; run++) {
        std::string dir = fresh_dir("_" + std::to_string(run));
        std::ofstream(dir + "/play.txt") << script;
        ASSERT_EQ(run_runner(dir, "--script play.txt --time 12345 --max-ticks 2500"), 0);
        for (const char* f : {"/a.png", "/b.png"}) {
            std::ifstream in(dir + f, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            ASSERT_GT(bytes.str().size(), 100u) << f;
            frames.push_back(bytes.str());
        }
    }
    EXPECT_EQ(frames[0], frames[2]);
    EXPECT_EQ(frames[1], frames[3]);
    EXPECT_NE(frames[0], frames[1]) << "the worm moved between the two frames";
}

// The first level saved as UTF-8 (with a byte-order mark, as some editors write it) plays and
// looks as the built-in Windows-1251 file does: its title with the Russian briefing, then
// the play.
TEST_F(Scenario, Utf8LevelScriptLooksAsItsWindows1251Twin) {
    const std::string level = TQ_SOURCE_DIR "/content/levels/01_first_light.txt";
    const std::string script =
        "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1400 shot title.png\n1500 key 0x1C\n"
        "1600 key 0x1C\n1640 key 0x50\n1720 shot play.png\n";
    std::vector<std::string> frames;
    for (int utf8 = 0; utf8 < 2; utf8++) {
        std::string dir = fresh_dir("_" + std::to_string(utf8));
        std::string to = "'" + dir + "/level.txt'";
        std::string cmd = utf8 ? "printf '\\357\\273\\277' >" + to +
                                     " && iconv -f CP1251 -t UTF-8 '" + level + "' >>" + to
                               : "cp '" + level + "' " + to;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ofstream(dir + "/play.txt") << script;
        ASSERT_EQ(run_runner(dir, "--script play.txt --max-ticks 1800 -- -file level.txt"), 0);
        for (const char* f : {"/title.png", "/play.png"}) {
            std::ifstream in(dir + f, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            ASSERT_GT(bytes.str().size(), 100u) << f;
            frames.push_back(bytes.str());
        }
    }
    EXPECT_EQ(frames[0], frames[2]) << "the titles differ";
    EXPECT_EQ(frames[1], frames[3]) << "the play differs";
    EXPECT_NE(frames[0], frames[1]);
}

TEST_F(Scenario, TimeOutBoxInALevelScript) {
    std::string dir = fresh_dir();
    // Two seconds on a long straight plane: the time runs out before the edge.
    std::ofstream(dir + "/levels.txt")
        << "scene name SHORT time 2 charges 9\nplane xy 0 0 0 60 1\nstart 0 0 1\n";
    std::ofstream(dir + "/play.txt") << "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n"
                                        "1600 key 0x1A\n2000 shot box.png\n";
    ASSERT_EQ(run_runner(dir, "--script play.txt --max-ticks 2600 -- -file levels.txt"), 0);
    hl_png_image shot;
    ASSERT_TRUE(read_png(dir + "/box.png", &shot));
    EXPECT_EQ(png_px(shot, 193, 165), 163) << "frame";
    EXPECT_EQ(png_px(shot, 446, 226), 163);
    EXPECT_EQ(png_px(shot, 192, 164), 0) << "black box under the frame";
    EXPECT_EQ(png_px(shot, 196, 168), 0);
}

// Random key mashing through the whole program (intro, titles, play, pauses, training,
// speed keys, shift, losing and regaining the foreground) must never crash or hang: the
// run ends with the runner's close request and exit code 0.
TEST_F(Scenario, RandomKeysNeverBreakTheProgram) {
    const uint8_t keys[] = {0x48, 0x50, 0x4B, 0x4D, 0x1C, 0x14, 0x19,
                            0x1E, 0x2C, 0x4E, 0x4A, 0x39, 0x10, 0x0E};
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::string dir = fresh_dir("_" + std::to_string(seed));
        uint32_t state = seed;
        auto next = [&state](uint32_t n) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % n;
        };
        std::ostringstream script;
        std::map<uint32_t, std::vector<std::string>> events;
        for (uint32_t t = 5; t < 20000; t += 1 + next(40)) {
            uint32_t pick = next(100);
            if (pick < 3) {
                events[t].push_back("activate 0");
                events[t + 1 + next(50)].push_back("activate 1");
            } else if (pick < 8) {
                events[t].push_back("down 0x2A");
                events[t + 1 + next(200)].push_back("up 0x2A");
            } else {
                events[t].push_back("key " + std::to_string(keys[next(sizeof keys)]));
            }
        }
        for (const auto& [tick, list] : events)
            for (const std::string& e : list) script << tick << " " << e << "\n";
        std::ofstream(dir + "/mash.txt") << script.str();
        EXPECT_EQ(run_runner(dir, "--script mash.txt --max-ticks 20000"), 0) << "seed " << seed;
        std::ifstream err(dir + "/stderr.txt");
        std::stringstream text;
        text << err.rdbuf();
        EXPECT_EQ(text.str(), "") << "seed " << seed;
    }
}

}  // namespace
