// The game's random numbers: a linear congruential generator whose state a game record
// keeps, so that a game plays again the same.
#pragma once

#include <cstdint>

// Linear congruential state, 1 at start.
extern uint32_t rnd_state;
// A number in 0..n-1.
uint32_t rnd(uint32_t n);
// Seeds the state from the calendar time.
void rnd_seed();
