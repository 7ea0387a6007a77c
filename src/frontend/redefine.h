// The key redefinition of the keyboard setup page, and the names it shows for keys.
#pragma once

#include <cstdint>

// The arrow keys in every slot: up, right, down, left for each plane orientation.
extern const uint8_t keys_defaults[12];
// Names of the scan codes 0x00..0x53 as the redefinition shows them.
constexpr int KEY_NAMES = 0x54;
extern const char* const keys_names[KEY_NAMES];  // 0: "<none>"
// The name of any scan code, also of those past the table.
const char* keys_name(uint8_t scan);

// The twelve steps of REDEFINE KEYS over the cube picture, then the final prompt.
void keys_redefine();
