// Whole sessions in the headless runner, both builds: a game started from the menu after
// changing settings, played to game over, a name entered, the menu's quit; then a second
// start that shows the same settings and the new high score and writes the same file.
// Also the two other ways out (a close request, the farewell's key or time-out) and
// every menu page in turn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "support/program.h"

namespace {

const std::string fixtures = TQ_SOURCE_DIR "/tests/fixtures/frontend/";

struct build {
    const char* name;
    const char* runner;
    bool v110;
};
const build builds[] = {
    {"V1.11", "tqworm-headless", false},
    {"V1.10", "tqworm110-headless", true},
};

// Runner scripts written key by key: arrow names, Enter, F1 (a key with no character).
struct script {
    uint32_t t = 0;
    std::ostringstream text;

    script& at(uint32_t tick) {
        t = tick;
        return *this;
    }
    script& keys(const std::string& seq, uint32_t gap = 10) {
        std::istringstream in(seq);
        std::string k;
        while (in >> k) {
            int n = 1;
            if (size_t star = k.find('*'); star != std::string::npos) {
                n = std::stoi(k.substr(star + 1));
                k = k.substr(0, star);
            }
            const char* code = k == "U"    ? "0x48"
                               : k == "D"  ? "0x50"
                               : k == "L"  ? "0x4B"
                               : k == "R"  ? "0x4D"
                               : k == "E"  ? "0x1C"
                               : k == "F1" ? "0x3B"
                                           : k.c_str();
            for (int i = 0; i < n; i++, t += gap) text << t << " key " << code << "\n";
        }
        return *this;
    }
    script& event(const std::string& e, uint32_t gap = 10) {
        text << t << " " << e << "\n";
        t += gap;
        return *this;
    }
    script& wait(uint32_t ticks) {
        t += ticks;
        return *this;
    }
    // The intro's two keys; the main menu stands from tick 700 on.
    script& intro() { return at(300).keys("E").at(600).keys("E").at(1000); }
};

struct Session : testing::Test {
    std::vector<std::string> dirs;

    void TearDown() override {
        if (!HasFailure())
            for (const std::string& d : dirs) {
                std::error_code ec;
                std::filesystem::remove_all(d, ec);
            }
    }
    std::string fresh_dir(const std::string& suffix) {
        std::string dir = testing::TempDir() + "tq_session_" +
                          testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                          suffix + "_" + std::to_string(::getpid());
        EXPECT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        dirs.push_back(dir);
        return dir;
    }
    static int run(const build& b, const std::string& dir, const script& s, uint32_t max_ticks,
                   const std::string& words = "") {
        std::ofstream(dir + "/run.txt") << s.text.str();
        std::string cmd = "cd '" + dir + "' && " + tq_command(b.runner) +
                          " --script run.txt --max-ticks " + std::to_string(max_ticks) +
                          (words.empty() ? "" : " -- " + words) + " >stdout.txt 2>stderr.txt";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& path) { return std::ifstream(path).good(); }
    static hl_png_image png(const std::string& path) {
        hl_png_image img;
        std::string err;
        EXPECT_TRUE(hl_png_read(path, img, err)) << path << ": " << err;
        if (img.pixels.size() != 640u * 480) img.pixels.assign(640 * 480, 0);
        return img;
    }
    static int count(const hl_png_image& img, int x0, int y0, int x1, int y1, uint8_t c) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += img.pixels[y * 640 + x] == c;
        return n;
    }
};

TEST_F(Session, FromTheFirstKeyToTheFarewellAndBack) {
    for (const build& b : builds) {
        SCOPED_TRACE(b.name);
        // A level that times out after a second on a straight row: every attempt ends in
        // a death with a few points scored, so the game ends in game over by itself.
        std::string dir = fresh_dir(b.v110 ? "110" : "111");
        std::ofstream(dir + "/short.txt")
            << "scene name SHORT time 1 charges 9\nplane xy 0 0 0 40 1\nstart 0 0 1\n";
        script s;
        s.intro();
        // Sound setup: music volume two steps down and, where there is one, the mix
        // buffer one step up; then back.
        s.keys("D E D L L");
        s.keys(b.v110 ? "D*4 E" : "D D R D*3 E");
        // Keyboard setup: relative control, then twelve new keys, Q to ], kept.
        s.keys("D*2 E R D E");
        for (int k = 0x10; k < 0x1C; k++) s.keys(std::to_string(k), 20);
        s.keys("E D D D E");
        // START GAME, the title, then F1 for every screen that waits for a key (no
        // character: the name entry ignores it) until long after game over.
        s.keys("E").wait(100);
        for (uint32_t end = s.t + 9000; s.t < end;) s.keys("F1", 50);
        s.wait(100).event("text \"TESTER\"", 20).keys("E").wait(100);
        s.event("shot fame.png").keys("F1").wait(200);
        s.keys("D*6 E").wait(200).event("shot farewell.png").keys("F1");
        ASSERT_EQ(run(b, dir, s, 30000, "-file short.txt"), 0);
        EXPECT_EQ(bytes(dir + "/stderr.txt"), "");

        std::string cfg = bytes(dir + "/tq.cfg");
        ASSERT_EQ(cfg.size(), b.v110 ? 421u : 425u);
        uint32_t points = uint8_t(cfg[36]) | uint8_t(cfg[37]) << 8 | uint8_t(cfg[38]) << 16 |
                          uint32_t(uint8_t(cfg[39])) << 24;
        EXPECT_GT(points, 0u);
        std::string expect(400, '\0');
        // The new best: its name, level 1, two unused bytes, its score; nine empty records.
        expect.replace(0, 6, "TESTER");
        expect[32] = 1;
        expect.replace(36, 4, cfg.substr(36, 4));
        expect += std::string(4, '\0');                                // relative control
        expect += "\x10\x13\x11\x12\x14\x17\x15\x16\x18\x1B\x19\x1A";  // up, right, down, left
        expect += std::string("\x07\x00", 2);                          // step delay
        expect += std::string("\x08\x28\x40", 3);  // master 8, music 40, effects 64
        if (!b.v110) expect += std::string("\x0B\x00\x00\x00", 4);  // mix buffer 2K
        EXPECT_EQ(cfg, expect);
        hl_png_image fame = png(dir + "/fame.png");
        EXPECT_GT(count(fame, 72, 102, 130, 118, 163), 30) << "TESTER on the first row";
        EXPECT_EQ(count(fame, 72, 136, 200, 152, 163), 0) << "nobody on the second";
        hl_png_image bye = png(dir + "/farewell.png");
        EXPECT_GT(count(bye, 128, 164, 500, 264, b.v110 ? 163 : 232), 200) << "the farewell note";

        // The next start: the hall of fame from the menu, the sound page, then quit.
        script again;
        again.intro().keys("D*4 E").wait(40).event("shot fame.png").keys("F1").wait(100);
        again.keys("D E D").wait(40).event("shot sound.png");
        again.keys(b.v110 ? "D*5 E" : "D*6 E").keys("D*6 E").wait(100).keys("F1");
        ASSERT_EQ(run(b, dir, again, 5000), 0);
        EXPECT_EQ(bytes(dir + "/tq.cfg"), cfg) << "the same settings written back";
        fame = png(dir + "/fame.png");
        EXPECT_GT(count(fame, 72, 102, 130, 118, 163), 30) << "the new high score is kept";
        // MUSIC VOLUME 40: ten notches of sixteen.
        hl_png_image sound = png(dir + "/sound.png");
        int Y = (b.v110 ? 198 : 183) + 11;
        int notches = 0;
        for (int k = 0; k < 16; k++) notches += sound.pixels[(Y - 6) * 640 + 354 + 3 * k] == 163;
        EXPECT_EQ(notches, 10);
    }
}

// A close request (the window's button, Alt+F4, a log-out) saves what changed, as QUIT
// does, and shows nothing else; with nothing changed it writes nothing.
TEST_F(Session, ACloseRequestKeepsTheSettingsChanged) {
    for (const build& b : builds) {
        SCOPED_TRACE(b.name);
        std::string dir = fresh_dir(b.v110 ? "110" : "111");
        script s;
        s.intro().keys("D E D L").event("shot page.png").event("close");  // music 48 -> 44
        EXPECT_EQ(run(b, dir, s, 5000), 0);
        std::string cfg = bytes(dir + "/tq.cfg");
        ASSERT_EQ(cfg.size(), b.v110 ? 421u : 425u);
        EXPECT_EQ(uint8_t(cfg[419]), 44);
        EXPECT_EQ(bytes(dir + "/stderr.txt"), "");

        script again;
        again.intro().event("close");
        std::filesystem::remove(dir + "/page.png");
        ASSERT_EQ(run(b, dir, again, 3000), 0);
        EXPECT_EQ(bytes(dir + "/tq.cfg"), cfg) << "the next start has it";
        std::filesystem::remove(dir + "/tq.cfg");
        ASSERT_EQ(run(b, dir, again, 3000), 0);
        EXPECT_FALSE(exists(dir + "/tq.cfg")) << "nothing changed, nothing written";

        // Relative control chosen, then closed halfway through a redefinition of the keys:
        // the control type is kept, the keys are as they were.
        script keys;
        keys.intro().keys("D*2 E R D E");
        for (int k = 0x10; k < 0x13; k++) keys.keys(std::to_string(k), 20);
        keys.event("close");
        ASSERT_EQ(run(b, dir, keys, 5000), 0);
        cfg = bytes(dir + "/tq.cfg");
        ASSERT_EQ(cfg.size(), b.v110 ? 421u : 425u);
        EXPECT_EQ(cfg.substr(400, 16), std::string(4, '\0') + "HMPKHMPKHMPK");
    }
}

// A name confirmed in the hall of fame is written at once; a close request during the entry
// drops the entry not yet confirmed, and one after it keeps a setting changed since.
TEST_F(Session, ANameConfirmedOutlivesACloseRequest) {
    for (const build& b : builds) {
        SCOPED_TRACE(b.name);
        std::string dir = fresh_dir(b.v110 ? "110" : "111");
        std::ofstream(dir + "/short.txt")
            << "scene name SHORT time 1 charges 9\nplane xy 0 0 0 40 1\nstart 0 0 1\n";
        script s;
        s.intro().keys("E").wait(100);  // START GAME, then every screen to game over
        for (uint32_t end = s.t + 9000; s.t < end;) s.keys("F1", 50);
        s.wait(100).event("text \"CLOSER\"", 20).keys("E").wait(100);
        s.keys("F1").wait(200).keys("D E D L").event("close");  // music 48 -> 44, closed
        ASSERT_EQ(run(b, dir, s, 20000, "-file short.txt"), 0);
        std::string cfg = bytes(dir + "/tq.cfg");
        ASSERT_EQ(cfg.size(), b.v110 ? 421u : 425u);
        EXPECT_EQ(cfg.substr(0, 7), std::string("CLOSER\0", 7));
        EXPECT_EQ(uint8_t(cfg[419]), 44) << "the music volume changed after the entry";

        script again;
        again.intro().keys("D*4 E").wait(40).event("shot fame.png").event("close");
        ASSERT_EQ(run(b, dir, again, 3000), 0);
        EXPECT_GT(count(png(dir + "/fame.png"), 72, 102, 130, 118, 163), 30)
            << "CLOSER on the first row at the next start";
        EXPECT_EQ(bytes(dir + "/tq.cfg"), cfg) << "nothing written by the second close";

        // A second game: the window closed halfway through the name.
        script half;
        half.intro().keys("E").wait(100);
        for (uint32_t end = half.t + 9000; half.t < end;) half.keys("F1", 50);
        half.wait(100).event("text \"HALF\"", 20).event("close");
        ASSERT_EQ(run(b, dir, half, 20000, "-file short.txt"), 0);
        EXPECT_EQ(bytes(dir + "/tq.cfg"), cfg) << "no entry without its name confirmed";
    }
}

// A folder the game cannot write to: the farewell and the hall of fame say so, and so does
// standard error; nothing else changes.
TEST_F(Session, AnUnwritableFolderIsSaidOnTheScreenAndOnStandardError) {
    const build& b = builds[0];
    std::string dir = fresh_dir("ro");
    // The new file cannot be made (a folder by its name): what a read-only folder gives.
    std::filesystem::create_directory(dir + "/tq.cfg.new");
    std::filesystem::create_directory(dir + "/hall01.tqr.new");
    std::ofstream(dir + "/short.txt")
        << "scene name SHORT time 1 charges 9\nplane xy 0 0 0 40 1\nstart 0 0 1\n";
    script s;
    s.intro().keys("E").wait(100);
    for (uint32_t end = s.t + 9000; s.t < end;) s.keys("F1", 50);
    s.wait(100).event("text \"RO\"", 20).keys("E").wait(100);
    s.event("shot fame.png").keys("F1").wait(200);
    s.keys("D*6 E").wait(200).event("shot farewell.png").keys("F1");
    ASSERT_EQ(run(b, dir, s, 30000, "-file short.txt"), 0);
    EXPECT_FALSE(exists(dir + "/tq.cfg"));
    // "tqworm: cannot save DIR/tq.cfg: REASON" (the system's words for it, its separators).
    std::string err = bytes(dir + "/stderr.txt");
    for (const char* file : {"tq.cfg: ", "hall01.tqr: "}) {
        size_t at = err.find(file);
        ASSERT_NE(at, std::string::npos) << err;
        size_t line = err.rfind('\n', at);
        line = line == std::string::npos ? 0 : line + 1;
        EXPECT_EQ(err.substr(line, 20), "tqworm: cannot save ") << err;
        EXPECT_NE(err.substr(line, at - line).find("_ro_" + std::to_string(::getpid())),
                  std::string::npos)
            << "the folder";
    }
    // Two lines in alarm red at the foot of each screen: "NOT SAVED: tq.cfg (...)" and the
    // folder.
    for (const char* shot : {"/fame.png", "/farewell.png"}) {
        SCOPED_TRACE(shot);
        hl_png_image img = png(dir + shot);
        EXPECT_GT(count(img, 64, 440, 400, 456, 52), 200);
        EXPECT_GT(count(img, 64, 456, 200, 472, 52), 50);
    }
    // The same run with a folder it can write to shows neither line.
    std::filesystem::remove(dir + "/tq.cfg.new");
    std::filesystem::remove(dir + "/hall01.tqr.new");
    ASSERT_EQ(run(b, dir, s, 30000, "-file short.txt"), 0);
    EXPECT_EQ(bytes(dir + "/stderr.txt"), "");
    EXPECT_EQ(count(png(dir + "/farewell.png"), 0, 430, 640, 480, 52), 0);
    EXPECT_EQ(count(png(dir + "/fame.png"), 0, 430, 640, 480, 52), 0);
}

// Reads a named pipe to its end once a copy of the game writes a shot into it; false when
// none came within a minute. The pipe is opened without waiting, so a copy that is not
// there yet (or never comes) cannot hang the test.
static bool drain_pipe(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    bool got = false;
    for (int waited = 0; waited < 60000;) {
        pollfd p{fd, POLLIN, 0};
        int n = ::poll(&p, 1, 100);
        if (n == 0) {
            waited += 100;
            continue;
        }
        char buf[4096];
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r > 0) got = true;
        if (r == 0 && got) break;  // the copy wrote its shot and closed the pipe
        if (r <= 0) ::usleep(10000), waited += 10;
    }
    ::close(fd);
    return got;
}

// Two copies of the game playing from one folder, each entering a name. The first reads
// tq.cfg at start-up and waits at its name entry (on a named pipe its shot goes into) while
// the second plays, enters its name and quits; then the first confirms its own and quits.
// Its write merges the second's entry: both names are kept, each with its game's record.
TEST_F(Session, TwoCopiesInOneFolderKeepBothNames) {
    if (tq_windows_programs()) GTEST_SKIP() << "the copies wait on named pipes";
    const build& b = builds[0];
    std::string dir = fresh_dir("two");
    std::ofstream(dir + "/short.txt")
        << "scene name SHORT time 1 charges 9\nplane xy 0 0 0 40 1\nstart 0 0 1\n";
    ASSERT_EQ(::mkfifo((dir + "/here.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir + "/hold.png").c_str(), 0600), 0);
    auto play = [](const std::string& name, bool wait) {
        script s;
        s.intro().keys("E").wait(100);
        for (uint32_t end = s.t + 9000; s.t < end;) s.keys("F1", 50);
        s.wait(100).event("text \"" + name + "\"", 20);
        if (wait) s.event("shot here.png").event("shot hold.png");
        s.keys("E").wait(100).keys("F1").wait(200).keys("D*6 E").wait(200).keys("F1");
        return s;
    };
    int first_code = -1;
    std::thread first(
        [&] { first_code = run(b, dir, play("FIRST", true), 30000, "-file short.txt"); });
    // The first copy is at its name entry: it read tq.cfg long ago.
    bool at_entry = drain_pipe(dir + "/here.png");
    EXPECT_TRUE(at_entry);
    if (at_entry) {
        script second = play("SECOND", false);
        std::ofstream(dir + "/run2.txt") << second.text.str();
        std::string cmd = "cd '" + dir + "' && " + tq_command(b.runner) +
                          " --script run2.txt --max-ticks 30000 -- -file short.txt"
                          " >stdout2.txt 2>stderr2.txt";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::string between = bytes(dir + "/tq.cfg");
        ASSERT_EQ(between.size(), 425u);
        EXPECT_EQ(between.substr(0, 7), std::string("SECOND\0", 7));
    }
    EXPECT_TRUE(drain_pipe(dir + "/hold.png"));
    first.join();
    EXPECT_EQ(first_code, 0);
    std::string cfg = bytes(dir + "/tq.cfg");
    ASSERT_EQ(cfg.size(), 425u);
    // The same game gave both the same score: the copy writing last lists its own first.
    EXPECT_EQ(cfg.substr(0, 6), std::string("FIRST\0", 6));
    EXPECT_EQ(cfg.substr(40, 7), std::string("SECOND\0", 7));
    EXPECT_EQ(cfg.substr(36, 4), cfg.substr(76, 4));
    EXPECT_EQ(cfg[80 + 36] | cfg[80 + 37] | cfg[80 + 38] | cfg[80 + 39], 0) << "two entries";
    EXPECT_NE(bytes(dir + "/hall01.tqr").find("FIRST"), std::string::npos);
    EXPECT_NE(bytes(dir + "/hall02.tqr").find("SECOND"), std::string::npos);
    EXPECT_EQ(bytes(dir + "/stderr.txt"), "");
}

TEST_F(Session, TheFarewellEndsOnAKeyOrAfterFiveSeconds) {
    const build& b = builds[0];
    // QUIT at 1000..1070: the farewell stands from about tick 1100 to 1600 unless a key
    // ends it. A shot after the program ended is never written.
    const struct {
        bool key;
        uint32_t shot;
        bool shown;
    } cases[] = {
        {false, 1500, true},
        {false, 1750, false},
        {true, 1300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.shot));
        std::string dir = fresh_dir(std::to_string(c.shot) + (c.key ? "k" : ""));
        script s;
        s.intro().keys("D*6 E");
        if (c.key) s.at(1200).keys("F1");
        s.at(c.shot).event("shot farewell.png");
        EXPECT_EQ(run(b, dir, s, 5000), 0);
        EXPECT_EQ(exists(dir + "/farewell.png"), c.shown);
        if (c.shown) {
            EXPECT_GT(count(png(dir + "/farewell.png"), 128, 164, 500, 264, 232), 200);
        }
        EXPECT_EQ(bytes(dir + "/tq.cfg").size(), 425u) << "the quit path writes the settings";
    }
}

TEST_F(Session, AVisObjectShowsTheSoundScope) {
    std::string dir = fresh_dir("vis");
    std::ofstream(dir + "/vis.txt")
        << "scene name VIS time 60 charges 9\nplane xy 0 0 0 8 8\nstart 2 2 1\nvis 400 40\n";
    script s;
    s.intro().keys("E").at(1300).keys("E").at(1400).event("shot vis.png");
    ASSERT_EQ(run(builds[0], dir, s, 1500, "-file vis.txt"), 0);
    hl_png_image img = png(dir + "/vis.png");
    // One trace pixel in every column of the 128 x 16 box, on black.
    for (int x = 400; x < 528; x++) EXPECT_EQ(count(img, x, 40, x + 1, 56, 163), 1) << x;
    EXPECT_EQ(count(img, 400, 40, 528, 56, 0), 128 * 15);
}

TEST_F(Session, EveryMenuPageInTurn) {
    // The script behind the menu screenshots in docs/: each shot with its page's item
    // highlighted (the tick left of the bracket), and the redefinition's texts.
    const struct {
        const char* shot;
        int item_y;  // -1: not a menu frame
    } frames[] = {
        {"menu_main.png", 154},    {"menu_sound.png", 183},        {"menu_music.png", 209},
        {"menu_sfx.png", 258},     {"menu_keyboard.png", 184},     {"menu_credits.png", 274},
        {"menu_redefine.png", -1}, {"menu_redefine_done.png", -1},
    };
    std::string dir = fresh_dir("pages");
    std::string cmd = "cd '" + dir + "' && " + tq_command("tqworm-headless") + " --script '" +
                      fixtures + "menu_pages.txt' --max-ticks 4000 >stdout.txt 2>stderr.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& f : frames) {
        SCOPED_TRACE(f.shot);
        hl_png_image img = png(dir + "/" + f.shot);
        if (f.item_y >= 0) {
            EXPECT_EQ(count(img, 128, f.item_y + 11, 132, f.item_y + 12, 163), 4);
            EXPECT_EQ(count(img, 0, 0, 16, 16, 163), 256) << "the corner box";
        }
    }
    hl_png_image mid = png(dir + "/menu_redefine.png");
    EXPECT_GT(count(mid, 456, 220, 640, 300, 163), 300) << "five labels";
    EXPECT_GT(count(mid, 456, 220, 640, 300, 166), 30) << "with their keys' names";
    EXPECT_GT(count(mid, 456, 300, 640, 316, 163), 50) << "the sixth step's label";
    EXPECT_EQ(count(mid, 456, 300, 640, 316, 166), 0) << "waits for its key";
    EXPECT_EQ(count(mid, 456, 316, 640, 412, 163), 0) << "the seventh is still to come";
    hl_png_image done = png(dir + "/menu_redefine_done.png");
    EXPECT_GT(count(done, 432, 440, 640, 456, 163), 50) << "the final prompt";
    EXPECT_TRUE(exists(dir + "/farewell.png"));
    EXPECT_EQ(bytes(dir + "/tq.cfg").size(), 425u);
}

// A game left with Esc keeps its score: HIGH SCORES on the main page offers it for the hall
// of fame (the name typed, then the listing), and the quit writes it into "tq.cfg".
TEST_F(Session, AGameLeftWithEscIsOfferedByHighScores) {
    for (const build& b : builds) {
        SCOPED_TRACE(b.name);
        std::string dir = fresh_dir(b.v110 ? "110" : "111");
        std::ofstream(dir + "/row.txt")
            << "scene name ROW time 60 charges 9\nplane xy 0 0 0 60 1\nstart 0 0 1\n";
        script s;
        s.intro().keys("E");       // START GAME
        s.at(1500).keys("E");      // the title
        s.at(1700).keys("E");      // the start: the worm runs along the row
        s.at(1800).keys("0x01");   // Esc leaves the game a hundred ticks later
        s.at(2400).keys("D*4 E");  // HIGH SCORES
        s.wait(100).event("text \"QUITTER\"", 20).keys("E").wait(40);
        s.event("shot fame.png").keys("E").wait(100);
        s.keys("D*6 E").wait(200).keys("E");  // QUIT, the farewell
        ASSERT_EQ(run(b, dir, s, 6000, "-file row.txt"), 0);
        std::string cfg = bytes(dir + "/tq.cfg");
        ASSERT_EQ(cfg.size(), b.v110 ? 421u : 425u);
        EXPECT_EQ(cfg.substr(0, 32), std::string("QUITTER") + std::string(25, '\0'));
        EXPECT_EQ(cfg.substr(32, 4), std::string("\x01\x00\x00\x00", 4)) << "level 1";
        uint32_t points = uint8_t(cfg[36]) | uint8_t(cfg[37]) << 8;
        EXPECT_GT(points, 5u);
        EXPECT_LT(points, 40u) << "the steps of about a hundred ticks";
        EXPECT_EQ(cfg.substr(40, 360), std::string(360, '\0')) << "nine empty records";
        hl_png_image fame = png(dir + "/fame.png");
        EXPECT_GT(count(fame, 72, 102, 130, 118, 163), 30) << "QUITTER on the first row";
    }
}

// Switched away and back, the program shows the picture as it was, not only its background:
// the menu's highlight, help line, corner box and version; during a pause the panel's
// numbers and the worm.
TEST_F(Session, ThePictureComesBackAfterTheProgramWasInTheBackground) {
    std::string dir = fresh_dir("away");
    std::ofstream(dir + "/row.txt")
        << "scene name ROW time 60 charges 9\nplane xy 0 0 0 60 1\nstart 0 0 1\n";
    script s;
    s.intro().event("shot menu_a.png").event("activate 0", 50).event("activate 1", 40);
    s.event("shot menu_b.png").keys("E");                           // START GAME
    s.at(1500).keys("E").at(1700).keys("E").at(1760).keys("0x19");  // title, start, pause
    s.at(1800).event("shot play_a.png").event("activate 0", 50).event("activate 1", 40);
    s.event("shot play_b.png").event("close");
    ASSERT_EQ(run(builds[0], dir, s, 3000, "-nosound -file row.txt"), 0);
    hl_png_image before = png(dir + "/menu_a.png"), after = png(dir + "/menu_b.png");
    EXPECT_EQ(count(after, 0, 0, 16, 16, 163), 256) << "the corner box";
    EXPECT_TRUE(before.pixels == after.pixels) << "the menu frame as it was";
    before = png(dir + "/play_a.png");
    after = png(dir + "/play_b.png");
    // The charge keeps turning during the pause; everything else stands still.
    int moved = 0;
    for (size_t i = 0; i < after.pixels.size(); i++) moved += before.pixels[i] != after.pixels[i];
    EXPECT_LT(moved, 100) << "pixels that changed";
    EXPECT_GT(count(after, 600, 10, 640, 130, 163), 100) << "the panel's numbers";
}

}  // namespace
