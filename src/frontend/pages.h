// The menu pages and what their items do: main page, sound setup with the music and
// effect tests, keyboard setup (its key redefinition is frontend/redefine.h), credits.
#pragma once

#include <cstdint>

#include "frontend/menu.h"

extern const menu_item main_page[];      // START GAME ... QUIT
extern const menu_item sound_page[];     // volumes, the mix buffer, the two tests
extern const menu_item music_page[];     // one item per song
extern const menu_item sfx_page[];       // one item per effect
extern const menu_item keyboard_page[];  // control type, key redefinition, default keys
extern const menu_item credits_page[];   // frontend/credits.cpp
