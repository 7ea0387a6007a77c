// The menu pages and what their items do: main page, sound setup with the music and
// effect tests, keyboard setup with the key redefinition, credits.
#pragma once

#include <cstdint>

#include "frontend/menu.h"

extern const menu_item main_page[];
extern const menu_item sound_page[];
extern const menu_item music_page[];
extern const menu_item sfx_page[];
extern const menu_item keyboard_page[];
extern const menu_item credits_page[];

// The arrow keys in every slot: up, right, down, left for each plane orientation.
extern const uint8_t key_defaults[12];
// Names of the scan codes 0x00..0x53 as the redefinition shows them.
constexpr int KEY_NAMES = 0x54;
extern const char* const key_names[KEY_NAMES];
// The name of any scan code, also of those past the table.
const char* key_name(uint8_t scan);

// The twelve steps of REDEFINE KEYS over the cube picture, then the final prompt.
void keys_redefine();
