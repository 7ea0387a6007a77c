// The start-up console: the log drawn glyph by glyph into the ordinary window with the
// built-in font, wrapping and scrolling inside it, and the two error reports.
#include "shell/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/keyboard.h"

static void* con_window = nullptr;         // the window the console draws in
static const uint8_t* con_font = nullptr;  // the glyphs of the small font
static int con_top = 0, con_bottom = 0, con_left = 0, con_right = 0;  // the client area
static int con_x0 = 0, con_right_limit = 0, con_bottom_limit = 0;     // margin, wrap, scroll
static int con_x = 0, con_y = 0;                                      // where the next glyph goes
static uint32_t con_ink = 0x000000;                                   // the text's colour
static int con_row_bytes = 1, con_height = 16;  // bytes of a glyph row; glyph height

void con_init(void* window, const uint8_t* font) {
    con_window = window;
    plat_con_client(&con_left, &con_top, &con_right, &con_bottom);
    con_right_limit = con_right - 16;
    con_bottom_limit = con_bottom - 16;
    con_x0 = con_left + 8;
    con_x = con_x0;
    con_y = con_top;
    con_ink = 0x000000;
    con_font = font;
    con_row_bytes = font[0];
    con_height = font[1];
}

static uint32_t font_offset(uint8_t c) {
    const uint8_t* p = con_font + 4 + 4 * c;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void con_print(const char* text) {
    plat_con_log(text);
    // Before con_init there is no surface to draw on; the log above still has the text.
    if (!con_font) return;
    for (const uint8_t* s = reinterpret_cast<const uint8_t*>(text); *s; ++s) {
        uint8_t c = *s;
        const uint8_t* glyph = con_font + font_offset(c);
        if (c == '\n') {
            con_x = con_x0;
            con_y += con_height;
            continue;
        }
        if (con_x > con_right_limit) {
            con_x = con_x0;
            con_y += con_height;
        }
        if (con_y > con_bottom_limit) {
            // One line up, whatever the depth: after many line feeds the glyphs may sit
            // below the window for a while, where they are clipped.
            con_y -= con_height;
            plat_con_copy(con_x0, con_top + con_height, con_right_limit, con_bottom_limit, con_x0,
                          con_top);
            plat_con_fill_bg(con_left, con_bottom - 16, con_right, con_bottom);
        }
        const uint8_t* rows = glyph + 1;
        for (int r = 0; r < con_height; ++r) {
            for (int b = 0; b < con_row_bytes; ++b) {
                uint8_t bits = rows[r * con_row_bytes + b];
                for (int k = 7; k >= 0; --k) {
                    if (bits & (1u << k))
                        plat_con_pixel(con_x + 8 * b + (7 - k), con_y + r, con_ink);
                }
            }
        }
        con_x += glyph[0];
    }
}

void con_printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    if (n > 0) {
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), fmt, again);
        con_print(text.c_str());
    }
    va_end(again);
}

uint8_t fatal_pending = 0;

void fatal_error_why(const char* text, const char* why) {
    // Standard error first: a script or launcher sees the reason even if the window goes.
    std::fprintf(stderr, "tqworm: %s\n", why);
    std::fflush(stderr);
    fatal_pending = 1;
    con_print(text);
    con_print("  press any key to exit...\n");
    key_wait();
    plat_exit(1);
}

void fatal_error(const char* text) {
    // "\n! rhf_open failed\n" says "rhf_open failed" on standard error. Nothing here
    // allocates, so that it also serves when memory has run out.
    const char* from = text + std::strspn(text, "\n! ");
    size_t n = std::strlen(from);
    while (n > 0 && (from[n - 1] == '\n' || from[n - 1] == ' ')) n--;
    char why[256];
    if (n >= sizeof why) n = sizeof why - 1;
    std::memcpy(why, from, n);
    why[n] = 0;
    fatal_error_why(text, why);
}

void soft_error(const char* text) {
    con_print(text);
    con_print("  press any key to continue...\n");
    key_wait();
}
