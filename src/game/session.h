// The state a session of the game starts from, whatever ran before it in the process.
#pragma once

// The default key map (shell/keymap.h) and settings of play (absolute control, a step every
// 7 ticks, scoring on), the random numbers' first seed, an empty keyboard state and a worm
// of no length. The tests, tqpilot, the benchmarks and the fuzz targets begin each session
// with it instead of setting these by hand.
void game_session_reset();
