// Random bytes as a run-length image: the checker must never read past them, and an
// image it accepts must draw inside the screen wherever the pen is.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "video/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that any read past them is caught.
    std::vector<uint8_t> image(data, data + size);
    if (!rle_valid(image.data(), uint32_t(size))) return 0;
    static std::vector<uint8_t> screen(704 * 480);
    v_pitch = 704;
    v_size = 704 * 480;
    v_target = screen.data();
    uint32_t w = image[0] | image[1] << 8, h = image[2] | image[3] << 8;
    const int32_t pens[][2] = {{0, 0}, {int32_t(640 - w), int32_t(480 - h)}, {-1, 5}, {600, 470}};
    for (const auto& p : pens) {
        pen_x = p[0];
        pen_y = p[1];
        v_rle(image.data());
    }
    for (int y = 0; y < 480; y++)
        for (int x = 640; x < 704; x++)
            if (screen[y * 704 + x] != 0) __builtin_trap();  // written past column 639
    return 0;
}
