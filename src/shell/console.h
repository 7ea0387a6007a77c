// The start-up console (the log in the ordinary window), the error reports and the
// built-in 8 x 16 font that also serves as the game's small font.
#pragma once

#include <cstdint>

// 1028 + 255 * 18 bytes: header, offset table, 255 glyph records.
constexpr uint32_t FONT_SMALL_SIZE = 1028 + 255 * 18;
extern const uint8_t font_small[FONT_SMALL_SIZE];  // built in (shell/font_small.cpp)

void con_init(void* window, const uint8_t* font);
void con_print(const char* text);
// Formats like printf, then con_print.
void con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A fatal start-up error: the text on the console, the key wait, then exit status 1. The
// reason also goes to standard error as "tqworm: REASON": `why`, or the text itself
// without its class mark.
[[noreturn]] void fatal_error(const char* text);
[[noreturn]] void fatal_error_why(const char* text, const char* why);
// Set while a fatal error waits for its key: a close request then ends with status 1 too.
extern uint8_t fatal_pending;
void soft_error(const char* text);
