// Game rules hot paths on the headless display: one worm step with its panel update, and one
// idle pass of the play loop (keys, clock, animation, no step due), against the drawing of
// one surface tile for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "game/game.h"
#include "game/panel.h"
#include "game/worm.h"
#include "harness/harness.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/build.h"
#include "render/draw.h"
#include "shell/keyboard.h"
#include "shell/timer.h"
#include "video/bind.h"
#include "video/text.h"
#include "video/video.h"
#include "world/statements.h"
#include "world/world.h"

namespace {

// A 30-cell corridor closed into a ring by a teleport at its far end: the worm goes round
// for ever. A 3 x 3 plane beside it takes the charge.
bool game_setup() {
    static bool ready = false;
    if (ready) return true;
    std::string archive = std::string(plat_exe_dir()) + "tq.rhf";
    if (!harness_archive(archive.c_str()) || !harness_display(0)) return false;
    harness_session();
    lv_begin();
    lv_scene();
    lv_name("RING");
    lv_charges(3);
    lv_growth(0);
    lv_plane(ORIENT_XY, 0, 0, 0, 30, 1);
    lv_start(1, 0, 1);
    lv_teleport('b', 0, 0, 'x', 0);
    lv_teleport('a', 29, 0, 'b', 1);
    lv_plane(ORIENT_XZ, 4, 0, 4, 3, 3);
    cur_scene = &scene_table[0];
    draw_panel_hook = panel_frame;
    span_build(cur_scene);
    draw_scene(1);
    std::memcpy(v_target, v_back, v_size);
    head = worm_pos{&cur_scene->planes[0], 1, 0, 1};
    worm_dir = 1;
    tail = head;
    worm_length = 2;
    worm_head_step();
    worm_charge_relocate(1);
    panel_update(PANEL_ALL);
    ready = true;
    return true;
}

void BM_WormStep(benchmark::State& state) {
    if (!game_setup()) {
        state.SkipWithError("no archive next to the benchmark");
        return;
    }
    for (auto _ : state) {
        worm_head_step();
        worm_tail_step();
        score++;
        panel_update(PANEL_SCORE);
    }
}
BENCHMARK(BM_WormStep);

// One pass with nothing due: the poll (one virtual tick of the headless clock), the second
// and step checks and the animation pass.
void BM_IdlePass(benchmark::State& state) {
    if (!game_setup()) {
        state.SkipWithError("no archive next to the benchmark");
        return;
    }
    last_scan = 0;
    for (auto _ : state) {
        next_step_at = next_second_at = UINT32_MAX;
        benchmark::DoNotOptimize(play_pass());
    }
}
BENCHMARK(BM_IdlePass);

// For scale: one surface tile drawn on the screen, the smallest piece of a step's drawing.
void BM_TileDraw(benchmark::State& state) {
    if (!game_setup()) {
        state.SkipWithError("no archive next to the benchmark");
        return;
    }
    for (auto _ : state) draw_tile(&cur_scene->planes[0], 5, 0);
}
BENCHMARK(BM_TileDraw);

}  // namespace

BENCHMARK_MAIN();
