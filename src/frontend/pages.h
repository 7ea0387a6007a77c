// The menu pages and what their items do: main page, sound setup with the music and
// effect tests, keyboard setup (its key redefinition is frontend/redefine.h), credits.
#pragma once

#include <cstdint>

#include "frontend/menu.h"

extern const menu_item main_page[];
extern const menu_item sound_page[];
extern const menu_item music_page[];
extern const menu_item sfx_page[];
extern const menu_item keyboard_page[];
extern const menu_item credits_page[];
