// What the recorder (recorder.cpp) and the player (player.cpp) of game records share; not
// for use outside this folder.
#pragma once

#include <cstdint>

// The clock as the game sees it, and where the game started on it (the recorder's).
extern uint32_t rp_clock;
extern uint32_t rp_start;
// Takes the shots asked for whose tick the clock has reached, as the game left the screen.
void rp_take_shots();

// The player's side of a game's start and end: where the record's clock started, and the
// record marked diverged when the game ended before it did.
uint32_t rp_play_clock_start();
void rp_play_game_end();
