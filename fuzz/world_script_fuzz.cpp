// Random text as a level script (a stream in memory, read line by line as the game reads
// its file), then the checks on the scenes it built (fuzz_check.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_check.h"
#include "fuzz_stream.h"
#include "platform/headless/headless.h"
#include "render/build.h"
#include "world/levels.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        hl_set_autokey(1);
        // "unknown plane type" goes to standard output; keep the fuzzer's output readable.
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
        (void)quiet;
        return scene_table_alloc() && span_table_alloc();
    }();
    if (!ready) return 0;
    if (hl_log().size() > (1u << 20)) {  // the console log grows with every run
        hl_reset();
        hl_set_autokey(1);
    }
    std::FILE* f = fuzz_stream(data, size);
    if (!f) return 0;
    scene_table_clear();
    script_read(f, "fuzz input");
    std::fclose(f);
    fuzz_check_scenes();
    return 0;
}
