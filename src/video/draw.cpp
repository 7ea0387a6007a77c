// The pen-driven primitives (runs, boxes, frames, block copies) and the run-length
// image decoder and checker. Rows step by v_pitch; nothing is written off the screen.
#include <algorithm>
#include <cstring>

#include "video/video.h"

int32_t pen_x = 0, pen_y = 0;
uint32_t pen_w = 0, pen_h = 0;
uint8_t pen_color = 0;

static inline uint32_t rd16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Row copies and fills go through the C library, whose code picks the widest moves the
// machine has; kept out of line so that the compiler, knowing a row is at most 640
// bytes, does not put a slow string instruction in their place.
[[gnu::noinline]] static void copy_bytes(uint8_t* dst, const uint8_t* src, size_t n) {
    std::memcpy(dst, src, n);
}

[[gnu::noinline]] static void fill_bytes(uint8_t* dst, uint8_t color, size_t n) {
    std::memset(dst, color, n);
}

// Fills columns [x, x + w) of row y, clipped to the screen.
static void fill_span(uint8_t* buffer, int64_t x, int64_t y, int64_t w, uint8_t color) {
    if (!buffer || y < 0 || y >= SCREEN_H) return;
    int64_t x0 = std::max<int64_t>(x, 0);
    int64_t x1 = std::min<int64_t>(x + w, SCREEN_W);
    if (x0 >= x1) return;
    fill_bytes(buffer + y * v_pitch + x0, color, size_t(x1 - x0));
}

// Fills the rectangle [x, x + w) x [y, y + h), clipped to the screen.
static void fill_rect(uint8_t* buffer, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t color) {
    int64_t y0 = std::max<int64_t>(y, 0);
    int64_t y1 = std::min<int64_t>(y + h, SCREEN_H);
    for (int64_t r = y0; r < y1; r++) fill_span(buffer, x, r, w, color);
}

void v_hline() {
    fill_span(v_target, pen_x, pen_y, pen_w, pen_color);
}

void v_hline_to(uint8_t* buffer) {
    fill_span(buffer, pen_x, pen_y, pen_w, pen_color);
}

void v_vline() {
    // Only the low 16 bits of the height count.
    fill_rect(v_target, pen_x, pen_y, 1, pen_h & 0xFFFF, pen_color);
}

void v_box() {
    fill_rect(v_target, pen_x, pen_y, pen_w, pen_h, pen_color);
}

void v_frame() {
    // The pen wraps like the 32-bit registers it stands for, whatever the caller gave.
    int32_t x = pen_x;
    v_hline();
    v_vline();
    pen_x = int32_t(uint32_t(x) + pen_w - 1);
    v_vline();
    pen_x = x;
    pen_y = int32_t(uint32_t(pen_y) + pen_h - 1);
    v_hline();
}

void v_blit(const uint8_t* source, int32_t source_pitch) {
    if (!source || !v_target) return;
    int64_t x0 = std::max<int64_t>(pen_x, 0);
    int64_t x1 = std::min<int64_t>(int64_t(pen_x) + pen_w, SCREEN_W);
    int64_t y0 = std::max<int64_t>(pen_y, 0);
    int64_t y1 = std::min<int64_t>(int64_t(pen_y) + pen_h, SCREEN_H);
    if (x0 >= x1 || y0 >= y1) return;
    // A clipped corner starts that far into the source.
    const uint8_t* src = source + (y0 - pen_y) * source_pitch + (x0 - pen_x);
    uint8_t* dst = v_target + y0 * v_pitch + x0;
    size_t n = size_t(x1 - x0);
    for (int64_t r = y0; r < y1; r++) {
        copy_bytes(dst, src, n);
        src += source_pitch;
        dst += v_pitch;
    }
}

void v_rle_to(const uint8_t* image, uint8_t* buffer) {
    if (!image || !buffer) return;
    uint32_t w = rd16(image);
    uint32_t h = rd16(image + 2);
    // Images are checked row by row when they are bound, so the header's box bounds
    // every pixel: an image whose box leaves the screen is not drawn at all.
    if (pen_x < 0 || pen_y < 0 || int64_t(pen_x) + w > SCREEN_W || int64_t(pen_y) + h > SCREEN_H)
        return;
    v_rle_unpack(image, buffer + int64_t(pen_y) * v_pitch + pen_x, v_pitch);
}

void v_rle_unpack(const uint8_t* image, uint8_t* pixels, int32_t pitch) {
    uint32_t h = rd16(image + 2);
    const uint8_t* p = image + 4;
    uint8_t* row = pixels;
    for (uint32_t r = 0; r < h; r++, row += pitch) {
        uint8_t* d = row;
        for (;;) {
            uint32_t c = *p++;
            if (c == 0) {
                uint32_t s = *p++;
                if (s == 0) break;
                d += s;
            } else if (c < 0x80) {
                copy_bytes(d, p, c);
                p += c;
                d += c;
            } else {
                uint32_t n = 256 - c;
                fill_bytes(d, *p++, n);
                d += n;
            }
        }
    }
}

void v_rle(const uint8_t* image) {
    v_rle_to(image, v_target);
}

bool rle_valid(const uint8_t* image, uint32_t size) {
    if (!image || size < 4) return false;
    uint32_t w = rd16(image);
    uint32_t h = rd16(image + 2);
    if (h < 1 || h > uint32_t(SCREEN_H) || w > uint32_t(SCREEN_W)) return false;
    uint64_t pos = 4;
    for (uint32_t r = 0; r < h; r++) {
        // Skips only move the pen; what counts is where the last written pixel lies.
        uint64_t col = 0;
        for (;;) {
            if (pos >= size) return false;
            uint32_t c = image[pos++];
            if (c == 0) {
                if (pos >= size) return false;
                uint32_t s = image[pos++];
                if (s == 0) break;
                col += s;
            } else if (c < 0x80) {
                if (pos + c > size) return false;
                pos += c;
                col += c;
                if (col > w) return false;
            } else {
                if (pos >= size) return false;
                pos++;
                col += 256 - c;
                if (col > w) return false;
            }
        }
    }
    return true;
}
