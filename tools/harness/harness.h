// The in-process session of the game on the headless backend, started one way by the game
// tests, tqpilot, the benchmarks and the fuzz targets: the built archive loaded and its
// images bound, the display open with its buffers, the palette and the big font, the timer
// at the game's period, and the start state of game_session_reset. Header-only, so that
// each build of the core (tqcore, tqcore110) compiles it with its own switches.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "game/session.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/build.h"
#include "shell/timer.h"
#include "video/bind.h"
#include "video/text.h"
#include "video/video.h"
#include "world/world.h"

// The buffers the session draws with (v_back, v_save, v_target of a canvas) and its
// palette (v_palette): they live as long as the process.
inline std::vector<uint8_t> harness_back, harness_save, harness_target;
inline uint8_t harness_palette[768];

// Loads the archive and binds every named image, effect and the big font to it, and makes
// the tables of scenes and spans. Done once per process: a second call only answers. On
// failure, why says what was missing.
inline bool harness_archive(const char* path, std::string* why = nullptr) {
    static int state = 0;  // 0: not tried, 1: loaded, 2: failed
    if (state) return state == 1;
    auto fail = [&](const char* what) {
        if (why) *why = std::string(path) + ": " + what;
        state = 2;
        return false;
    };
    if (!rhf_open(path) || rhf_load() != 0) return fail("not a readable archive");
    rhf_close();
    if (obj_patch() != 1 || !rhf_find("TQ_PAL.COL")) return fail("lacks what the game needs");
    if (!scene_table_alloc() || !span_table_alloc()) return fail("no memory for the tables");
    state = 1;
    return true;
}

// Opens the headless display afresh (the backend reset) with the session's back and save
// screens, the archive's palette and its big font. After max_ticks virtual ticks the
// backend sends its close request, so that a game that never returns ends (0: never, for
// a benchmark's millions of passes).
inline bool harness_display(uint32_t max_ticks = 2000000) {
    v_done();
    hl_reset();
    hl_set_max_ticks(max_ticks);
    if (!plat_window_open("TQ", 640, 480) || !v_init(nullptr)) return false;
    harness_back.assign(v_size, 0);
    harness_save.assign(v_size, 0);
    v_back = harness_back.data();
    v_save = harness_save.data();
    const uint8_t* pal = rhf_find("TQ_PAL.COL");
    if (!pal) return false;
    std::memcpy(harness_palette, pal, sizeof harness_palette);
    v_palette = harness_palette;
    font_big = rhf_find("TQ_FONT.DAT");
    return true;
}

// A session begins: the timer at the game's 10 ms period, no levels, the start state.
inline void harness_session() {
    timer_start_game();
    scene_table_clear();
    game_session_reset();
}

// An off-screen canvas without a display: the background (v_back) and the target
// (v_target) of pitch x height bytes, cleared; with one_buffer the target is the background
// itself.
inline void harness_canvas(int pitch, int height, bool one_buffer = false) {
    v_pitch = pitch;
    v_size = uint32_t(pitch) * uint32_t(height);
    harness_back.assign(v_size, 0);
    v_back = harness_back.data();
    if (one_buffer) {
        v_target = v_back;
    } else {
        harness_target.assign(v_size, 0);
        v_target = harness_target.data();
    }
}
