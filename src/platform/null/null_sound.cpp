// The null backend's sound device: a ring that plays into nothing at its rate on the steady
// clock, so the game mixes as it would for a real device; the wave-out volume is only kept
// and reported.
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/common/plat_common.h"
#include "platform/null/null_state.h"
#include "platform/platform.h"

using null_clock = std::chrono::steady_clock;

static uint32_t volume = 0xFFFFFFFFu;  // the wave-out volume last set
static std::mutex ring_lock;           // the ring and its clock, from any thread
static std::vector<uint8_t> ring;      // the samples (empty: closed)
static uint32_t ring_rate = 0;         // samples per second
static null_clock::time_point opened;  // when the ring began to play

std::atomic<uint64_t> null_sound_bytes{0};

uint32_t plat_sound_open(uint32_t rate) {
    if (rate == 0) return 0;
    std::lock_guard<std::mutex> hold(ring_lock);
    ring.assign(PLAT_SOUND_RING_BYTES, 128);
    ring_rate = rate;
    opened = null_clock::now();
    return PLAT_SOUND_RING_BYTES;
}

void plat_sound_close() {
    std::lock_guard<std::mutex> hold(ring_lock);
    ring.clear();
}

int plat_sound_position(uint32_t* offset) {
    std::lock_guard<std::mutex> hold(ring_lock);
    if (ring.empty()) return 0;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(null_clock::now() - opened);
    *offset = uint32_t(uint64_t(us.count()) * ring_rate / 1000000 % ring.size());
    return 1;
}

int plat_sound_write(uint32_t offset, const uint8_t* bytes, uint32_t n) {
    std::lock_guard<std::mutex> hold(ring_lock);
    if (ring.empty() || !plat_sound_block_fits(offset, n)) return 0;
    std::memcpy(ring.data() + offset, bytes, n);
    null_sound_bytes += n;
    return 1;
}

uint32_t plat_wave_count() {
    std::lock_guard<std::mutex> hold(ring_lock);
    return ring.empty() ? 0 : 1;
}
uint32_t plat_wave_volume_get() {
    return volume;
}
void plat_wave_volume_set(uint32_t v) {
    volume = v;
}
