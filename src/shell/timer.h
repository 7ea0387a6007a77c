// The tick timer (100 ticks a second at start-up's period of 10 ms).
#pragma once

#include <atomic>
#include <cstdint>

// Counts timer periods; written only by the timer callback.
extern std::atomic<uint32_t> ticks;
// 1000 / period, set by timer_start.
extern uint32_t ticks_per_sec;
// Called by the timer after each count (the sound refill), or none.
extern std::atomic<void (*)()> timer_hook;
// 1 while the periodic source runs (0 when timer_start could not start it).
extern uint8_t timer_running;

void timer_start(uint32_t resolution, uint32_t period);
// The game's timer as start-up starts it (and every session of the tests, tools and
// benchmarks): a tick every 10 ms.
void timer_start_game();
void timer_stop();
void timer_tick();
// Sleeps until ticks differs from seen: every tick-driven wait goes through here.
void timer_wait_change(uint32_t seen);
// Waits for the next tick (reads ticks, then waits for it to change).
void timer_wait_next();
