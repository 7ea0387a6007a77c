// The stream: the device ring kept filled one block ahead of its play position by the
// timer hook, the block mixer that places the player's ticks at exact sample positions,
// and the one sound lock between the timer thread and the main thread.
#include <array>
#include <cstring>
#include <mutex>

#include "platform/platform.h"
#include "sound/sound.h"

uint32_t mix_block = 1024;
uint32_t dev_bytes = 0;
uint32_t write_pos = 0;
uint32_t last_pos = 0;
uint32_t tick_left = 0;
uint16_t mix_rate = 44100;
uint32_t mix_cursor = 0;
uint8_t mix_music_volume = 0;

// Every buffer lives for the whole run: ds_fill allocates nothing. The buffers exist
// from the start (mix_prepare resets them), so no caller ever meets a missing one.
static uint16_t acc_store[4096];
static constinit std::array<uint8_t, 4096> stage_store = [] {  // mix_stage's bytes
    std::array<uint8_t, 4096> a{};
    a.fill(127);
    return a;
}();
uint16_t* mix_acc = acc_store;
uint8_t* mix_stage = stage_store.data();

static std::mutex sound_lock;  // the stream between the game and the timer thread

void ds_lock() {
    sound_lock.lock();
}

void ds_unlock() {
    sound_lock.unlock();
}

// The block exponent in force (the V1.10 build mixes in fixed 4096-byte blocks).
static uint32_t block_exp() {
#ifdef TQ_V110
    return 12;
#else
    return mix_exp;
#endif
}

void mix_prepare(uint16_t rate) {
#ifdef TQ_V110
    mix_block = 4096;
#else
    // 0 is the first run's default; anything else outside 10..12 would overrun mix_acc.
    if (mix_exp < 10 || mix_exp > 12) mix_exp = 10;
    mix_block = 1u << mix_exp;
#endif
    mix_tables_alloc();
    mix_acc = acc_store;
    std::memset(acc_store, 0, sizeof acc_store);
    mix_stage = stage_store.data();
    stage_store.fill(127);
    tkm_alloc();
    mix_rate = rate;
    tkm_defaults();
    tick_left = 0;
    write_pos = 0;
}

uint32_t ds_init(uint16_t rate, void* window) {
    (void)window;  // the platform's sound device belongs to the process, not a window
    sound_off.store(1);
    uint32_t size = plat_sound_open(rate);
    if (size == 0) return 0;
    dev_bytes = size;
    // The engine needs two of the largest blocks, and blocks that tile the ring.
    if (dev_bytes < 8192 || dev_bytes % 4096 != 0) return 0;
    uint32_t pos;
    if (!plat_sound_position(&pos)) return 0;
    sound_off.fetch_sub(1);
    return dev_bytes;
}

void ds_done() {
    sound_off.store(1);
    plat_sound_close();
}

void ds_refill() {
    if (sound_off.load() != 0) return;
    std::lock_guard<std::mutex> hold(sound_lock);
    uint32_t play;
    if (!plat_sound_position(&play)) return;
    uint32_t e = block_exp();
    uint32_t off = ((play >> e) + 1) << e;
    if (off + mix_block > dev_bytes) off = 0;
    write_pos = off;
    if (off == last_pos) return;
    last_pos = off;
    ds_fill();
}

// Runs every channel's mixer over the next n samples of the block.
static void mix_channels(uint32_t n) {
    for (int c = 0; c < MIX_MUSIC_CHANNELS; c++) mix_voice(channels[c], n);
    for (int c = MIX_MUSIC_CHANNELS; c < MIX_CHANNELS; c++) mix_voice_fx(channels[c], n);
    mix_cursor += n;
}

void ds_fill() {
    const uint32_t m = mix_block;
    // Once per block; a damaged settings file's value above 64 plays as 64.
    uint8_t mv = music_volume.load(std::memory_order_relaxed);
    mix_music_volume = mv < 64 ? mv : 64;
    for (uint32_t i = 0; i < m; i++) mix_acc[i] = 1024;
    mix_cursor = 0;
    uint32_t remaining = m;
    bool full = false;
    if (tick_left > 0) {
        // Finish the tick that an earlier block began: no row or tick work.
        uint32_t n = tick_left < m ? tick_left : m;
        tick_left -= n;
        mix_channels(n);
        remaining -= n;
        full = tick_left > 0;
    }
    while (!full && remaining > 0) {
        uint32_t n = tick_len < remaining ? tick_len : remaining;
        tick_left = tick_len - n;
        remaining -= n;
        if (--tkm_tick_count == 0) {
            tkm_next_row();
        } else {
            for (int c = 0; c < MIX_CHANNELS; c++) tkm_tick(channels[c]);
        }
        mix_channels(n);
    }
    // Sums beyond the table (many channels at full level) saturate at its ends; one
    // below 0 has wrapped in its 16 bits and reads as negative.
    for (uint32_t i = 0; i < m; i++) {
        int16_t s = int16_t(mix_acc[i]);
        mix_stage[i] = clip_table[s < 0 ? 0 : s > 2047 ? 2047 : s];
    }
    plat_sound_write(write_pos, mix_stage, m);
}

void mix_set_exp(uint32_t exp) {
#ifdef TQ_V110
    (void)exp;
#else
    if (exp < 10 || exp > 12) return;
    std::lock_guard<std::mutex> hold(sound_lock);
    mix_exp = exp;
    mix_block = 1u << exp;
#endif
}

void ds_set_master_volume() {
    // One half of the 32-bit volume holds at most 15 x 4096; a damaged settings file's
    // larger value would spill into the other half.
    uint32_t v = master_volume < 15 ? master_volume : 15;
    plat_wave_volume_set(v * 4096u * 65537u);
}
