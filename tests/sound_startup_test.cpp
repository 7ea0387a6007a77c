// Sound in the whole program: the headless game run from the intro to the menu's quit with
// sound on, with -nosound and on a machine without an audio device; what the log says,
// what the device played and the block exponent that the first run writes to "tq.cfg".
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "archive/rhf.h"
#include "platform/headless/headless.h"
#include "support/files.h"
#include "support/program.h"
#include "support/rhf_writer.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct run_result {
    int code;
    std::string log, cfg;
    std::vector<uint8_t> wav;
};

// Enter at the given ticks (the intro's two keys, and any warning's), then QUIT from the
// main menu and a key for the farewell; runs in a fresh folder without "tq.cfg".
run_result run_to_quit(const std::string& runner_opts, const std::string& words,
                       std::initializer_list<uint32_t> enters) {
    std::string dir = ::testing::TempDir() + "tq_sound_run_" + std::to_string(getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream script(dir + "/s.txt");
    uint32_t t;
    for (uint32_t at : enters) script << at << " key 0x1C\n";
    t = 990;  // the main menu stands from about tick 700 on
    for (int i = 0; i < 6; i++) script << (t += 10) << " key 0x50\n";  // down to QUIT
    script << (t += 10) << " key 0x1C\n";
    script << (t += 200) << " key 0x1C\n";
    script.close();
    std::string cmd = "cd '" + dir + "' && " + tq_command("tqworm-headless") + " --script s.txt " +
                      "--max-ticks 5000 --log log.txt --wav out.wav " + runner_opts +
                      (words.empty() ? "" : " -- " + words) + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    run_result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir + "/log.txt"),
                 slurp(dir + "/tq.cfg"), read_all((dir + "/out.wav").c_str())};
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

const std::string no_device = "! ds_init failed - sound will be disabled\n";

TEST(SoundStartup, AFirstRunPlaysAndWritesTheBlockExponentThatPrepareChose) {
    run_result r = run_to_quit("", "", {300, 600});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.log.find(no_device), std::string::npos);
    EXPECT_EQ(r.log.find("TKM library failed"), std::string::npos);
    ASSERT_EQ(r.cfg.size(), 425u);
    EXPECT_EQ(r.cfg.substr(421), std::string("\x0A\x00\x00\x00", 4));
    // The device played from start-up to the end: 441 samples a tick, and once the refill
    // runs, mixed silence (127) where the fresh ring held 128.
    ASSERT_GT(r.wav.size(), 44u + 441 * 1000);
    const uint32_t n = r.wav[40] | r.wav[41] << 8 | r.wav[42] << 16 | uint32_t(r.wav[43]) << 24;
    EXPECT_EQ(n % 441, 0u);
    size_t mixed = 0;
    for (size_t i = 44; i < 44 + n; i++) mixed += r.wav[i] != 128;
    EXPECT_GT(mixed, 441u * 900);
    // After the intro's first key the theme plays: well away from silence for a while.
    size_t loud = 0;
    for (size_t i = 44 + 441 * 400; i < 44 + n; i++) loud += r.wav[i] < 119 || r.wav[i] > 135;
    EXPECT_GT(loud, 44100u) << "a second or more of music";
}

TEST(SoundStartup, WithoutSoundTheGamePlaysOnSilently) {
    const struct {
        const char* what;
        std::string opts, words, notice;
        std::initializer_list<uint32_t> enters;
    } cases[] = {
        {"-nosound", "", "-nosound", "* sound is disabled\n", {300, 600}},
        // The warning waits for a key first.
        {"no audio device", "--no-audio", "", no_device, {100, 300, 600}},
    };
    for (const auto& c : cases) {
        run_result r = run_to_quit(c.opts, c.words, c.enters);
        EXPECT_EQ(r.code, 0) << c.what;
        EXPECT_NE(r.log.find(c.notice), std::string::npos) << c.what << ": " << r.log;
        EXPECT_EQ(r.cfg.size(), 425u) << c.what << ": the quit path ran";
        EXPECT_EQ(r.cfg.substr(421), std::string("\x0A\x00\x00\x00", 4)) << c.what;
        EXPECT_EQ(r.wav.size(), 44u) << c.what << ": nothing was played";
    }
}

// The wave-out volume as the program sets it: the game run in a child process, closed at
// the intro; the child writes the values it set when it ends.
// With entries, the folder holds its own "tq.rhf" made of them; the child's start-up log
// goes to log.
std::vector<uint32_t> wave_volume_sets(const std::string& words, bool device,
                                       const std::vector<rhf_fixture_entry>* entries = nullptr,
                                       std::string* log = nullptr) {
    std::string dir = ::testing::TempDir() + "tq_sound_wave_" + std::to_string(getpid());
    std::string out = dir + "/sets.txt";
    EXPECT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    if (entries) {
        EXPECT_TRUE(rhf_write_file(dir + "/tq.rhf", *entries));
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        hl_reset();
        hl_set_log_path("log.txt");
        hl_set_sound_device(device ? 1 : 0);
        hl_set_max_ticks(50);  // a close request at the intro: app_shutdown
        std::atexit([] {
            std::FILE* f = std::fopen("sets.txt", "w");
            for (uint32_t v : hl_wave_volume_sets()) std::fprintf(f, "%u\n", v);
            std::fclose(f);
        });
        WinMain(nullptr, nullptr, words.c_str(), 1);
        _exit(126);  // not reached: the program ends in app_shutdown
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<uint32_t> sets;
    std::ifstream in(out);
    for (uint32_t v; in >> v;) sets.push_back(v);
    if (log) *log = slurp(dir + "/log.txt");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return sets;
}

TEST(SoundStartup, TheWaveVolumeIsSetAndRestoredOnlyWhenSoundStarted) {
    // Master volume 8 by default: 8 x 4096 on both halves; the volume found (0xFFFFFFFF,
    // the device's own) goes back at shutdown.
    EXPECT_EQ(wave_volume_sets("", true), (std::vector<uint32_t>{8u * 4096 * 65537, 0xFFFFFFFFu}));
    EXPECT_EQ(wave_volume_sets("-nosound", true), std::vector<uint32_t>{});
    EXPECT_EQ(wave_volume_sets("", false), std::vector<uint32_t>{});  // no device: the warning's

    // The game's archive without the instrument library: sound is shut down again, and the
    // volume is left alone at start-up and at shutdown, also when the window is closed at
    // the warning (before sound is shut down).
    std::string archive = std::string(TQ_BIN_DIR) + "/tq.rhf";
    ASSERT_NE(rhf_open(archive.c_str()), 0u);
    ASSERT_EQ(rhf_load(), 0u);
    rhf_close();
    std::vector<rhf_fixture_entry> entries;
    for (uint16_t i = 0; i < rhf_count; i++) {
        std::string name(rhf_dir[i].name, strnlen(rhf_dir[i].name, 32));
        const uint8_t* p = rhf_data + rhf_dir[i].offset;
        if (name != "TQ_NOISE.TKM") entries.push_back({name, {p, p + rhf_dir[i].size}});
    }
    std::string log;
    EXPECT_EQ(wave_volume_sets("", true, &entries, &log), std::vector<uint32_t>{}) << log;
    EXPECT_NE(log.find("! TKM library failed to load, sound will be shut down.\n"),
              std::string::npos)
        << log;
}

}  // namespace
