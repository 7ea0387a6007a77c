// Random bytes as a level-table stream: the walk must stop inside the bytes it was given,
// and the scenes it builds must pass the level checks without faults (fuzz_check.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "platform/headless/headless.h"
#include "render/build.h"
#include "world/levels.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        hl_set_autokey(1);
        return scene_table_alloc() && span_table_alloc();
    }();
    if (!ready) return 0;
    if (hl_log().size() > (1u << 20)) {  // the console log grows with every run
        hl_reset();
        hl_set_autokey(1);
    }
    scene_table_clear();
    std::vector<uint8_t> copy(data, data + size);  // exactly sized for the sanitizers
    levels_unpack(copy.data(), uint32_t(copy.size()));
    // The walk covers every byte; the checks take every scene it built.
    fuzz_check_scenes();
    return 0;
}
