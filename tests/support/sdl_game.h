// The SDL tests' game in the real window on SDL's dummy drivers: the program's start-up as
// far as a game needs it, once per process, and key presses pushed as SDL events.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/intro.h"
#include "archive/rhf.h"
#include "platform/platform.h"
#include "render/build.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "video/bind.h"
#include "world/world.h"

inline void sdl_game_start_up() {
    static bool done = false;
    if (done) return;
    done = true;
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);  // mingw has no setenv
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(plat_window_open("TQ", 640, 480), 1);
    ASSERT_NE(rhf_open(TQ_BIN_DIR "/tq.rhf"), 0u);
    ASSERT_EQ(rhf_load(), 0u);
    rhf_close();
    ASSERT_EQ(obj_patch(), 1);
    settings_read_stream(nullptr);
    ASSERT_TRUE(scene_table_alloc());
    ASSERT_TRUE(span_table_alloc());
    sound_off.store(1);
    timer_start_game();
    ASSERT_TRUE(timer_running);
    app_display_startup();
}

inline void sdl_push_key(bool down, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
}

inline void sdl_press(SDL_Scancode sc) {
    sdl_push_key(true, sc);
    sdl_push_key(false, sc);
}

// 1 while key events pushed are still in SDL's queue, not yet taken by the game (any thread).
inline bool sdl_keys_pending() {
    SDL_Event e[4];
    return SDL_PeepEvents(e, 4, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP) > 0;
}
