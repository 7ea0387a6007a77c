// Text in the built-in small font and in the archive's big font.
#pragma once

#include <cstdint>

extern int32_t text_x, text_y;   // where v_puts writes next (small font)
extern const uint8_t* font_big;  // "TQ_FONT.DAT"

void v_glyph();
void v_puts(const char* s);
void v_text(uint16_t x, uint16_t y, uint16_t line_step, const char* s);
void v_bigtext(uint16_t x, uint16_t y, uint16_t line_step, const char* s);
void v_bigtext_back(uint16_t x, uint16_t y, uint16_t line_step, const char* s);

// Checks a big-font entry of `size` bytes: its offset table and every glyph image.
bool font_big_valid(const uint8_t* font, uint32_t size);
