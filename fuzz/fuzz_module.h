// Random bytes as a module after its signature, loaded and played for a number of blocks:
// the module targets' shared body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sound.h"

inline void fuzz_random_module(const uint8_t* data, size_t size, uint8_t exp, int blocks) {
    // Exactly sized for the sanitizers; a fresh engine each time, since the instrument
    // table would otherwise keep pointers into an earlier input.
    // The fastest tempo first (the input may change it): more ticks for the samples mixed.
    std::vector<uint8_t> module{'T', 'K', 'M', 0, 'B', 255};
    module.insert(module.end(), data, data + size);
    sound_off.store(0);
    music_volume.store(64);
    mix_exp = exp;
    mix_prepare(44100);
    tkm_load(module.data(), uint32_t(module.size()));
    tkm_start();
    for (int b = 0; b < blocks; b++) {
        ds_lock();
        ds_fill();
        ds_unlock();
    }
}
