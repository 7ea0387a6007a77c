// Default of an optional call of platform.h: a display surface that cannot be lost.
#include "platform/platform.h"

void plat_display_restore() {}
