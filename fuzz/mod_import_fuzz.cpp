// The .mod importer on arbitrary bytes, and what it writes through the game's own module
// loader and a few blocks of the player.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tools/music.h"
#include "sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> module;
    std::string err, warning;
    if (!mod_import(data, size, module, err, warning)) return 0;
    mix_exp = 10;
    mix_prepare(44100);
    music_volume.store(64);
    if (tkm_load(module.data(), uint32_t(module.size())) != 1) __builtin_trap();
    tkm_start();
    for (int b = 0; b < 4; ++b) ds_fill();
    return 0;
}
