// The null backend's tick timer: the ticks run at the wait points on the calling thread,
// on the schedule of the steady clock.
#include <chrono>
#include <thread>

#include "platform/null/null_state.h"
#include "platform/platform.h"

using null_clock = std::chrono::steady_clock;

static const null_clock::time_point started = null_clock::now();  // the program's start

static void (*timer_tick)() = nullptr;       // what each tick calls (none: no timer runs)
static null_clock::duration timer_period{};  // the time between two ticks
static null_clock::time_point timer_next;    // when the next tick is due
static bool in_tick = false;  // a tick that waits must not start another

int plat_timer_start(uint32_t period_ms, void (*tick)()) {
    if (!tick || period_ms == 0) return 0;
    timer_period = std::chrono::milliseconds(period_ms);
    timer_next = null_clock::now() + timer_period;
    timer_tick = tick;
    return 1;
}

void plat_timer_stop() {
    timer_tick = nullptr;
}

void null_timer_catch_up() {
    if (!timer_tick || in_tick) return;
    auto now = null_clock::now();
    // After a long stall resume the schedule instead of running a burst of ticks.
    if (now - timer_next > 5 * timer_period) timer_next = now;
    in_tick = true;
    while (timer_tick && now >= timer_next) {
        timer_next += timer_period;
        timer_tick();
    }
    in_tick = false;
}

void null_timer_wait() {
    if (!timer_tick || in_tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    std::this_thread::sleep_until(timer_next);
    null_timer_catch_up();
}

void plat_wait_ticks(const std::atomic<uint32_t>* ticks, uint32_t seen) {
    null_timer_catch_up();
    while (ticks->load() == seen) {
        bool running = timer_tick && !in_tick;
        null_timer_wait();
        if (!running) return;  // nothing would change the counter: one rest, then back
    }
}

uint32_t null_elapsed_ms() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(null_clock::now() - started);
    return uint32_t(ms.count());
}
