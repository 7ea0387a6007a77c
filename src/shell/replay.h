// Game records: every game's start (build, level data, settings, random state) and every key
// the game took, where it took it, so that the same code plays the same game again. The
// keyboard's wait and poll routines are the seam: recording notes what each of them
// returned and how far the game clock moved; playing back answers them from the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the game clock and the key routines do now.
enum : uint8_t { RP_OFF, RP_RECORD, RP_REPLAY };
extern uint8_t rp_mode;  // RP_OFF, RP_RECORD or RP_REPLAY

// How a recorded game ended.
enum : uint8_t { RP_END_NONE = 0, RP_END_LEFT = 1, RP_END_GAME_OVER = 2, RP_END_VICTORY = 3 };
const char* rp_end_text(uint8_t end);
// A record's names for a terminal or a message, at most max bytes of them: the level
// script's file name as UTF-8 (as the player's system wrote it) and the hall-of-fame name in
// the game's Windows-1251, both given as UTF-8 text; a control character, or a byte that is
// not part of a character, shows as '?'.
std::string rp_name_text(const char* s, size_t max);
std::string rp_entry_text(const char* s, size_t max);

// Where the levels came from, and the digest of their bytes.
enum : uint8_t { RP_LEVELS_ARCHIVE = 0, RP_LEVELS_SCRIPT = 1 };
constexpr size_t RP_NAME_SIZE = 32;

// An animated object of the levels as a game starts: the frame it shows next and the tick
// of the game clock, counted from the start, after which that frame is due (-1: at once).
struct rp_obj_state {
    uint8_t frame = 0;
    int16_t due = -1;
};

// The parts of a record around the events: the header before them and the trailer after.
struct rp_header {
    uint8_t format = 0;
    uint8_t build = 0;  // 0 current build, 1 the V1.10 build
    char version[6] = {};
    uint8_t levels_kind = RP_LEVELS_ARCHIVE;
    uint64_t levels_digest = 0;
    char levels_name[RP_NAME_SIZE] = {};  // the level script's file name (no folders)
    uint8_t control_type = 0;
    uint8_t key_map[12] = {};
    uint16_t step_delay = 0;
    uint32_t rnd_state = 0;
    uint16_t start_scene = 0;
    uint16_t levels_left = 0;
    uint16_t lives = 0;
    uint32_t score = 0;
    uint32_t next_life = 0;
    uint16_t straight_steps = 0;
    // Format 2 on: the game clock (the tick counter) at the start, which a playback starts
    // its own clock from, and the animated objects of the levels from the first one played
    // to the last one it may reach (the game layer says which and in what order).
    uint32_t clock = 0;
    std::vector<rp_obj_state> objs;
};
struct rp_trailer {
    uint8_t end = RP_END_NONE;
    uint32_t score = 0;
    uint16_t level = 0;  // level reached, counting from 1, as the hall of fame lists it
    uint32_t steps = 0;
    uint32_t clock = 0;                  // game clock ticks from the start to the end
    uint32_t keys = 0;                   // key events in the record
    uint32_t units = 0;                  // polls and waits in the record
    char entry_name[RP_NAME_SIZE] = {};  // the hall-of-fame name it was kept under ("" if none)
};
// Format 1 had no start clock, no objects and no tick waits: its games started every
// object from its first frame, and their objects stood still while the worm retracted.
constexpr uint8_t RP_FORMAT = 2;
constexpr size_t RP_HEADER_SIZE_1 = 92;  // a format 1 header
constexpr size_t RP_HEADER_SIZE = 98;    // a format 2 header without its objects
constexpr size_t RP_OBJ_SIZE = 3;        // each object's state in a format 2 header
constexpr size_t RP_OBJS_MAX = 64 * 32;  // as many as the scene table holds
constexpr size_t RP_TRAILER_SIZE = 59;   // with the checksum

// A record read whole and checked.
struct rp_record {
    rp_header head;
    rp_trailer tail;
    std::vector<uint8_t> events;
};

// 64-bit FNV-1a of bytes: the level data's digest.
uint64_t rp_digest(const uint8_t* bytes, size_t n);
// The levels in use, set by start-up when it loads them.
void rp_set_levels(uint8_t kind, uint64_t digest, const char* name);
extern uint8_t rp_levels_kind;             // RP_LEVELS_ARCHIVE or RP_LEVELS_SCRIPT
extern uint64_t rp_levels_digest;          // rp_digest of their bytes
extern char rp_levels_name[RP_NAME_SIZE];  // the script's name without its folder, or ""

// Reads a record from bytes: checks the header, the length, the checksum and every event.
// false with one line in why (no file name, no newline) when it cannot be played.
bool rp_parse(const uint8_t* bytes, size_t n, rp_record& out, std::string& why);
// rp_parse, then what makes it unplayable here: another build, other level data.
bool rp_check_here(const rp_record& r, uint16_t scene_count, std::string& why);
// Reads a file whole (at most 64 MB) and parses it.
bool rp_load(const char* path, rp_record& out, std::string& why);
// The bytes of a record (header, events, trailer, checksum).
std::vector<uint8_t> rp_bytes(const rp_record& r);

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
// A tick wait is the game waiting for its clock to move on without taking keys (the worm's
// retraction, the time-out box, a fade).
enum : uint8_t { RP_UNIT_POLL = 0, RP_UNIT_FLUSH = 1, RP_UNIT_WAIT = 2, RP_UNIT_TICK = 3 };
void rp_unit_end(uint8_t kind);  // a poll, flush, wait or tick wait has returned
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

// ---- The event stream (the recorder's writer and the player's reader share it) --------

// One unit as the stream holds it: a kind, the clock's advance, the keys.
struct rp_unit {
    uint8_t kind = RP_UNIT_POLL;
    uint32_t delta = 0;
    uint32_t repeat = 1;  // an idle run: this many polls with delta 1 and no keys
    uint32_t keys = 0;    // key events, read from key_at on
    size_t key_at = 0;
    int short_key = -1;  // a poll with one key held in its own byte: that key's code
};
// Reads the unit at *pos; false on a malformed one (pos unchanged).
bool rp_read_unit(const std::vector<uint8_t>& ev, size_t* pos, rp_unit* u);
// Reads key i of a unit (keys in order from u.key_at, *pos starting there); false on a
// malformed one.
bool rp_read_key(const rp_header& h, const std::vector<uint8_t>& ev, const rp_unit& u, size_t* pos,
                 uint8_t* down, uint8_t* scan);
