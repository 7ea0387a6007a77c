// Drawing hot paths: run-length images (pixels per second) and block copies, v_blit
// beside plain memcpy of the same rows, on a screen with a wide row pitch.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "video/video.h"

namespace {

// Wider than the 640-pixel images drawn here, so rows are not contiguous and each needs its own
// step.
constexpr int32_t PITCH = 704;

// Constructing one points the video globals at its own target, so it must outlive every draw call
// made with it. The source bytes are all 7, the target starts at zero.
struct bench_screen {
    std::vector<uint8_t> target, source;
    bench_screen() : target(size_t(PITCH) * SCREEN_H), source(size_t(PITCH) * SCREEN_H, 7) {
        v_pitch = PITCH;
        v_size = uint32_t(PITCH) * SCREEN_H;
        v_target = target.data();
    }
};

// A w x h image of runs as sprites and tiles have them: fills, short copies and skips
// in a fixed pseudo-random mix.
std::vector<uint8_t> mixed_image(int w, int h, int fill_share) {
    // Sizes are stored low byte first: a width of 272 becomes 16, 1.
    std::vector<uint8_t> img = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
    uint32_t seed = 12345;
    auto next = [&] {
        // The upper bits are returned because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int y = 0; y < h; y++) {
        int x = 0;
        while (x < w) {
            int n = 1 + int(next() % 24);
            // Clamping makes the runs of a row add up to exactly w. With n from 1 to 24, a copy's
            // count is never 0, which would read as a skip, and a fill's byte stays within 232 to
            // 255, apart from any copy count.
            if (n > w - x) n = w - x;
            int kind = int(next() % 100);
            // With a fill_share of 50, values 0 to 49 fill, 50 to 89 copy and 90 to 99 skip. A
            // share of 90 or more leaves no copies.
            if (kind < fill_share) {
                img.push_back(uint8_t(256 - n));
                img.push_back(uint8_t(next()));
            } else if (kind < 90) {
                img.push_back(uint8_t(n));
                for (int i = 0; i < n; i++) img.push_back(uint8_t(next()));
            } else {
                img.push_back(0);
                img.push_back(uint8_t(n));
            }
            x += n;
        }
        // The row's end mark cannot be confused with a skip, whose count is at least 1.
        img.push_back(0);
        img.push_back(0);
    }
    return img;
}

void BM_rle(benchmark::State& state) {
    bench_screen s;
    int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint8_t> img = mixed_image(w, h, 50);
    if (!rle_valid(img.data(), uint32_t(img.size()))) {
        state.SkipWithError("bad image");
        return;
    }
    for (auto _ : state) {
        // The pen is set on every pass, so each draws at the same place whatever the last one left
        // in it.
        pen_x = 0;
        pen_y = 0;
        v_rle(img.data());
        benchmark::ClobberMemory();
    }
    // Counts the whole area, skipped pixels included.
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);  // pixels
}
BENCHMARK(BM_rle)->Args({16, 12})->Args({272, 240})->Args({640, 480});

void BM_rle_valid(benchmark::State& state) {
    std::vector<uint8_t> img = mixed_image(640, 480, 50);
    for (auto _ : state) benchmark::DoNotOptimize(rle_valid(img.data(), uint32_t(img.size())));
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_rle_valid);

// Copies of w x h from a buffer of the same pitch, as the screen repairs from v_back do.
void BM_blit(benchmark::State& state) {
    bench_screen s;
    uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    for (auto _ : state) {
        pen_x = 8;
        pen_y = 8;
        pen_w = w;
        pen_h = h;
        // The offset, 8 rows of 704 plus 8, is 5640 and matches the pen at 8, 8. The largest
        // block, 632 x 472, therefore ends exactly at 640 x 480.
        v_blit(s.source.data() + 8 * PITCH + 8, PITCH);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
}

// Same start, sizes and pitch as BM_blit, so the difference between the two is what v_blit adds to
// the bare row copies.
void BM_memcpy_rows(benchmark::State& state) {
    bench_screen s;
    size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    for (auto _ : state) {
        const uint8_t* src = s.source.data() + 8 * PITCH + 8;
        uint8_t* dst = s.target.data() + 8 * PITCH + 8;
        for (size_t r = 0; r < h; r++, src += PITCH, dst += PITCH) std::memcpy(dst, src, w);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_blit)->Args({16, 12})->Args({128, 16})->Args({632, 472});
BENCHMARK(BM_memcpy_rows)->Args({16, 12})->Args({128, 16})->Args({632, 472});

void BM_box(benchmark::State& state) {
    bench_screen s;
    for (auto _ : state) {
        pen_x = 0;
        pen_y = 0;
        pen_w = SCREEN_W;
        pen_h = SCREEN_H;
        pen_color = 3;
        v_box();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SCREEN_W * SCREEN_H);
}
BENCHMARK(BM_box);

}  // namespace

BENCHMARK_MAIN();
