// The windowed program: without a display it says why and fails at once (it never runs
// unseen on a driver that shows nothing), and on SDL's dummy video driver, asked for by name,
// a quit request (SIGTERM reaches SDL as one) ends it through the game's own shutdown.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

class SdlProgram : public ::testing::Test {
protected:
    temp_dir tmp{"tq_sdl"};
    fs::path dir = tmp.root;
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Starts tqworm in dir with the given video driver (null: none asked for) and X and
    // Wayland displays (null: unset); returns its process id.
    pid_t start(const char* driver, const char* x_display = nullptr,
                const char* wl_display = nullptr, const char* arg = nullptr) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            auto set = [](const char* name, const char* value) {
                if (value) {
                    setenv(name, value, 1);
                } else {
                    unsetenv(name);
                }
            };
            set("SDL_VIDEODRIVER", driver);
            set("DISPLAY", x_display);
            set("WAYLAND_DISPLAY", wl_display);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);  // each frame shown, as a BMP
            if (!freopen("err.txt", "w", stderr) || !freopen("out.txt", "w", stdout)) _exit(127);
            execl(TQ_BIN_DIR "/tqworm", "tqworm", arg, static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    // Waits for the process to end (a generous bound keeps a hang from stalling the
    // suite; it is not a speed check). Returns the exit code, or -1.
    int finish(pid_t pid, int seconds = 120) {
        int status = 0;
        for (int i = 0; i < seconds * 10; i++) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
};

TEST_F(SdlProgram, WithoutADisplayItSaysWhyAndFailsAtOnce) {
    const struct {
        const char *driver, *x_display, *wl_display, *reason;
    } cases[] = {
        {nullptr, nullptr, nullptr, "no X or Wayland display"},
        // Nothing listens there: SDL would fall back to its invisible offscreen driver.
        {nullptr, ":97", "tq-no-such-wayland", "no display answers"},
        {"x11", ":97", nullptr, nullptr},  // asked for: SDL's own reason
        {"no-such-driver", ":97", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver ? c.driver : "-") + " " +
                     (c.x_display ? c.x_display : "-"));
        pid_t pid = start(c.driver, c.x_display, c.wl_display);
        ASSERT_GT(pid, 0);
        // A bound far below "forever" (the old behaviour) and far above the few hundredths
        // of a second it takes; not a speed check.
        EXPECT_EQ(finish(pid, 20), 1);
        std::string err = read(dir / "err.txt");
        EXPECT_NE(err.find("tqworm: cannot open the window: "), std::string::npos) << err;
        if (c.reason) {
            EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        }
        EXPECT_FALSE(fs::exists(dir / "tq.cfg"));  // the game itself never started
    }
}

// The answers of a Linux program come before any window, and are a success.
TEST_F(SdlProgram, HelpAndVersionAnswerAndSucceed) {
    for (const char* arg : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(arg);
        pid_t pid = start("dummy", nullptr, nullptr, arg);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(finish(pid, 60), 0) << read(dir / "err.txt");
        std::string out = read(dir / "out.txt");
        if (std::string(arg) == "--version")
            EXPECT_EQ(out, "V1.11\n");
        else
            EXPECT_EQ(out.rfind("usage: tqworm ", 0), 0u) << out;
        EXPECT_EQ(read(dir / "err.txt"), "");
        EXPECT_FALSE(fs::exists(dir / "SDL_window1-00000000.bmp"));  // no window shown
    }
}

TEST_F(SdlProgram, QuitRequestEndsTheProgram) {
    pid_t pid = start("dummy");
    ASSERT_GT(pid, 0);
    // The first frame shown means SDL is up, and with it its quit-signal handling.
    fs::path first = dir / "SDL_window1-00000001.bmp";
    auto header_written = [&] {
        std::error_code ec;
        return fs::file_size(first, ec) >= 54 && !ec;
    };
    for (int i = 0; i < 1200 && !header_written(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(header_written());
    // The window opens on the light-grey console: a BMP of 640 x 480 pixels.
    std::string bmp = read(first);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(uint8_t(bmp[18]) | uint8_t(bmp[19]) << 8, 640);
    EXPECT_EQ(uint8_t(bmp[22]) | uint8_t(bmp[23]) << 8, 480);
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid), 0) << read(dir / "err.txt");
}

}  // namespace
