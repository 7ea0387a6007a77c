// Fuzz target: any bytes as "tq.cfg" (a stream in memory) are read over the defaults;
// the same bytes as a command line go through the tokenizer and the option scan.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_stream.h"
#include "platform/headless/headless.h"
#include "shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = fuzz_stream(data, size);
    if (!f) return 0;
    settings_read_stream(f);
    std::fclose(f);
#ifndef TQ_V110
    if (mix_exp < 10 || mix_exp > 12) std::abort();
#endif

    if (hl_log().size() > (1u << 20)) hl_reset();  // the console log grows with every run
    std::string text(reinterpret_cast<const char*>(data), size);
    cmdline_scan(text.c_str());
    tok_cursor = text.c_str();
    while (next_token()) {
        if (tok_buf[127] != 0) std::abort();
    }
    return 0;
}
