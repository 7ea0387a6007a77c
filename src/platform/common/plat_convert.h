// The 8-bit display with its 256-entry palette turned into 32-bit pixels, as the windowed
// backends present it (header-only so that the presentation benchmark measures exactly
// this code).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Palette entries (red, green, blue, flags; 8-bit levels) as opaque ARGB8888 pixels.
inline void plat_palette_argb(const uint8_t entries[1024], uint32_t out[256]) {
    for (int i = 0; i < 256; i++)
        out[i] = 0xFF000000u | uint32_t(entries[4 * i]) << 16 | uint32_t(entries[4 * i + 1]) << 8 |
                 entries[4 * i + 2];
}

// The same as opaque pixels whose bytes in memory are red, green, blue, alpha (a canvas's
// RGBA image, on a little-endian machine).
inline void plat_palette_rgba(const uint8_t entries[1024], uint32_t out[256]) {
    for (int i = 0; i < 256; i++)
        out[i] = 0xFF000000u | uint32_t(entries[4 * i + 2]) << 16 |
                 uint32_t(entries[4 * i + 1]) << 8 | entries[4 * i];
}

// Converts width x height pixels; src_pitch in bytes, dst_pitch in bytes.
inline void plat_convert_frame(const uint8_t* src, int32_t src_pitch, const uint32_t pal[256],
                               uint8_t* dst, int32_t dst_pitch, int width, int height) {
    for (int y = 0; y < height; y++) {
        const uint8_t* s = src + intptr_t(y) * src_pitch;
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + intptr_t(y) * dst_pitch);
        int x = 0;
        // Four pixels from one 32-bit read: the look-ups are then independent.
        for (; x + 4 <= width; x += 4) {
            uint32_t quad;
            std::memcpy(&quad, s + x, 4);
            if constexpr (std::endian::native == std::endian::little) {
                d[x] = pal[quad & 0xFF];
                d[x + 1] = pal[(quad >> 8) & 0xFF];
                d[x + 2] = pal[(quad >> 16) & 0xFF];
                d[x + 3] = pal[quad >> 24];
            } else {
                d[x] = pal[quad >> 24];
                d[x + 1] = pal[(quad >> 16) & 0xFF];
                d[x + 2] = pal[(quad >> 8) & 0xFF];
                d[x + 3] = pal[quad & 0xFF];
            }
        }
        for (; x < width; x++) d[x] = pal[s[x]];
    }
}
