// Default of an optional call of platform.h: a keyboard is at hand.
#include "platform/platform.h"

int plat_touch_only() {
    return 0;
}
