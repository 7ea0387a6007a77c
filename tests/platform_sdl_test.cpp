// The windowed program on SDL's dummy video driver: a window that cannot be opened is
// reported and ends the program, and a quit request (SIGTERM reaches SDL as one) ends
// it through the game's own shutdown.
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

namespace fs = std::filesystem;

namespace {

class SdlProgram : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tq_sdl_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Starts tqworm in dir with the given video driver; returns its process id.
    pid_t start(const char* driver) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("SDL_VIDEODRIVER", driver, 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);  // each frame shown, as a BMP
            if (!freopen("err.txt", "w", stderr) || !freopen("out.txt", "w", stdout)) _exit(127);
            execl(TQ_BIN_DIR "/tqworm", "tqworm", static_cast<char*>(nullptr));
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

TEST_F(SdlProgram, AWindowThatCannotOpenIsReported) {
    pid_t pid = start("no-such-driver");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(finish(pid), 0);
    EXPECT_NE(read(dir / "err.txt").find("tqworm: cannot open the window: "), std::string::npos)
        << read(dir / "err.txt");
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
