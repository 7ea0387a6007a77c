// Default of an optional call of platform.h: nothing can be dropped on the window.
#include "platform/platform.h"

const char* plat_drop_take() {
    return nullptr;
}
