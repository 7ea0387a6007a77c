// The web backend's tick timer and waits. A page has one thread: the ticks that are due
// run at the wait points and message polls, on the clock of performance.now(), and a
// wait hands the browser its turn until the next tick or an event (no busy waiting).
#include <emscripten.h>

#include "platform/platform.h"
#include "platform/web/web_state.h"

static bool timer_on = false;     // a timer was started and not stopped
static double timer_period = 10;  // its period in milliseconds
static double timer_next = 0;  // when the next tick is due, in page milliseconds
static void (*timer_tick)() = nullptr;  // what each tick calls
static bool in_tick = false;  // a tick that takes a message must not start another
// A wait rounds up to whole milliseconds: a tick due within this much runs now rather
// than after another, shorter wait for the remainder.
constexpr double EARLY_MS = 1.0;
// Longer than a prompt's sleep (web_window.cpp): a stall beyond this is a page in the
// background, whose missed ticks are dropped.
constexpr double STALL_MS = 500;

int plat_timer_start(uint32_t period_ms, void (*tick)()) {
    if (!tick || period_ms == 0) return 0;
    timer_on = true;
    timer_period = period_ms;
    timer_tick = tick;
    timer_next = emscripten_get_now() + period_ms;
    return 1;
}

void plat_timer_stop() {
    timer_on = false;
    timer_tick = nullptr;
}

void web_timer_catch_up() {
    if (!timer_on || in_tick) return;
    double now = emscripten_get_now();
    // After a long stall (a tab in the background) resume the schedule instead of
    // running a burst of catch-up ticks.
    if (now - timer_next > STALL_MS) timer_next = now;
    in_tick = true;
    while (timer_on && timer_tick && now + EARLY_MS >= timer_next) {
        timer_next += timer_period;
        timer_tick();
    }
    in_tick = false;
}

static double last_wake_ms = 0;  // when the page's frame wait last ends
double web_frame_wait_ms() {
    double now = emscripten_get_now();
    double ms = web_timer_ms_to_next();
    double spacing = 16 - (now - last_wake_ms);
    if (spacing > ms) ms = spacing;
    if (ms > 16) ms = 16;  // no timer: the caller still gets its turn back
    last_wake_ms = now + ms;
    return ms;
}

double web_timer_ms_to_next() {
    if (!timer_on) return 1e9;
    double left = timer_next - EARLY_MS - emscripten_get_now();
    return left > 0 ? left : 0;
}

void plat_wait_ticks(const std::atomic<uint32_t>* ticks, uint32_t seen) {
    web_timer_catch_up();
    web_present_if_changed();
    if (ticks->load() != seen) return;
    if (!timer_on) {
        // Nothing would change the counter: give the caller one period's rest.
        web_sleep(10);
        return;
    }
    // At most one wake per frame's time: the browser shows no more frames than that.
    while (ticks->load() == seen && timer_on) {
        web_sleep(web_frame_wait_ms());
        web_timer_catch_up();
        web_present_if_changed();
    }
}
