// A module that a content tool wrote, loaded by the game's own loader and played for a
// few blocks: what the tool writes must always load.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound.h"

inline void fuzz_play_module(const std::vector<uint8_t>& module) {
    mix_exp = 10;
    mix_prepare(44100);
    music_volume.store(64);
    if (tkm_load(module.data(), uint32_t(module.size())) != 1) __builtin_trap();
    tkm_start();
    for (int b = 0; b < 4; ++b) ds_fill();
}
