// The optional calls of platform.h, the same for every backend: each goes to the hook
// that the backend set, or does the default without one.
#include "platform/common/plat_optional.h"

#include "platform/platform.h"

plat_optional_hooks plat_optional;

void plat_text_entry(int on) {
    if (plat_optional.text_entry) plat_optional.text_entry(on);
}

int plat_touch_only() {
    return plat_optional.touch_only ? plat_optional.touch_only() : 0;
}
