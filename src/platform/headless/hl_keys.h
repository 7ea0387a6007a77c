// The US keyboard as the headless backend types on it: the character a PC set-1 key
// gives, and the key (and shift) that types a given ASCII character.
#pragma once

#include <cstdint>

// Character of the key with or without shift: printable ASCII, or Enter 13, Esc 27,
// Backspace 8, Tab 9; 0 for keys that give none (arrows, shifts, function keys...).
uint8_t hl_us_char(uint8_t scan, bool shift);

// The key that types ch (main block preferred over the keypad); 0 when no key does.
// *shift tells whether shift is needed for it.
uint8_t hl_us_scan(uint8_t ch, bool* shift);
