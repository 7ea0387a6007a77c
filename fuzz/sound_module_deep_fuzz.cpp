// Random bytes as a module after its signature, played long: 2,000 ticks each, so that
// slides, loops and the order list run their course (a few runs a second; for campaigns,
// beside sound_module_fuzz, and left out of the test command's smoke run).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly sized for the sanitizers; a fresh engine each time, since the instrument
    // table would otherwise keep pointers into an earlier input.
    // The fastest tempo first (the input may change it): more ticks for the samples mixed.
    std::vector<uint8_t> module{'T', 'K', 'M', 0, 'B', 255};
    module.insert(module.end(), data, data + size);
    sound_off.store(0);
    music_volume.store(64);
    mix_exp = 12;
    mix_prepare(44100);
    tkm_load(module.data(), uint32_t(module.size()));
    tkm_start();
    // 212 blocks of 4096 samples: 2000 ticks at tempo 255.
    for (int b = 0; b < 212; b++) {
        ds_lock();
        ds_fill();
        ds_unlock();
    }
    return 0;
}
