// The window icon of the build that carries one: the crest's medallion in the game
// palette, as the desktop icons show it.
#pragma once

#include <cstdint>

constexpr int ICON_SIDE = 64;

// Draws the icon from a run-length crest image (crest_size bytes) and a 768-byte palette of
// 6-bit levels into side x side pixels 0xAARRGGBB; false for a damaged image.
bool v_icon_from_crest(const uint8_t* crest, uint32_t crest_size, const uint8_t* palette, int side,
                       uint32_t* argb);
// Gives the window the icon drawn from the archive's "CRESTPIC.HPX" and "TQ_PAL.COL";
// without them the window keeps none.
void v_window_icon();
