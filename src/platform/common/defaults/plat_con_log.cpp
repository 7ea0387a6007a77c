// Default of an optional call of platform.h: the console's text is not kept.
#include "platform/platform.h"

void plat_con_log(const char*) {}
