// Random bytes as a level-table stream: the walk must stop inside the bytes it was given,
// and the scenes it builds must lay out without faults.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "render/build.h"
#include "render/check.h"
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
    for (uint16_t i = 0; i < scene_count; i++) {
        check_report r;
        scene_check(&scene_table[i], i, CHECK_FULL, &r);
    }
    return 0;
}
