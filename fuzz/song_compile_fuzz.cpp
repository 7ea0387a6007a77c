// The song compiler on arbitrary text, against a small library, and what it writes
// through the game's own module loader and a few blocks of the player.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/music.h"
#include "fuzz_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tkm_library lib = [] {
        tkm_library l;
        std::vector<uint8_t> m;
        std::string err;
        song_compile("lib", "SAMPLE 00 kick rate=8000 len=0.05 wave=sine hz=60\n"
                     "SAMPLE 08 bass len=0.05 loop=0.01 wave=saw\n", nullptr, m, &l, err);
        return l;
    }();
    static std::vector<uint8_t> module;
    std::string err;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!song_compile("fuzz.song", text, &lib, module, nullptr, err)) return 0;
    fuzz_play_module(module);
    return 0;
}
