// Random bytes as a module after its signature: the loader must stay inside them, and the
// player must play what it accepted (or the silence of what it refused) without reading
// outside the module or its samples. A short stretch after the start's own block: 1 to 4
// blocks of 1,024 samples (up to 12 ticks at the fastest tempo, as many rows at speed 1),
// chosen by the input's length; sound_module_deep_fuzz plays 2,000 ticks of each.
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
    mix_exp = 10;
    mix_prepare(44100);
    tkm_load(module.data(), uint32_t(module.size()));
    tkm_start();
    const int blocks = 1 + int(size % 4);
    for (int b = 0; b < blocks; b++) {
        ds_lock();
        ds_fill();
        ds_unlock();
    }
    return 0;
}
