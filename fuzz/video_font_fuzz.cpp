// Random bytes as a big font: the checker must never read past them, and a font it
// accepts must draw every code inside the screen, into the target and into v_back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "harness/harness.h"
#include "video/text.h"
#include "video/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> font(data, data + size);
    if (!font_big_valid(font.data(), uint32_t(size))) return 0;
    static bool canvas = false;  // made on the first run, drawn over by every later one
    if (!canvas) harness_canvas(704, 480);
    canvas = true;
    font_big = font.data();
    char text[256];
    int n = 0;
    for (int c = 1; c < 256; c++) text[n++] = char(c);
    text[n] = 0;
    v_bigtext(0, 0, 20, text);
    v_bigtext_back(600, 470, 0, text);
    font_big = nullptr;
    for (int y = 0; y < 480; y++)
        for (int x = 640; x < 704; x++)
            if (v_target[y * 704 + x] != 0 || v_back[y * 704 + x] != 0) __builtin_trap();
    return 0;
}
