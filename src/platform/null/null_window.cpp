// The null backend's window and messages: there is no window and no input, so no message
// ever comes; a wait lasts until the next tick.
#include "platform/null/null_state.h"
#include "platform/platform.h"

int plat_window_open(const char*, int, int) {
    return 1;
}

int plat_screen_width() {
    return 640;
}
int plat_screen_height() {
    return 480;
}

void plat_cursor_show(int) {}

int plat_msg_take(plat_msg*) {
    null_timer_catch_up();
    return 0;
}

void plat_msg_wait() {
    null_timer_wait();
}
