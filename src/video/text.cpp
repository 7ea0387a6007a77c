// Text in the two fonts: the built-in 8 x 16 bitmap font drawn in pen_color, and the
// big font, a table of run-length glyph images from the archive with their own colours.
#include "video/text.h"

#include "shell/console.h"
#include "shell/keyboard.h"
#include "video/video.h"

int32_t text_x = 0, text_y = 0;
const uint8_t* font_big = nullptr;

// Assembled byte by byte, low byte first, so an offset may lie at any alignment.
static inline uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static inline uint32_t rd16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Big-font table entries looked up: codes below 128.
constexpr uint32_t FONT_BIG_TABLE = 128 * 4;

// Draws text_char at text_x, text_y and moves text_x past it. The font starts with bytes per row,
// rows and a 16-bit spacing, then a table of 32-bit offsets counted from the font's start; a glyph
// is its width byte followed by its rows.
void v_glyph() {
    const uint8_t* f = font_small;
    uint32_t off = rd32(f + 4 + 4 * uint32_t(text_char));
    if (off == 0) return;  // code 0 has no glyph
    uint32_t bytes_per_row = f[0];
    uint32_t rows = f[1];
    uint32_t spacing = rd16(f + 2);
    const uint8_t* g = f + off;
    int32_t w = g[0];
    const uint8_t* bits = g + 1;
    uint8_t* target = v_target;
    // Bit 0 of a row's first byte is its rightmost pixel, at text_x + w.
    for (uint32_t r = 0; r < rows; r++) {
        int64_t y = int64_t(text_y) + r;
        int64_t x = int64_t(text_x) + w;
        // A clipped row is still walked to its end, since bits must step over its bytes to reach
        // the next row.
        bool row_on = target && y >= 0 && y < SCREEN_H;
        for (uint32_t b = 0; b < bytes_per_row; b++) {
            uint32_t byte = *bits++;
            for (int k = 0; k < 8; k++, x--) {
                if ((byte >> k & 1) && row_on && x >= 0 && x < SCREEN_W)
                    target[y * v_pitch + x] = pen_color;
            }
        }
    }
    // Width 7 with spacing 1 moves text_x from 100 to 108, even when the glyph was clipped away.
    text_x += w + int32_t(spacing);
}

// A newline gets no special treatment here; v_text is the one that breaks lines.
void v_puts(const char* s) {
    for (; *s; s++) {
        text_char = uint8_t(*s);
        v_glyph();
    }
}

void v_text(uint16_t x, uint16_t y, uint16_t line_step, const char* s) {
    text_x = x;
    text_y = y;
    for (; *s; s++) {
        if (*s == '\n') {
            text_x = x;
            text_y += line_step;
            continue;
        }
        text_char = uint8_t(*s);
        v_glyph();
    }
}

// Shares text_x and text_y with the small font and overwrites pen_x and pen_y for v_rle_to.
static void bigtext(uint16_t x, uint16_t y, uint16_t line_step, const char* s, uint8_t* buffer) {
    text_x = x;
    text_y = y;
    for (; *s; s++) {
        uint8_t c = uint8_t(*s);
        if (c == '\n') {
            text_x = x;
            text_y += line_step;
            continue;
        }
        // Codes from 128 up would index past the offset table; they are dropped without advancing.
        if (c >= 128 || !font_big) continue;
        uint32_t off = rd32(font_big + 4 * c);
        if (off == 0) continue;
        const uint8_t* glyph = font_big + off;
        pen_x = text_x;
        pen_y = text_y;
        // The advance comes from the image header, so a glyph v_rle_to refuses at the screen edge
        // still takes its space.
        text_x += int32_t(rd16(glyph)) + 2;
        v_rle_to(glyph, buffer);
    }
}

void v_bigtext(uint16_t x, uint16_t y, uint16_t line_step, const char* s) {
    bigtext(x, y, line_step, s, v_target);
}

void v_bigtext_back(uint16_t x, uint16_t y, uint16_t line_step, const char* s) {
    bigtext(x, y, line_step, s, v_back);
}

bool font_big_valid(const uint8_t* font, uint32_t size) {
    if (!font || size < FONT_BIG_TABLE) return false;
    // Code 0 ends a string, so bigtext never looks up its entry.
    for (uint32_t c = 1; c < 128; c++) {
        uint32_t off = rd32(font + 4 * c);
        if (off == 0) continue;
        // Testing off first keeps size - off from wrapping below zero.
        if (off >= size || !rle_valid(font + off, size - off)) return false;
    }
    return true;
}
