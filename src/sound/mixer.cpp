// The channel mixers: each adds a run of samples of one channel into the block's 16-bit
// sums through the volume table; the clip table turns the sums into output samples.
#include <cstring>

#include "sound/sound.h"

static channel channel_store[MIX_CHANNELS];
static int8_t vol_store[65 * 256];
static uint8_t clip_store[4096];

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

void mix_tables() {
    for (int v = 0; v <= 64; v++)
        for (int k = 0; k < 256; k++) vol_table[v * 256 + k] = int8_t(((k - 128) * v) >> 6);
    const int b = 32768 / (tkm_amp ? tkm_amp : 32);
    const int lo = (2048 - b) / 2, hi = lo + b;
    for (int j = 0; j < 2048; j++)
        clip_table[j] = j < lo ? 0 : j < hi ? uint8_t((j - lo) * 255 / b) : 255;
}

// Volumes come from modules and the settings file: anything above 64 is full level.
static uint8_t vol_cap(uint8_t v) {
    return v < 64 ? v : 64;
}

// The run of a sample without a loop: it adds nothing once the end is passed.
static void mix_once(channel& ch, const int8_t* row, uint32_t n) {
    uint16_t* acc = mix_acc + mix_cursor;
    uint32_t p = ch.pos;
    uint8_t frac = ch.frac;
    const uint32_t end = ch.length < ch.avail ? ch.length : ch.avail;
    const uint8_t whole = uint8_t(ch.step >> 8), part = uint8_t(ch.step);
    for (uint32_t i = 0; i < n && p < end; i++) {
        acc[i] = uint16_t(acc[i] + row[ch.data[p]]);
        p += whole;
        uint8_t f = uint8_t(frac + part);
        if (f < frac) p++;
        frac = f;
    }
    ch.frac = frac;
    ch.pos = p;
}

// The run of a looping sample.
static void mix_loop(channel& ch, const int8_t* row, uint32_t n) {
    uint16_t* acc = mix_acc + mix_cursor;
    uint32_t p = ch.pos;
    uint8_t frac = ch.frac;
    const uint32_t loop_end = ch.loop_start + ch.loop_len;
    const uint8_t whole = uint8_t(ch.step >> 8), part = uint8_t(ch.step);
    for (uint32_t i = 0; i < n; i++) {
        if (p >= loop_end) p -= ch.loop_len;
        // A position far beyond the loop (a sample offset) or a loop that a damaged
        // header puts past the sample comes back one loop length per sample; until
        // then it reads nothing outside the sample.
        if (p < ch.avail) acc[i] = uint16_t(acc[i] + row[ch.data[p]]);
        p += whole;
        uint8_t f = uint8_t(frac + part);
        if (f < frac) p++;
        frac = f;
    }
    ch.frac = frac;
    ch.pos = p;
}

void mix_voice(channel& ch, uint32_t n) {
    if (!ch.data) return;
    const uint8_t mv = vol_cap(music_volume.load(std::memory_order_relaxed));
    const int8_t* row = vol_table + (vol_cap(ch.volume) * mv / 64) * 256;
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
