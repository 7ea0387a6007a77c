// The choice of how the picture is fitted to a window or screen, the same for every backend:
// the command line sets it, a backend that scales reads it.
#include "platform/platform.h"

uint8_t plat_scaling_mode = PLAT_SCALE_SHARP;

void plat_display_scaling(int mode) {
    if (mode == PLAT_SCALE_INTEGER || mode == PLAT_SCALE_STRETCH)
        plat_scaling_mode = uint8_t(mode);
    else
        plat_scaling_mode = PLAT_SCALE_SHARP;
}
