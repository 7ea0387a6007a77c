// Random bytes as a level-table stream: the walk must stop inside the bytes it was given,
// and the first scene it builds, while it is small, must pass the level checks without
// faults.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "render/build.h"
#include "render/check.h"
#include "world/levels.h"
#include "world/world.h"

constexpr uint32_t FUZZ_FULL_CELLS = 256, FUZZ_LOAD_CELLS = 4096;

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
    // The walk covers every byte. The level checks lay a scene out and flood its cells, the
    // full one also paints every plane over the screen: their cost grows with the scene,
    // and libFuzzer, left alone, grows scenes to the limits. So the first scene is checked
    // only while it stays small (the checks take no other paths on a big one), fully up to
    // FUZZ_FULL_CELLS cells and as at start-up up to FUZZ_LOAD_CELLS.
    uint32_t cells = 0;
    if (scene_count > 0)
        for (uint16_t i = 0; i < scene_table[0].plane_count; i++)
            cells += uint32_t(scene_table[0].planes[i].width) * scene_table[0].planes[i].height;
    if (scene_count > 0 && cells <= FUZZ_LOAD_CELLS) {
        check_report r;
        scene_check(&scene_table[0], 0, cells <= FUZZ_FULL_CELLS ? CHECK_FULL : CHECK_LOAD, &r);
    }
    return 0;
}
