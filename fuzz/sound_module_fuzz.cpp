// Random bytes as a module after its signature: the loader must stay inside them, and the
// player must play what it accepted (or the silence of what it refused) without reading
// outside the module or its samples. A short stretch after the start's own block: 1 to 4
// blocks of 1,024 samples (up to 12 ticks at the fastest tempo, as many rows at speed 1),
// chosen by the input's length; sound_module_deep_fuzz plays 2,000 ticks of each.
#include "fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_random_module(data, size, 10, 1 + int(size % 4));
    return 0;
}
