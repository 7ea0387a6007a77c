// Default of an optional call of platform.h: the keyboard is always there.
#include "platform/platform.h"

void plat_text_entry(int) {}
