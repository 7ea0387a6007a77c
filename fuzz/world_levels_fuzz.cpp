// Random bytes as a level-table stream: the walk must stop inside the bytes it was given,
// and the first scene it builds must pass the level checks without faults.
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
    // The walk covers every byte. The level check lays a scene out and floods its cells,
    // and the full one also paints every plane over the screen: the first scene gets the
    // check, the full one when the input's last byte asks for it (an eighth of the values),
    // so that an input stays cheap and the fuzzer still reaches every part of both.
    if (scene_count > 0) {
        const int mode = (copy.back() & 7) == 0 ? CHECK_FULL : CHECK_LOAD;
        check_report r;
        scene_check(&scene_table[0], 0, mode, &r);
    }
    return 0;
}
