// Presentation cost of one 640 x 480 frame: our palette look-up conversion into an
// ARGB8888 buffer against SDL's own blit from an INDEX8 surface to an ARGB8888 surface.
// The ratio of the two times is the figure to report.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/common/plat_convert.h"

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

}  // namespace

BENCHMARK_MAIN();
