// The level checks on the scenes that a fuzz target loaded. The checks lay a scene out and
// walk its cells, the full one also paints every plane over the screen: their cost grows
// with the scene, and libFuzzer left alone grows scenes to the limits. The built-in levels
// that seed the targets have 500 to 1,800 cells, so any scene up to FUZZ_MAX_CELLS is
// checked: fully while the input's fully checked cells stay within FUZZ_FULL_BUDGET, then as
// at start-up within FUZZ_LOAD_BUDGET (a level table of 30 such scenes would otherwise take
// a tenth of a second a run). The scenes take turns in coming first (by the input's cells),
// so over many inputs each scene of a table is checked fully, not only the first.
#pragma once

#include <cstdint>

#include "render/check.h"
#include "world/world.h"

constexpr uint32_t FUZZ_MAX_CELLS = 2048, FUZZ_FULL_BUDGET = 2048, FUZZ_LOAD_BUDGET = 4096;

inline uint32_t fuzz_scene_cells(const scene* s) {
    uint32_t cells = 0;
    for (uint16_t i = 0; i < s->plane_count; i++)
        cells += uint32_t(s->planes[i].width) * s->planes[i].height;
    return cells;
}

inline void fuzz_check_scenes() {
    if (scene_count == 0) return;
    uint32_t total = 0;
    for (uint16_t i = 0; i < scene_count; i++) total += fuzz_scene_cells(&scene_table[i]);
    uint16_t first = uint16_t(total % scene_count);
    uint32_t full = 0, load = 0;
    for (uint16_t k = 0; k < scene_count; k++) {
        uint16_t i = uint16_t((first + k) % scene_count);
        uint32_t cells = fuzz_scene_cells(&scene_table[i]);
        if (cells > FUZZ_MAX_CELLS) continue;
        int how;
        if (full + cells <= FUZZ_FULL_BUDGET) {
            how = CHECK_FULL;
            full += cells;
        } else if (load + cells <= FUZZ_LOAD_BUDGET) {
            how = CHECK_LOAD;
            load += cells;
        } else {
            continue;
        }
        check_report r;
        check_scene(&scene_table[i], i, how, &r);
    }
}
