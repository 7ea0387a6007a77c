// Fuzz target: any bytes as "tq.rhf" go through rhf_open, rhf_load and the look-ups
// without reading or writing outside what was allocated.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/rhf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        char tmpl[] = "/tmp/tq_archive_fuzz_XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        return std::string(tmpl);
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    if (rhf_open(path.c_str()) != 0) {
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
