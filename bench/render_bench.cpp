// Scene building and background drawing: building the largest scene (128 planes, every
// edge shared) and drawing a scene that fills the screen, each beside its nearest peer
// (clearing the same link array; copying one whole screen).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "harness/harness.h"
#include "render/build.h"
#include "render/draw.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/world.h"

namespace {

// Tile-shaped run-length images: a 16 x 8 rhombus for tops, an 8 x 12 block for sides.
std::vector<uint8_t> top_tile, side_tile;

// Each row is a transparent skip, a run of one colour and a 0, 0 end mark. The run's length is
// stored negated in a byte: the second row has w = 6, so skip = (16 - 6) / 2 = 5 and the count
// byte is 256 - 6 = 250.
void make_tiles() {
    top_tile = {16, 0, 8, 0};
    const int widths[8] = {2, 6, 10, 14, 14, 10, 6, 2};
    for (int w : widths) {
        int skip = (16 - w) / 2;
        top_tile.insert(top_tile.end(), {0, uint8_t(skip), uint8_t(256 - w), 140, 0, 0});
    }
    side_tile = {8, 0, 12, 0};
    for (int r = 0; r < 12; r++) side_tile.insert(side_tile.end(), {uint8_t(256 - 8), 120, 0, 0});
}

// Every benchmark calls this, but only the first call does the work, so the tables and the canvas
// are shared by all of them.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    scene_table_alloc();
    span_table_alloc();
    make_tiles();
    // These are raw pointers into the two vectors, which must not grow or be refilled afterwards.
    tile_img[0] = tile_img[1] = side_tile.data();
    tile_img[2] = top_tile.data();
    harness_canvas(SCREEN_W, SCREEN_H, true);
}

// Clearing the table first keeps planes of an earlier benchmark out of this scene.
scene* grid_scene() {
    scene_table_clear();
    cur_scene = scene_new(0, 0);
    // The origins step by 4, the planes' own size, so neighbours touch without overlapping; the
    // largest, 60 and 28, fit in uint8_t.
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 16; i++)
            *plane_new() = plane{ORIENT_XY, uint8_t(4 * i), uint8_t(4 * j), 0, 4, 4, 0, 0};
    return cur_scene;
}

void BM_SceneBuild128Planes(benchmark::State& st) {
    setup();
    scene* s = grid_scene();
    for (auto _ : st) {
        span_build(s);
        benchmark::DoNotOptimize(edge_links);
    }
    st.counters["spans"] = span_count;
}
BENCHMARK(BM_SceneBuild128Planes);

void BM_ClearLinksPeer(benchmark::State& st) {
    setup();
    // Built once outside the timing, so that link_count covers the 128-plane scene.
    span_build(grid_scene());
    for (auto _ : st) {
        std::fill(edge_links, edge_links + link_count, LINK_OPEN);
        benchmark::DoNotOptimize(edge_links);
    }
}
BENCHMARK(BM_ClearLinksPeer);

// A floor and two walls: 40 x 40 + 2 x 40 x 20 = 3200 cells by area.
scene* screen_scene() {
    scene_table_clear();
    cur_scene = scene_new(0, 0);
    *plane_new() = plane{ORIENT_XZ, 0, 0, 0, 40, 40, 0, 0};
    *plane_new() = plane{ORIENT_XY, 0, 0, 0, 40, 20, 0, 0};
    *plane_new() = plane{ORIENT_YZ, 40, 0, 0, 40, 20, 0, 0};
    return cur_scene;
}

void BM_SceneDrawFullScreen(benchmark::State& st) {
    setup();
    // The spans are built before the loop, so only the drawing is timed.
    span_build(screen_scene());
    for (auto _ : st) {
        draw_scene(0);
        benchmark::DoNotOptimize(v_back);
    }
    st.counters["cells"] = double(cell_count);
}
BENCHMARK(BM_SceneDrawFullScreen);

void BM_CopyScreenPeer(benchmark::State& st) {
    setup();
    std::vector<uint8_t> screen(v_size);
    for (auto _ : st) {
        std::memcpy(screen.data(), v_back, v_size);
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(BM_CopyScreenPeer);

}  // namespace

BENCHMARK_MAIN();
