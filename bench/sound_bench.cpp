// The block mixer with all 16 channels busy (14 looping music voices at different pitches,
// two effects), against its limit: a plain loop that only adds 16 byte arrays into 16-bit
// sums. Both report seconds of audio mixed per second of CPU (audio_s_per_s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sound/sound.h"

namespace {

constexpr uint32_t RATE = 44100;

std::vector<uint8_t> sample_bytes(uint32_t n, uint32_t seed) {
    std::vector<uint8_t> s(n);
    for (uint32_t i = 0; i < n; i++) s[i] = uint8_t((i * 37 + seed * 91) ^ (i >> 3));
    return s;
}

void busy_channels(std::vector<std::vector<uint8_t>>& samples) {
    for (int c = 0; c < MIX_CHANNELS; c++) {
        channel& ch = channels[c];
        ch.data = samples[c].data();
        ch.length = ch.avail = uint32_t(samples[c].size());
        ch.volume = 64;
        if (c < MIX_MUSIC_CHANNELS) {
            ch.loop_start = 0;
            ch.loop_len = ch.length;  // loops for ever
            ch.step = uint16_t(40 + 23 * c);
        } else {
            ch.step = 128;
            ch.pos = 0;
        }
    }
}

void BM_ds_fill_16_busy(benchmark::State& state) {
    mix_exp = uint32_t(state.range(0));
    sound_off.store(0);
    music_volume.store(48);
    mix_prepare(RATE);
    static const uint8_t end_only[] = {'T', 'K', 'M', 0, 0, 0};
    tkm_load(end_only, sizeof end_only);
    tkm_start();  // no pattern: the player reads nothing, the channels play on
    std::vector<std::vector<uint8_t>> samples;
    for (int c = 0; c < MIX_CHANNELS; c++) samples.push_back(sample_bytes(1u << 20, c));
    busy_channels(samples);
    uint64_t mixed = 0;
    for (auto _ : state) {
        // Effects are restarted before they run out, so every channel stays busy.
        if (channels[15].pos > (1u << 20) - 8192) busy_channels(samples);
        ds_lock();
        ds_fill();
        ds_unlock();
        benchmark::DoNotOptimize(mix_stage[0]);
        mixed += mix_block;
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(mixed) / RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ds_fill_16_busy)->Arg(10)->Arg(12);

// The limit: 16 byte arrays added into 16-bit sums, nothing else.
void BM_plain_16_array_add(benchmark::State& state) {
    const uint32_t n = 1u << state.range(0);
    std::vector<std::vector<uint8_t>> src;
    for (int c = 0; c < 16; c++) src.push_back(sample_bytes(n, c));
    std::vector<uint16_t> acc(n);
    uint64_t mixed = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < n; i++) acc[i] = 1024;
        for (int c = 0; c < 16; c++) {
            const uint8_t* s = src[c].data();
            for (uint32_t i = 0; i < n; i++) acc[i] = uint16_t(acc[i] + s[i]);
        }
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
        mixed += n;
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(mixed) / RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_plain_16_array_add)->Arg(10)->Arg(12);

}  // namespace

BENCHMARK_MAIN();
