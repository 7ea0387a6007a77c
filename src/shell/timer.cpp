// The tick timer over the platform's periodic source, and the one helper through which
// tick-driven waits sleep.
#include "shell/timer.h"

#include "platform/platform.h"

std::atomic<uint32_t> ticks{0};
uint32_t ticks_per_sec = 0;
std::atomic<void (*)()> timer_hook{nullptr};
uint8_t timer_running = 0;

void timer_start(uint32_t resolution, uint32_t period) {
    // The platform's periodic source keeps its period by itself: the resolution that a
    // multimedia timer would be asked for has nothing to act on here.
    (void)resolution;
    timer_hook.store(nullptr);
    if (period == 0) period = 16;
    ticks_per_sec = 1000 / period;
    // One periodic source at a time: a second start replaces the first.
    timer_stop();
    timer_running = plat_timer_start(period, timer_tick) != 0 ? 1 : 0;
}

void timer_start_game() {
    timer_start(32, 10);
}

void timer_stop() {
    if (!timer_running) return;
    plat_timer_stop();
    timer_running = 0;
}

void timer_tick() {
    ticks.fetch_add(1, std::memory_order_relaxed);
    void (*hook)() = timer_hook.load();
    if (hook) hook();
}

void timer_wait_change(uint32_t seen) {
    plat_wait_ticks(&ticks, seen);
}

void timer_wait_next() {
    timer_wait_change(ticks.load());
}
