// Fuzz target: any bytes as "tq.rhf" (a stream in memory) go through rhf_open, rhf_load
// and the look-ups without reading or writing outside what was allocated.
#include <cstdint>
#include <cstdlib>

#include "archive/rhf.h"
#include "fuzz_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = fuzz_stream(data, size);
    if (!f) return 0;
    if (rhf_open_stream(f) != 0) {
        uint32_t failed = rhf_load();
        rhf_close();
        if (failed == 0) {
            // Touch every entry's bytes through the look-ups.
            volatile uint8_t sink = 0;
            for (uint16_t i = 0; i < rhf_count; ++i) {
                char name[33] = {};
                for (int k = 0; k < 32; ++k) name[k] = rhf_dir[i].name[k];
                uint32_t n = 0;
                uint8_t* p = rhf_find_sized(name, &n);
                if (p && n) sink = sink + p[0] + p[n - 1];
                if (p && rhf_size_of(p) == 0) std::abort();
            }
            (void)sink;
        }
    }
    rhf_close();
    return 0;
}
