// The channel mixers: each adds a run of samples of one channel into the block's 16-bit
// sums through the volume table; the clip table turns the sums into output samples.
#include <array>
#include <cstring>

#include "sound/sound.h"

static channel channel_store[MIX_CHANNELS];  // what channels points to
static int8_t vol_store[65 * 256];           // what vol_table points to
static uint8_t clip_store[4096];             // what clip_table points to

channel* channels = channel_store;
int8_t* vol_table = vol_store;
uint8_t* clip_table = clip_store;

void mix_tables_alloc() {
    channels = channel_store;
    std::memset(channel_store, 0, sizeof channel_store);
    vol_table = vol_store;
    std::memset(vol_store, 0, sizeof vol_store);
    clip_table = clip_store;
    std::memset(clip_store, 0, sizeof clip_store);
}

// The volume table never changes: made once at compile time, copied at every start.
static constexpr std::array<int8_t, 65 * 256> VOL_TABLE = [] {
    std::array<int8_t, 65 * 256> t{};
    for (int v = 0; v <= 64; v++)
        for (int k = 0; k < 256; k++) t[size_t(v * 256 + k)] = int8_t(((k - 128) * v) >> 6);
    return t;
}();

void mix_tables() {
    std::memcpy(vol_table, VOL_TABLE.data(), VOL_TABLE.size());
    // 0 below the ramp, 255 above it; the ramp is b entries wide around the middle.
    const int b = 32768 / (tkm_amp ? tkm_amp : 32);
    const int lo = (2048 - b) / 2, hi = lo + b;
    const int ramp_lo = lo < 0 ? 0 : lo, ramp_hi = hi > 2048 ? 2048 : hi;
    if (ramp_lo > 0) std::memset(clip_table, 0, size_t(ramp_lo));
    for (int j = ramp_lo; j < ramp_hi; j++) clip_table[j] = uint8_t((j - lo) * 255 / b);
    if (ramp_hi < 2048) std::memset(clip_table + ramp_hi, 255, size_t(2048 - ramp_hi));
}

// Volumes come from modules and the settings file: anything above 64 is full level.
static uint8_t vol_cap(uint8_t v) {
    return v < 64 ? v : 64;
}

// The channel's position as one 24.8 fixed-point number: whole samples and the fraction,
// so that an advance is one add (the carry of the fraction falls into the whole part).
static uint64_t pos_fixed(const channel& ch) {
    return uint64_t(ch.pos) << 8 | ch.frac;
}
static void pos_store(channel& ch, uint64_t f) {
    ch.pos = uint32_t(f >> 8);
    ch.frac = uint8_t(f);
}

// How many of the next n samples, from position f on, read below byte limit.
static uint32_t run_len(uint64_t f, uint32_t step, uint32_t limit, uint32_t n) {
    const uint64_t lim = uint64_t(limit) << 8;
    if (f >= lim) return 0;
    if (step == 0) return n;
    const uint64_t k = (lim - f + step - 1) / step;
    return k < n ? uint32_t(k) : n;
}

// k samples with no end and no loop turn inside the run: one read, one table look-up and
// one add each.
static uint64_t mix_run(uint16_t* acc, const uint8_t* data, const int8_t* row, uint64_t f,
                        uint32_t step, uint32_t k) {
    for (uint32_t i = 0; i < k; i++) {
        acc[i] = uint16_t(acc[i] + row[data[f >> 8]]);
        f += step;
    }
    return f;
}

// The run of a sample without a loop: it adds nothing once the end is passed.
static void mix_once(channel& ch, const int8_t* row, uint32_t n) {
    const uint32_t end = ch.length < ch.avail ? ch.length : ch.avail;
    uint64_t f = pos_fixed(ch);
    uint32_t k = run_len(f, ch.step, end, n);
    pos_store(ch, mix_run(mix_acc + mix_cursor, ch.data, row, f, ch.step, k));
}

// The run of a looping sample: at the loop end the position goes back by the loop length.
static void mix_loop(channel& ch, const int8_t* row, uint32_t n) {
    uint16_t* acc = mix_acc + mix_cursor;
    const uint32_t loop_end = ch.loop_start + ch.loop_len;
    const bool loop_inside = loop_end <= ch.avail;
    uint64_t f = pos_fixed(ch);
    for (uint32_t i = 0; i < n;) {
        uint32_t p = uint32_t(f >> 8);
        if (p >= loop_end) {
            p -= ch.loop_len;
            f = uint64_t(p) << 8 | (f & 255);
        }
        if (p < loop_end && loop_inside) {
            uint32_t k = run_len(f, ch.step, loop_end, n - i);
            f = mix_run(acc + i, ch.data, row, f, ch.step, k);
            i += k;
            continue;
        }
        // A position far beyond the loop (a sample offset) or a loop that a damaged
        // header puts past the sample comes back one loop length per sample; until then
        // it reads nothing outside the sample.
        if (p < ch.avail) acc[i] = uint16_t(acc[i] + row[ch.data[p]]);
        f += ch.step;
        i++;
    }
    pos_store(ch, f);
}

void mix_voice(channel& ch, uint32_t n) {
    if (!ch.data) return;
    const int8_t* row = vol_table + (vol_cap(ch.volume) * vol_cap(mix_music_volume) / 64) * 256;
    if (ch.loop_len < 3)
        mix_once(ch, row, n);
    else
        mix_loop(ch, row, n);
}

void mix_voice_fx(channel& ch, uint32_t n) {
    if (!ch.data) return;
    const int8_t* row = vol_table + vol_cap(ch.volume) * 256;
#ifdef TQ_V110
    // This build's effects mixer honours loops (only music notes on 14 and 15 have one).
    if (ch.loop_len >= 3) {
        mix_loop(ch, row, n);
        return;
    }
#endif
    mix_once(ch, row, n);
}
