// Game records: every game's start (build, level data, settings, random state) and every key
// the game took, where it took it, so that the same code plays the same game again. The
// keyboard's wait and poll routines are the seam: recording notes what each of them
// returned and how far the game clock moved; playing back answers them from the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/records/record.h"

// What the game clock and the key routines do now.
enum : uint8_t { RP_OFF, RP_RECORD, RP_REPLAY };
extern uint8_t rp_mode;  // RP_OFF, RP_RECORD or RP_REPLAY

// The levels in use, set by start-up when it loads them.
void rp_set_levels(uint8_t kind, uint64_t digest, const char* name);
extern uint8_t rp_levels_kind;             // RP_LEVELS_ARCHIVE or RP_LEVELS_SCRIPT
extern uint64_t rp_levels_digest;          // rp_digest of their bytes
extern char rp_levels_name[RP_NAME_SIZE];  // the script's name without its folder, or ""

// rp_parse, then what makes it unplayable here: another build, other level data.
bool rp_check_here(const rp_record& r, uint16_t scene_count, std::string& why);

// ---- Recording and playing back (the play loop and the keyboard call these) -----------

// The game clock: the ticks counter as the last key routine of a game left it (so that a
// pass of the play loop sees one time), or the recorded clock when playing back. Outside a
// game it is the ticks counter itself.
uint32_t rp_now();

// A game starts (from play_game): in RP_OFF, recording begins with this start state (its
// clock the tick counter now, which rp_now() then returns); in RP_REPLAY, the start state
// came from the record (rp_replay_head) and the clock starts where the record's did.
void rp_game_begin(const rp_header& start);
// The game goes on unrecorded (its start state could not be kept: no memory).
void rp_game_unrecorded();
// The game ended: the record is finished and kept as rp_last (not when playing back).
// Returns the mode the game was in.
uint8_t rp_game_end(uint8_t end, uint32_t score, uint16_t level, uint32_t steps);
// The last finished record (empty events before the first game); rp_last_ready is 0 until one.
extern rp_record rp_last;
extern uint8_t rp_last_ready;  // 1 once rp_last holds a finished game
// When set (the program, not tests), each finished record is saved as "last.tqr".
extern uint8_t rp_autosave;
constexpr const char* RP_LAST_FILE = "last.tqr";

// Playing back: the header's settings, random state and start state become the game's
// (the caller saves what it wants back), and the key routines answer from the events.
// verify 1: as fast as possible; 0: at the recorded pace, Esc, P and Shift for the watcher.
void rp_replay_begin(const rp_record& r, int verify);
// The header of the record being played back.
const rp_header& rp_replay_head();
// Set by the headless program's --verify before start-up.
extern uint8_t rp_verify;
// After the game: 1 when the record ran out or did not fit the game (it was stopped).
extern uint8_t rp_replay_diverged;
// 1 when the watcher stopped it with Esc.
extern uint8_t rp_replay_stopped;

// The hooks of the key routines (shell/keyboard.cpp). While recording:
void rp_note_key(uint8_t down, uint8_t scan);  // a key down, or a shift key's up
void rp_unit_end(uint8_t kind);                // a poll, flush, wait or tick wait has returned
// 1 while a poll only waits for a key (msg_poll_idle): a record being watched shows such a
// wait for two seconds at most, as it does a wait of its own.
extern uint8_t rp_awaiting_key;
// While playing back: a key message the watcher gave (instead of the game).
void rp_watch_key(uint8_t type, uint8_t scan);
// Gives the next recorded unit of this kind to the game when it is due: its keys reach
// the window procedure and the clock moves on. 1 when it did (or the playback is being
// stopped, which hands Esc to the game), 0 when the unit is not due yet.
int rp_deliver(uint8_t kind);
// A shot of the screen at game-clock tick t (from the start), taken at the first key
// routine at or after it (tests and the headless program's --replay-shot).
void rp_add_shot(uint32_t tick, void (*shot)(uint32_t tick, void* user), void* user);
void rp_clear_shots();
