// The default key map and the names of the keys as the keyboard setup shows them.
#pragma once

#include <cstdint>

// The arrow keys in every slot: up, right, down, left for each plane orientation.
extern const uint8_t key_defaults[12];
// Names of the scan codes 0x00..0x53 as the redefinition shows them.
constexpr int KEY_NAMES = 0x54;
extern const char* const key_names[KEY_NAMES];  // 0: "<none>"
// The name of any scan code, also of those past the table.
const char* key_name(uint8_t scan);
