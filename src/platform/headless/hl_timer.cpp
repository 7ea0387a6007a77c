// The headless backend's tick timer: its callback runs on the main thread at each
// virtual tick (hl_advance), which the waits move on.
#include "platform/headless/headless.h"
#include "platform/headless/hl_state.h"

int plat_timer_start(uint32_t period_ms, void (*tick)()) {
    if (!tick || period_ms == 0 || !hl.timer_present) return 0;
    hl.timer_period = period_ms;
    hl.timer_tick = tick;
    hl.timer_running = true;
    return 1;
}

void hl_set_timer_device(int present) {
    hl.timer_present = present != 0;
}

void plat_timer_stop() {
    hl.timer_running = false;
    hl.timer_tick = nullptr;
}

void plat_wait_ticks(const std::atomic<uint32_t>* ticks, uint32_t seen) {
    // Without a running timer nothing would ever change the counter: one tick, then
    // back to the caller, whose loop meets the runner's close request in time.
    for (int i = 0; i < 100000 && ticks->load() == seen; i++) {
        hl_advance();
        if (!hl.timer_running) break;
    }
}
