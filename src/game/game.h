// A game: level titles, attempts, the play loop, deaths, exits, game over and victory.
#pragma once

#include <cstdint>

extern uint16_t levels_left;
extern uint32_t score;
extern uint16_t lives;
extern uint32_t next_life;
extern uint8_t scoring;  // 1 normal play, 0 training
extern uint16_t charges_left;
extern uint16_t time_left;
extern uint8_t dead;
extern uint32_t exit_bonus;
extern uint16_t straight_steps;
extern uint8_t turn_queue[4];
extern uint8_t queue_in, queue_out;
extern uint32_t next_step_at, next_second_at;

// What one pass of the play loop ended with: play goes on, or how the attempt ended.
enum : uint8_t { PLAY_ON, END_LEAVE, END_RESTART, END_EXIT, END_DEATH };
// One pass of the play loop: keys, the clock, the animation and, when it is due, a step.
uint8_t play_pass();

// The starting values of a new game (the main menu's start choice).
void game_new();
// The hall of fame, shown when a game ends by game over or by finishing the last level;
// set by the program's top, which owns the front end (none: the game just ends).
extern void (*game_end_hook)();
void play_game();
// Palette entry 250 takes entry 234's colour for the fades between screens.
void palette_250_from_234();
