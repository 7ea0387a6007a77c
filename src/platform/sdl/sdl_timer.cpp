// The tick timer of the SDL backend: a thread on a steady periodic schedule that calls
// the program's tick function every period and then wakes whoever waits for a tick.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"

using timer_clock = std::chrono::steady_clock;

static std::mutex timer_mutex;                 // guards the timer's state below
static std::condition_variable timer_stop_cv;  // wakes the timer thread to end
static std::condition_variable timer_tick_cv;  // wakes plat_wait_ticks after each tick
static std::thread* timer_thread = nullptr;    // the thread that runs the ticks
// Each started timer has its own generation; a thread runs while its one is current.
static uint64_t timer_generation = 0;
static bool timer_on = false;          // a timer was started and not stopped
static uint32_t timer_period = 0;      // its period in milliseconds
static uint64_t timer_ticks_seen = 0;  // ticks counted by this file, under timer_mutex

static void timer_run(uint32_t period_ms, void (*tick)(), uint64_t generation) {
    const auto period = std::chrono::milliseconds(period_ms);
    auto next = timer_clock::now() + period;
    std::unique_lock<std::mutex> lock(timer_mutex);
    auto stopped = [generation] { return timer_generation != generation; };
    while (!stopped()) {
        if (timer_stop_cv.wait_until(lock, next, stopped)) break;
        lock.unlock();
        tick();
        lock.lock();
        timer_ticks_seen++;
        timer_tick_cv.notify_all();
        next += period;
        // After a long stall (a suspended machine) resume the schedule instead of
        // firing a burst of catch-up ticks.
        auto now = timer_clock::now();
        if (now - next > 5 * period) next = now + period;
    }
}

static void timer_stop_at_exit() {
    plat_timer_stop();
}

int plat_timer_start(uint32_t period_ms, void (*tick)()) {
    if (!tick || period_ms == 0) return 0;
    plat_timer_stop();
    static bool exit_hook = false;
    if (!exit_hook) {
        std::atexit(timer_stop_at_exit);  // a running thread must not outlive main
        exit_hook = true;
    }
    std::lock_guard<std::mutex> lock(timer_mutex);
    try {
        timer_thread = new std::thread(timer_run, period_ms, tick, ++timer_generation);
    } catch (...) {
        timer_thread = nullptr;
        return 0;
    }
    timer_on = true;
    timer_period = period_ms;
    return 1;
}

void plat_timer_stop() {
    std::thread* t;
    {
        std::lock_guard<std::mutex> lock(timer_mutex);
        t = timer_thread;
        timer_thread = nullptr;
        timer_generation++;
        timer_on = false;
    }
    timer_stop_cv.notify_all();
    timer_tick_cv.notify_all();
    if (!t) return;
    if (t->get_id() == std::this_thread::get_id()) {
        t->detach();  // stopped from its own tick: the loop ends by itself
    } else {
        t->join();
    }
    delete t;
}

bool sdl_timer_running() {
    std::lock_guard<std::mutex> lock(timer_mutex);
    return timer_on;
}

uint32_t sdl_timer_period_ms() {
    std::lock_guard<std::mutex> lock(timer_mutex);
    return timer_period;
}

void sdl_wait_tick(uint32_t timeout_ms) {
    std::unique_lock<std::mutex> lock(timer_mutex);
    uint64_t seen = timer_ticks_seen;
    timer_tick_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [seen] { return timer_ticks_seen != seen; });
}

void plat_wait_ticks(const std::atomic<uint32_t>* ticks, uint32_t seen) {
    sdl_present_if_due();
    const auto slice = std::chrono::milliseconds(sdl_present_interval_ms());
    std::unique_lock<std::mutex> lock(timer_mutex);
    while (ticks->load() == seen) {
        if (!timer_on) {
            // Nothing would change the counter: give the caller one period's rest.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        // The tick function runs outside the lock, but the notification comes under
        // it, so a tick between the test and the wait cannot be missed.
        timer_tick_cv.wait_for(lock, slice);
        if (ticks->load() != seen) break;
        lock.unlock();
        sdl_present_if_due();
        lock.lock();
    }
}
