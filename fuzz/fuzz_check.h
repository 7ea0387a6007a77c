// The level checks on a scene that a fuzz target loaded, while the scene stays small. The
// checks lay a scene out and walk its cells, the full one also paints every plane over the
// screen: their cost grows with the scene, libFuzzer left alone grows scenes to the limits,
// and the built levels that seed the targets have 500 to 1,800 cells. A small scene takes
// every path a big one takes, so scenes are checked fully up to FUZZ_FULL_CELLS cells, as
// at start-up up to FUZZ_LOAD_CELLS, and not at all beyond.
#pragma once

#include <cstdint>

#include "render/check.h"
#include "world/world.h"

constexpr uint32_t FUZZ_FULL_CELLS = 256, FUZZ_LOAD_CELLS = 400;

inline void fuzz_check_scene(scene* s, int index) {
    uint32_t cells = 0;
    for (uint16_t i = 0; i < s->plane_count; i++)
        cells += uint32_t(s->planes[i].width) * s->planes[i].height;
    if (cells > FUZZ_LOAD_CELLS) return;
    check_report r;
    check_scene(s, index, cells <= FUZZ_FULL_CELLS ? CHECK_FULL : CHECK_LOAD, &r);
}
