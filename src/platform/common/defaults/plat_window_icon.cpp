// Default of an optional call of platform.h: a backend without window icons ignores the icon.
#include "platform/platform.h"

void plat_window_icon(const uint32_t*, int, int) {}
