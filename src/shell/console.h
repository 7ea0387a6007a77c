// The start-up console (the log in the ordinary window), the error reports and the
// built-in 8 x 16 font that also serves as the game's small font.
#pragma once

#include <cstdint>

// 1028 + 255 * 18 bytes: header, offset table, 255 glyph records.
constexpr uint32_t FONT_SMALL_SIZE = 1028 + 255 * 18;
extern const uint8_t font_small[FONT_SMALL_SIZE];

void con_init(void* window, const uint8_t* font);
void con_print(const char* text);
// Formats like printf, then con_print.
void con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal_error(const char* text);
void soft_error(const char* text);
