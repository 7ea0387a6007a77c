// A game played in the real window on SDL's dummy drivers, with its real timer thread, and
// driven by key events pushed at irregular moments (keys within the tick of a step, during
// a pause, speed changes, shift, Esc), is played back by the headless program from its
// record: the same outcome, score and steps, and the same frames at chosen game ticks.
// The same source is built against both builds' cores.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/intro.h"
#include "archive/rhf.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/build.h"
#include "render/check.h"
#include "shell/cmdline.h"
#include "shell/keyboard.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "support/sdl_game.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/world.h"

#ifdef TQ_V110
#define TQ_HEADLESS "tqworm110-headless"
#define TQ_SUITE SdlReplayV110
#else
#define TQ_HEADLESS "tqworm-headless"
#define TQ_SUITE SdlReplay
#endif

namespace {

void push_key(bool down, SDL_Scancode sc) {
    sdl_push_key(down, sc);
}

void press(SDL_Scancode sc) {
    sdl_press(sc);
}

void start_up() {
    sdl_game_start_up();
}

struct frame {
    uint32_t tick;
    std::vector<uint8_t> pixels;  // 640 x 480
};

// Shots taken so far, read by the key thread: on a slow machine the game clock may not have
// reached the last shot when the scripted keys are done.
std::atomic<size_t> shots_taken{0};

void capture(uint32_t tick, void* user) {
    auto* frames = static_cast<std::vector<frame>*>(user);
    frame f{tick, std::vector<uint8_t>(640 * 480)};
    for (int y = 0; y < 480; y++) std::memcpy(&f.pixels[y * 640], v_target + y * v_pitch, 640);
    frames->push_back(std::move(f));
    shots_taken.fetch_add(1);
}

// The palette indices of an 8-bit indexed PNG as the headless program writes them.
bool read_indices(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
            png_get_bit_depth(png, info) == 8 && png_get_image_width(png, info) == 640 &&
            png_get_image_height(png, info) == 480) {
            out.assign(640 * 480, 0);
            std::vector<png_bytep> rows(480);
            for (int y = 0; y < 480; y++) rows[y] = &out[size_t(y) * 640];
            png_read_image(png, rows.data());
            ok = true;
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(f);
    return ok;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Plays one game on the levels loaded from script ("" for the built-in ones), records it
// and plays the record back with the headless program.
void play_and_verify(const std::string& script) {
    start_up();
    if (testing::Test::HasFatalFailure()) return;
    scene_table_clear();
    std::snprintf(ext_file, sizeof ext_file, "%s", script.c_str());
    ext_file_set = script.empty() ? 0 : 1;
    app_levels_startup();

    std::vector<frame> frames;
    const uint32_t shot_ticks[] = {180, 260, 340, 420, 500};
    rp_clear_shots();
    shots_taken.store(0);
    for (uint32_t t : shot_ticks) rp_add_shot(t, capture, &frames);

    std::atomic<bool> over{false};
    uint32_t arrows_sent = 0;  // arrow presses of the scripted play, read after the join
    std::thread keys([&] {
        std::mt19937 gen(20);
        std::uniform_int_distribution<int> pause_ms(1, 45);
        auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        // The script is paced by the game: the next key goes once the game has taken the
        // last one from SDL's queue. Paced by the wall clock alone, a game slowed down (a
        // loaded machine, the sanitizers) would find the keys of whole seconds waiting at a
        // flush (the start of an attempt, after a death) or in a single poll.
        auto taken = [&] {
            auto since = std::chrono::steady_clock::now();
            while (!over.load() && sdl_keys_pending() &&
                   std::chrono::steady_clock::now() - since < std::chrono::seconds(10))
                sleep(1);
        };
        // The title, then the start of the attempt.
        for (int i = 0; i < 4; i++) {
            sleep(260);
            press(SDL_SCANCODE_RETURN);
            taken();
        }
        const SDL_Scancode arrows[] = {SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN,
                                       SDL_SCANCODE_LEFT};
        // About four seconds of play on a machine that keeps up, however long it takes here.
        for (int n = 0; n < 160 && !over.load(); n++) {
            if (n == 30) {
                press(SDL_SCANCODE_A);  // faster
                taken();
            } else if (n == 55) {
                press(SDL_SCANCODE_P);  // a pause, ended by the arrow below
                taken();
                sleep(350);
            } else if (n == 85) {
                push_key(true, SDL_SCANCODE_LSHIFT);  // the boost
                taken();
            } else if (n == 110) {
                push_key(false, SDL_SCANCODE_LSHIFT);
                press(SDL_SCANCODE_Z);  // slower
                taken();
            }
            press(arrows[gen() % 4]);
            arrows_sent++;
            // Now and then two at once, for one poll to take.
            if (n % 16 == 15) {
                press(arrows[gen() % 4]);
                arrows_sent++;
            }
            taken();
            sleep(pause_ms(gen));
        }
        // Arrows until the game clock has passed the last shot (a loaded machine runs the
        // timer late; a title or a death may be waiting for a key), at most a minute more.
        auto more = std::chrono::steady_clock::now();
        while (!over.load() && shots_taken.load() < std::size(shot_ticks) &&
               std::chrono::steady_clock::now() - more < std::chrono::seconds(60)) {
            press(arrows[gen() % 4]);
            sleep(100);
        }
        // Esc until the game has gone.
        while (!over.load()) {
            press(SDL_SCANCODE_ESCAPE);
            sleep(300);
        }
    });
    game_new();
    play_game();
    over.store(true);
    keys.join();
    rp_clear_shots();

    ASSERT_EQ(game_end, RP_END_LEFT);
    ASSERT_TRUE(rp_last_ready);
    ASSERT_EQ(frames.size(), std::size(shot_ticks)) << "the game was shorter than its shots";
    // The backend hands keys over at the tick, before that tick's step: with a step every
    // 5 to 8 ticks, many of these polls are a step's. The arrows reach the game in its polls,
    // one press or two at a time: only a few wait at a flush (each start of an attempt) or
    // end a wait for a key.
    uint32_t key_polls = 0, poll_keys = 0;
    for (size_t pos = 0; pos < rp_last.events.size();) {
        rp_unit u;
        ASSERT_TRUE(rp_read_unit(rp_last.events, &pos, &u));
        if (u.kind == RP_UNIT_POLL && u.keys) {
            key_polls++;
            poll_keys += u.keys;
        }
    }
    EXPECT_GT(key_polls, 40u);
    EXPECT_GT(poll_keys, arrows_sent / 2) << "of " << arrows_sent << " arrows";

    std::string dir = testing::TempDir() + "tq_sdl_replay_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    std::vector<uint8_t> bytes = rp_bytes(rp_last);
    std::ofstream(dir + "/game.tqr", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string cmd =
        "cd '" + dir + "' && '" TQ_BIN_DIR "/" TQ_HEADLESS "' --replay game.tqr --verify";
    for (uint32_t t : shot_ticks)
        cmd += " --replay-shot " + std::to_string(t) + " s" + std::to_string(t) + ".png";
    if (!script.empty()) cmd += " -- -file '" + script + "'";
    cmd += " >out.txt 2>err.txt";
    int status = std::system(cmd.c_str());
    std::string out = read_file(dir + "/out.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << out << read_file(dir + "/err.txt");
    EXPECT_NE(out.find("score: " + std::to_string(game_end_score) + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("steps: " + std::to_string(steps_played) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ended: left with Esc, as recorded"), std::string::npos) << out;
    for (const frame& f : frames) {
        std::vector<uint8_t> shot;
        ASSERT_TRUE(read_indices(dir + "/s" + std::to_string(f.tick) + ".png", shot)) << f.tick;
        size_t differ = 0;
        for (size_t i = 0; i < f.pixels.size(); i++) differ += shot[i] != f.pixels[i];
        EXPECT_EQ(differ, 0u) << "frame at game tick " << f.tick;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(TQ_SUITE, GameOfTheBuiltInLevelsPlaysBackHeadless) {
    play_and_verify("");
}

TEST(TQ_SUITE, GameOfALevelScriptPlaysBackHeadless) {
    play_and_verify(TQ_SOURCE_DIR "/tests/fixtures/game/cube.txt");
}

}  // namespace
