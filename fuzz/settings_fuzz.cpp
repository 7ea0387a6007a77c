// Fuzz target: any bytes as "tq.cfg" are read over the defaults; the same bytes as a
// command line go through the tokenizer and the option scan.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless/headless.h"
#include "shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool in_temp = [] {
        char tmpl[] = "/tmp/tq_settings_fuzz_XXXXXX";
        return mkdtemp(tmpl) && chdir(tmpl) == 0;
    }();
    if (!in_temp) return 0;
    std::FILE* f = std::fopen("tq.cfg", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    settings_read();
    if (mix_exp < 10 || mix_exp > 12) std::abort();

    hl_reset();  // keeps the console log from growing across runs
    std::string text(reinterpret_cast<const char*>(data), size);
    cmdline_scan(text.c_str());
    tok_cursor = text.c_str();
    while (next_token()) {
        if (tok_buf[127] != 0) std::abort();
    }
    return 0;
}
