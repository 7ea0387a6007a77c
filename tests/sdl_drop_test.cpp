// Files dropped on the real window (SDL's dummy drivers, SDL_DROPFILE events pushed as a file
// manager's would come): the menu leaves for them, a game record is watched to its recorded
// end and a level script's levels are played; what cannot be opened is refused and the
// built-in levels stay.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/intro.h"
#include "archive/rhf.h"
#include "frontend/menu.h"
#include "frontend/pages.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/build.h"
#include "shell/cmdline.h"
#include "shell/keyboard.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "support/program.h"
#include "support/sdl_game.h"
#include "video/bind.h"
#include "world/world.h"

namespace {

void start_up() {
    sdl_game_start_up();
    if (testing::Test::HasFatalFailure()) return;
    scene_table_clear();
    ext_file_set = 0;
    app_levels_startup();
}

void drop(const std::string& path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(path.c_str());
    SDL_PushEvent(&e);
}

// The main menu until it leaves: for the drop pushed before.
void menu_until_drop() {
    cur_menu = main_page;
    menu_run();
    EXPECT_EQ(cur_menu, nullptr);
    EXPECT_EQ(win_drops, 1);
}

struct SdlDrop : testing::Test {
    std::string dir;
    void SetUp() override {
        start_up();
        dir = testing::TempDir() + "tq_sdl_drop_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST_F(SdlDrop, ADroppedRecordIsWatchedToItsEnd) {
    if (HasFatalFailure()) return;
#ifdef _WIN32
    GTEST_SKIP() << "the record is made by the headless program through a POSIX shell";
#endif
    // A short game made by the headless program: the level, its start, a turn, Esc.
    std::ofstream(dir + "/keys.txt") << "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n"
                                        "1100 key 0x1C\n1150 key 0x1C\n1190 key 0x50\n"
                                        "1250 key 0x01\n";
    ASSERT_EQ(std::system(("cd '" + dir + "' && cp '" TQ_BIN_DIR "/tq.rhf' . && " +
                           tq_command("tqworm-headless") +
                           " --script keys.txt --max-ticks 1400 >/dev/null")
                              .c_str()),
              0);
    ASSERT_TRUE(std::filesystem::exists(dir + "/last.tqr"));
    rp_record want;
    std::string why;
    ASSERT_TRUE(rp_load((dir + "/last.tqr").c_str(), want, why)) << why;

    drop(dir + "/last.tqr");
    menu_until_drop();
    app_open_drops();
    EXPECT_EQ(win_drops, 0);
    EXPECT_EQ(rp_replay_diverged, 0);
    EXPECT_EQ(game_end, want.tail.end);
    EXPECT_EQ(game_end_score, want.tail.score);
    EXPECT_EQ(steps_played, want.tail.steps);
}

TEST_F(SdlDrop, ADroppedLevelScriptIsPlayedAndABadOneLeavesTheLevelsAsTheyWere) {
    if (HasFatalFailure()) return;
    uint16_t built_in = scene_count;
    std::ofstream(dir + "/bad.txt") << "scene name \"X\"\nplane xy 0 0 0 8 8\nbanana\n";
    drop(dir + "/bad.txt");
    menu_until_drop();
    {
        // The refusal's screen stays five seconds or until a key: Enter, pressed whenever the
        // last press has been taken, ends it; what is left of the presses goes after it.
        std::atomic<bool> refused{false};
        std::thread keys([&] {
            while (!refused.load()) {
                if (!sdl_keys_pending()) sdl_press(SDL_SCANCODE_RETURN);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        app_open_drops();
        refused.store(true);
        keys.join();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
        key_flush();
    }
    EXPECT_EQ(scene_count, built_in);
    EXPECT_EQ(rp_levels_kind, RP_LEVELS_ARCHIVE);

    std::atomic<bool> over{false};
    std::thread keys([&] {
        // The title, the start, then Esc until the game has gone.
        for (int i = 0; i < 2; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sdl_press(SDL_SCANCODE_RETURN);
        }
        while (!over.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sdl_press(SDL_SCANCODE_ESCAPE);
        }
    });
    drop(TQ_SOURCE_DIR "/tests/fixtures/game/cube.txt");
    menu_until_drop();
    app_open_drops();
    over.store(true);
    keys.join();
    EXPECT_EQ(scene_count, 2) << "the script's one level and the demonstration";
    ASSERT_TRUE(rp_last_ready);
    EXPECT_EQ(rp_last.head.levels_kind, RP_LEVELS_SCRIPT);
    EXPECT_STREQ(rp_last.head.levels_name, "cube.txt");
    EXPECT_EQ(rp_last.tail.end, RP_END_LEFT);
}

}  // namespace
