// Random text as a level script (through a file, as the game reads it), then the checks
// on whatever scenes it built.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/headless/headless.h"
#include "render/build.h"
#include "render/check.h"
#include "world/levels.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = "/tmp/tq_script_fuzz_" + std::to_string(getpid()) + ".txt";
    static bool ready = [] {
        hl_set_autokey(1);
        return scene_table_alloc() && span_table_alloc();
    }();
    if (!ready) return 0;
    if (hl_log().size() > (1u << 20)) {  // the console log grows with every run
        hl_reset();
        hl_set_autokey(1);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    scene_table_clear();
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);  // "unknown plane type"
    (void)quiet;
    script_load(path.c_str());
    for (uint16_t i = 0; i < scene_count; i++) {
        check_report r;
        scene_check(&scene_table[i], i, CHECK_FULL, &r);
    }
    return 0;
}
