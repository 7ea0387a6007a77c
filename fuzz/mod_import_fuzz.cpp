// The .mod importer on arbitrary bytes, and what it writes through the game's own module
// loader and a few blocks of the player.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/music.h"
#include "fuzz_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> module;
    std::string err, warning;
    if (!mod_import(data, size, module, err, warning)) return 0;
    fuzz_play_module(module);
    return 0;
}
