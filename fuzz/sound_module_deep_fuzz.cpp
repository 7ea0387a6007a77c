// Random bytes as a module after its signature, played long: 2,000 ticks each, so that
// slides, loops and the order list run their course (a few runs a second; for campaigns,
// beside sound_module_fuzz, and left out of the test command's smoke run).
#include "fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // 212 blocks of 4096 samples: 2000 ticks at tempo 255.
    fuzz_random_module(data, size, 12, 212);
    return 0;
}
