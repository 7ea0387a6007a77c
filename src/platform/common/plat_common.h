// Small pieces the backends share, kept header-only so that each backend library
// (and the tests) can use them without linking the other: the command-line text that
// the entry hands to WinMain, the start-up console's raster operations, and the sound
// ring's size and volume.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Joins argv[1..] with blanks; a word holding a blank, tab or comma is wrapped in
// double quotes so the game's tokenizer sees it as one word.
inline std::string plat_cmdline_text(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i] ? argv[i] : "";
        if (i > 1) text += ' ';
        if (word.find_first_of(" \t,") != std::string::npos)
            text += '"' + word + '"';
        else
            text += word;
    }
    return text;
}

// The folder of the running executable with a trailing separator, as the system tells it
// ("" when it does not); plat_exe_dir.cpp.
std::string plat_process_exe_dir();

// The console window's client area: 640 x 480 pixels of 0xRRGGBB, light grey at first.
constexpr int PLAT_CON_W = 640;
constexpr int PLAT_CON_H = 480;
constexpr uint32_t PLAT_CON_BG = 0xC0C0C0;

struct plat_con_surface {
    // Sized by plat_con_surface_size on first use, not by a constructor: a backend's global
    // surface that allocated before main could only abort when memory is short.
    std::vector<uint32_t> px;
    bool dirty = true;
};

// Gives the surface its pixels, all light grey, unless it has them (std::bad_alloc when
// memory is short). Every backend's plat_con_target and the readers of px call it.
inline void plat_con_surface_size(plat_con_surface& s) {
    if (s.px.empty()) s.px.assign(size_t(PLAT_CON_W) * PLAT_CON_H, PLAT_CON_BG);
}

// Pixels outside the client area are clipped, as a window clips them.
inline void plat_con_surface_pixel(plat_con_surface& s, int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= PLAT_CON_W || y >= PLAT_CON_H) return;
    plat_con_surface_size(s);
    s.px[y * PLAT_CON_W + x] = rgb & 0xFFFFFF;
    s.dirty = true;
}

inline void plat_con_surface_fill_bg(plat_con_surface& s, int left, int top, int right,
                                     int bottom) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > PLAT_CON_W) right = PLAT_CON_W;
    if (bottom > PLAT_CON_H) bottom = PLAT_CON_H;
    plat_con_surface_size(s);
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) s.px[y * PLAT_CON_W + x] = PLAT_CON_BG;
    s.dirty = true;
}

// A block transfer: overlapping source and destination (the console's scroll) behave as if
// copied through a temporary block, without one (rows in the order that reads each before
// it is written). Only pixels whose source and destination both lie inside the surface move.
inline void plat_con_surface_copy(plat_con_surface& s, int sx, int sy, int width, int height,
                                  int dx, int dy) {
    auto lo = [](int64_t a, int64_t b) { return a < b ? a : b; };
    auto hi = [](int64_t a, int64_t b) { return a > b ? a : b; };
    int64_t x0 = hi(0, hi(-int64_t(sx), -int64_t(dx)));
    int64_t x1 = lo(width, lo(PLAT_CON_W - int64_t(sx), PLAT_CON_W - int64_t(dx)));
    int64_t y0 = hi(0, hi(-int64_t(sy), -int64_t(dy)));
    int64_t y1 = lo(height, lo(PLAT_CON_H - int64_t(sy), PLAT_CON_H - int64_t(dy)));
    if (x0 >= x1 || y0 >= y1) return;
    plat_con_surface_size(s);
    size_t w = size_t(x1 - x0), h = size_t(y1 - y0);
    for (size_t i = 0; i < h; i++) {
        size_t y = dy > sy ? h - 1 - i : i;
        std::memmove(&s.px[(dy + y0 + y) * PLAT_CON_W + (dx + x0)],
                     &s.px[(sy + y0 + y) * PLAT_CON_W + (sx + x0)], w * sizeof(uint32_t));
    }
    s.dirty = true;
}

// ---- Sound device ----------------------------------------------------------------------

// 8192 bytes: the smallest multiple of 4096 that holds two 4096-byte blocks. The engine
// writes the block after the one being played, so the delay from mixing to hearing is one
// to two blocks plus the device's own buffer whatever the ring's size; a bigger ring would
// only replay older sound when refills come late.
constexpr uint32_t PLAT_SOUND_RING_BYTES = 8192;

// Whether n bytes written at offset stay inside the ring.
constexpr bool plat_sound_block_fits(uint32_t offset, uint32_t n) {
    return offset <= PLAT_SOUND_RING_BYTES && n <= PLAT_SOUND_RING_BYTES - offset;
}

// The wave-out volume's two 16-bit halves as one gain for mono sound, 0..0xFFFF: their mean.
constexpr uint32_t plat_volume_gain(uint32_t volume) {
    return ((volume & 0xFFFF) + (volume >> 16)) / 2;
}
