// The headless backend's sound device: a ring that plays HL_SAMPLES_PER_TICK samples at
// each virtual tick.
#include <cstring>
#include <new>

#include "platform/headless/headless.h"
#include "platform/headless/hl_state.h"

// The captured samples are the ring's bytes as the device took them; the wave-out volume
// is only kept and reported (there is no output stage to apply it to).

uint32_t plat_sound_open(uint32_t rate) {
    if (!hl.sound_present || rate == 0) return 0;
    try {
        hl.ring.assign(PLAT_SOUND_RING_BYTES, 128);
    } catch (const std::bad_alloc&) {
        return 0;  // the device cannot be opened: the game plays without sound
    }
    hl.play_pos = 0;
    hl.sound_open = true;
    return PLAT_SOUND_RING_BYTES;
}

void plat_sound_close() {
    hl.sound_open = false;
}

int plat_sound_position(uint32_t* offset) {
    if (!hl.sound_open) return 0;
    *offset = hl.play_pos;
    return 1;
}

int plat_sound_write(uint32_t offset, const uint8_t* bytes, uint32_t n) {
    if (!hl.sound_open || !plat_sound_block_fits(offset, n)) return 0;
    std::memcpy(hl.ring.data() + offset, bytes, n);
    return 1;
}

uint32_t plat_wave_count() {
    return hl.sound_open ? 1 : 0;
}
uint32_t plat_wave_volume_get() {
    return hl.wave_volume;
}
void plat_wave_volume_set(uint32_t volume) {
    hl.wave_volume = volume;
    // Only a record for the tests; shutdown calls this, where nothing may throw.
    try {
        hl.wave_sets.push_back(volume);
    } catch (const std::bad_alloc&) {
    }
}

void hl_sound_advance(uint32_t n) {
    if (!hl.sound_open) return;
    // Only a run that writes the capture keeps it (a long run would hold megabytes).
    bool keep = !hl.wav_path.empty() && !hl.played_short;
    for (uint32_t i = 0; i < n; i++) {
        if (keep) {
            try {
                hl.played.push_back(hl.ring[hl.play_pos]);
            } catch (const std::bad_alloc&) {
                hl.played_short = true;
                keep = false;
            }
        }
        hl.play_pos = (hl.play_pos + 1) % PLAT_SOUND_RING_BYTES;
    }
}

void hl_set_sound_device(int present) {
    hl.sound_present = present != 0;
}
const std::vector<uint32_t>& hl_wave_volume_sets() {
    return hl.wave_sets;
}
const std::vector<uint8_t>& hl_played() {
    return hl.played;
}
