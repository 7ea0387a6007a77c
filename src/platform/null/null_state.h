// What the null backend's files share: the clock that runs the timer's ticks, and the
// entry's options (a timed close request, a key pressed at intervals, a report at exit).
#pragma once

#include <atomic>
#include <cstdint>

// Runs the timer's ticks that are due by now (on the calling thread).
void null_timer_catch_up();
// Sleeps until the next tick is due (10 ms when no timer runs) or the next message, then
// runs the tick.
void null_timer_wait();

// Milliseconds since the program started, on the steady clock.
uint32_t null_elapsed_ms();

// What the entry's options ask for (0: nothing): a close request this many milliseconds
// after the start, and Enter pressed every so many milliseconds until then.
extern uint32_t null_close_after_ms;
extern uint32_t null_press_every_ms;
// A close request as soon as this file exists (nullptr: none), looked for every 50 ms.
extern const char* null_close_when;
// 1: plat_exit prints what the run did on standard error (the palettes set, the sound
// bytes mixed, whether the close request was delivered).
extern uint8_t null_report;
extern std::atomic<uint32_t> null_palettes_set;
extern std::atomic<uint64_t> null_sound_bytes;
extern uint8_t null_closed;
