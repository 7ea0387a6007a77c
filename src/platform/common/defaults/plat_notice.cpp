// Default of an optional call of platform.h: no place beside the picture; the game's own
// screen and standard error carry the line.
#include "platform/platform.h"

void plat_notice(const char*) {}
