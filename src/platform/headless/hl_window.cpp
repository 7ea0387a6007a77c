// The headless backend: no window, a virtual clock that moves only while the program
// waits with nothing to do, scripted input and an 8-bit display kept in memory.
// A run with the same script and calendar time is repeatable to the byte. This file:
// the clock, the window and messages.
#include <cstdio>

#include "platform/headless/headless.h"
#include "platform/headless/hl_state.h"

hl_state hl;

// Virtual ticks the program gets to end after the runner's close request before the
// runner gives up on it (a program that never takes messages again would hang).
constexpr uint32_t HL_CLOSE_GRACE = 6000;
static uint32_t hl_close_tick = 0;  // virtual tick of the runner's close request

void hl_reset() {
    hl = hl_state();
    hl_close_tick = 0;
}

static void hl_push(uint8_t type, uint32_t value) {
    hl.queue.push_back(plat_msg{type, value});
}

// One virtual tick: the device plays the tick's samples, then the timer's callback, then the
// input of that tick, then the runner's close request once the tick limit is reached.
void hl_advance() {
    hl.vticks++;
    // The device plays the tick's samples before the timer's callback looks at it.
    hl_sound_advance(HL_SAMPLES_PER_TICK);
    if (hl.timer_running && hl.timer_tick) hl.timer_tick();
    hl_deliver_due();
    if (hl.max_ticks && !hl.close_sent && hl.vticks >= hl.max_ticks) {
        hl_push(PLAT_MSG_CLOSE, 0);
        hl.close_sent = true;
        hl_close_tick = hl.vticks;
    }
    if (hl.close_sent && hl.vticks - hl_close_tick >= HL_CLOSE_GRACE) {
        std::fprintf(stderr,
                     "tqworm-headless: the program did not end within %u ticks of the "
                     "close request\n",
                     HL_CLOSE_GRACE);
        plat_exit(3);
    }
}

// ---- Window and messages -----------------------------------------------------------

int plat_window_open(const char* title, int, int) {
    hl.window_open = true;
    hl.title = title ? title : "";
    return 1;
}

int plat_screen_width() {
    return 1024;
}
int plat_screen_height() {
    return 768;
}
void plat_cursor_show(int show) {
    hl.cursor_shown = show ? 1 : 0;
}

int plat_msg_take(plat_msg* m) {
    hl_deliver_due();
    if (hl.queue.empty()) return 0;
    *m = hl.queue.pop_front();
    return 1;
}

void plat_msg_wait() {
    hl_deliver_due();
    if (!hl.queue.empty()) return;
    hl_advance();
    if (hl.queue.empty() && hl.autokey) {
        hl_push(PLAT_MSG_KEYDOWN, 0x1C);
        hl_push(PLAT_MSG_CHAR, 13);
        hl_push(PLAT_MSG_KEYUP, 0x1C);
    }
}

// ---- Runner controls -------------------------------------------------------------------

void hl_set_autokey(int on) {
    hl.autokey = on != 0;
}
void hl_set_touch_only(int on) {
    hl.touch_only = on != 0;
}
int plat_touch_only() {
    return hl.touch_only ? 1 : 0;
}
void hl_set_max_ticks(uint32_t n) {
    hl.max_ticks = n;
}
uint32_t hl_virtual_ticks() {
    return hl.vticks;
}
