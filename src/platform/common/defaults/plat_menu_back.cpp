// Default of an optional call of platform.h: no page to go back to; the game stays at its
// menu.
#include "platform/platform.h"

void plat_menu_back() {}
