// The optional calls of platform.h: a backend that has something to do for one sets its
// hook (before or as its window opens); without one the call does nothing, or gives its
// default answer.
#pragma once

struct plat_optional_hooks {
    void (*text_entry)(int on) = nullptr;
    int (*touch_only)() = nullptr;
};

extern plat_optional_hooks plat_optional;
