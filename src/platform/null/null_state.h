// What the null backend's files share: the clock that runs the timer's ticks.
#pragma once

#include <cstdint>

// Runs the timer's ticks that are due by now (on the calling thread).
void null_timer_catch_up();
// Sleeps until the next tick is due (10 ms when no timer runs), then runs it.
void null_timer_wait();
