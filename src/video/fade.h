// The palette fade that ends a screen.
#pragma once

#include <cstdint>

// Blacks out palette entries 0..127 and takes 128..255 from grey level 63 down to 1, one
// step a tick, while the music volume falls by music_step a step (restored afterwards);
// then clears the screen and puts the palette back.
void v_fade(uint8_t music_step);
