// Fuzz target: any bytes as "tq.cfg" (a stream in memory) are read over the defaults;
// the same bytes as a command line go through the tokenizer and the option scan.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_stream.h"
#include "platform/headless/headless.h"
#include "shell/cmdline.h"
#include "shell/settings.h"
#include "shell/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = fuzz_stream(data, size);
    if (!f) return 0;
    settings_read_stream(f);
    std::fclose(f);
#ifndef TQ_V110
    if (mix_exp < 10 || mix_exp > 12) std::abort();
#endif
    // Whatever the bytes, the game gets values it can play with: a worm that moves, volumes
    // the mixer's tables cover, keys a keyboard gives, a table best first.
    if (step_delay < 1 || step_delay > 20 || master_volume > 15) std::abort();
    if (music_volume.load() > 64 || music_volume.load() % 4 || sfx_volume.load() > 64 ||
        sfx_volume.load() % 4)
        std::abort();
    for (uint8_t k : key_map)
        if (k == 0 || k > 0x7F) std::abort();
    for (int r = 1; r < HS_RECORDS; r++) {
        const uint8_t* a = hs_table + (r - 1) * HS_RECORD_SIZE + HS_SCORE_AT;
        const uint8_t* b = a + HS_RECORD_SIZE;
        uint32_t sa = a[0] | a[1] << 8 | a[2] << 16 | uint32_t(a[3]) << 24;
        uint32_t sb = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
        if (sb > sa || sa > HS_SCORE_MAX) std::abort();
    }

    if (hl_log().size() > (1u << 20)) hl_reset();  // the console log grows with every run
    std::string text(reinterpret_cast<const char*>(data), size);
    cmdline_scan(text.c_str());
    tok_cursor = text.c_str();
    while (tok_next()) {
        if (tok_buf[127] != 0) std::abort();
    }
    return 0;
}
