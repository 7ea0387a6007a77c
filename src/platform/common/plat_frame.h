// The 8-bit display as the windowed backends keep it: the program's pixels and palette,
// and a copy of what was last presented, so that only a change is presented again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

constexpr int PLAT_DISP_W = 640, PLAT_DISP_H = 480;
constexpr size_t PLAT_DISP_SIZE = size_t(PLAT_DISP_W) * PLAT_DISP_H;

struct plat_frame {
    std::unique_ptr<uint8_t[]> pixels;  // PLAT_DISP_SIZE bytes, row pitch PLAT_DISP_W
    std::unique_ptr<uint8_t[]> shown;
    uint8_t palette[1024] = {};
    uint8_t shown_palette[1024] = {};
};

// Readies the frame for a display that opens: both buffers (kept from an earlier opening)
// and both palettes all black. False when the memory for the buffers could not be had;
// the next opening tries again.
inline bool plat_frame_open(plat_frame& f) {
    if (!f.pixels) f.pixels.reset(new (std::nothrow) uint8_t[PLAT_DISP_SIZE]);
    if (!f.shown) f.shown.reset(new (std::nothrow) uint8_t[PLAT_DISP_SIZE]);
    if (!f.pixels || !f.shown) return false;
    std::memset(f.pixels.get(), 0, PLAT_DISP_SIZE);
    std::memset(f.shown.get(), 0, PLAT_DISP_SIZE);
    std::memset(f.palette, 0, sizeof f.palette);
    std::memset(f.shown_palette, 0, sizeof f.shown_palette);
    return true;
}
