// The status panel at the right edge of the play screen, and the training mark.
#pragma once

#include <cstdint>

enum : uint8_t {
    PANEL_SCORE = 1,
    PANEL_CHARGES = 2,
    PANEL_LENGTH = 4,
    PANEL_TIME = 8,
    PANEL_LIVES = 16,
    PANEL_TIME_QUIET = 32,
    PANEL_ALL = 255,
};

void panel_frame();
void panel_update(uint8_t flags);
void training_mark();
