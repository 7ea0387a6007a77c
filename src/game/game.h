// A game: level titles, attempts, the play loop, deaths, exits, game over and victory.
#pragma once

#include <cstdint>
#include <string>

struct rp_header;

extern uint16_t levels_left;         // levels after the current one
extern uint32_t score;               // the game's score
extern uint16_t lives;               // lives left
extern uint32_t next_life;           // the score past which an extra life comes
extern uint8_t scoring;              // 1 normal play, 0 training
extern uint16_t charges_left;        // charges to eat before the exit shows
extern uint16_t time_left;           // seconds on the panel
extern uint8_t dead;                 // non-zero once this attempt ended in a death
extern uint32_t exit_bonus;          // the score the last exit gave
extern uint16_t straight_steps;      // scoring steps since the last turn (the challenge at 4000)
extern uint8_t turn_queue[4];        // turns pressed and not yet stepped
extern uint8_t queue_in, queue_out;  // its write and read positions, modulo 4
extern uint32_t next_step_at, next_second_at;  // tick of the next worm step, of the next second
// Worm steps taken since the game started (training included), and those of them taken
// after the game clock had passed the tick they were due at.
extern uint32_t steps_played;
extern uint32_t play_steps_late;
// How the last game ended (RP_END_LEFT, RP_END_GAME_OVER, RP_END_VICTORY) and its score
// then (the hall of fame clears score).
extern uint8_t game_end;         // RP_END_ of the last game
extern uint32_t game_end_score;  // its score at the end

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
// Whether a record's animated objects are those of the levels loaded (false with one line
// in why when it cannot be theirs).
bool game_record_fits(const rp_header& h, std::string& why);
// Palette entry 250 takes entry 234's colour for the fades between screens.
void game_palette_250_from_234();
// A level title's layout: the title in the big font at (256, 128), a line of line_width
// pixels under it, the text (if any) in the small font below.
void game_title_page(const char* title, const char* text, uint32_t line_width);
