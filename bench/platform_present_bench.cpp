// Presentation cost of one 640 x 480 frame: our palette look-up conversion into an
// ARGB8888 buffer against SDL's own blit from an INDEX8 surface to an ARGB8888 surface.
// The ratio of the two times is the figure to report. Beside them the window's own image
// as the SDL backend draws it without a graphics card: the whole frame scaled into a
// screen (sharp to its 4:3 box, or by whole numbers), and the part of it that a typical
// frame of play changes (arg: the screen's height, 768 or 1080).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/common/plat_convert.h"
#include "platform/sdl/sdl_scale.h"

namespace {

constexpr int W = 640, H = 480;

std::vector<uint8_t> test_frame(int pitch) {
    std::vector<uint8_t> f(size_t(pitch) * H);
    uint32_t s = 12345;
    for (auto& b : f) {
        s = s * 1103515245u + 12345u;
        b = uint8_t(s >> 16);
    }
    return f;
}

void test_palette(uint8_t entries[1024]) {
    for (int i = 0; i < 256; i++) {
        entries[4 * i] = uint8_t(i);
        entries[4 * i + 1] = uint8_t(i * 3);
        entries[4 * i + 2] = uint8_t(255 - i);
        entries[4 * i + 3] = 0;
    }
}

void BM_convert_lookup(benchmark::State& state) {
    std::vector<uint8_t> frame = test_frame(W);
    uint8_t entries[1024];
    test_palette(entries);
    std::vector<uint32_t> out(size_t(W) * H);
    for (auto _ : state) {
        uint32_t argb[256];
        plat_palette_argb(entries, argb);  // done at every presentation, so measured too
        plat_convert_frame(frame.data(), W, argb, reinterpret_cast<uint8_t*>(out.data()), W * 4, W,
                           H);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK(BM_convert_lookup);

void BM_convert_sdl_blit(benchmark::State& state) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, W, H, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!src || !dst) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<uint8_t> frame = test_frame(W);
    for (int y = 0; y < H; y++)
        SDL_memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, frame.data() + y * W, W);
    uint8_t entries[1024];
    test_palette(entries);
    SDL_Color colors[256];
    for (auto _ : state) {
        // A palette change must show at the next presentation: set it every frame.
        for (int i = 0; i < 256; i++)
            colors[i] = SDL_Color{entries[4 * i], entries[4 * i + 1], entries[4 * i + 2], 255};
        SDL_SetPaletteColors(src->format->palette, colors, 0, 256);
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        benchmark::DoNotOptimize(dst->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_convert_sdl_blit);

// The frame drawn into a screen of the given height and 16:9 width by the backend's scaler:
// all of it, or a 48 x 24 picture rectangle (what the worm's step and the panel's clock change).
void scale_bench(benchmark::State& state, int mode, bool whole) {
    int out_h = int(state.range(0)), out_w = out_h * 16 / 9;
    sdl_scaler s;
    s.box = sdl_scale_box(mode, out_w, out_h, W, H);
    sdl_scaler_make(s, W, H);
    std::vector<uint8_t> frame = test_frame(W);
    uint8_t entries[1024];
    test_palette(entries);
    uint32_t argb[256];
    plat_palette_argb(entries, argb);
    std::vector<uint32_t> out(size_t(out_w) * out_h);
    int ox0 = 0, ox1 = s.box.w, oy0 = 0, oy1 = s.box.h;
    if (!whole) {
        sdl_scale_span(s.x, 300, 348, &ox0, &ox1);
        sdl_scale_span(s.y, 200, 224, &oy0, &oy1);
    }
    for (auto _ : state) {
        uint8_t* dst = reinterpret_cast<uint8_t*>(out.data()) +
                       (size_t(s.box.y + oy0) * out_w + size_t(s.box.x + ox0)) * 4;
        sdl_scale_rect(sdl_indexed_rows{frame.data(), argb}, s, dst, out_w * 4, ox0, ox1, oy0, oy1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (ox1 - ox0) * (oy1 - oy0) * 4);
}

void BM_scale_sharp_whole(benchmark::State& state) {
    scale_bench(state, PLAT_SCALE_SHARP, true);
}
BENCHMARK(BM_scale_sharp_whole)->Arg(768)->Arg(1080);

void BM_scale_integer_whole(benchmark::State& state) {
    scale_bench(state, PLAT_SCALE_INTEGER, true);
}
BENCHMARK(BM_scale_integer_whole)->Arg(768)->Arg(1080);

void BM_scale_sharp_changed(benchmark::State& state) {
    scale_bench(state, PLAT_SCALE_SHARP, false);
}
BENCHMARK(BM_scale_sharp_changed)->Arg(768)->Arg(1080);

}  // namespace

BENCHMARK_MAIN();
