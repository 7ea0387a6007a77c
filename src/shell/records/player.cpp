// Game records: the player, which answers the key routines from a record, at the recorded
// pace for a watcher or as fast as it can for a check (the recorder: recorder.cpp).
#include <cstring>

#include "platform/platform.h"
#include "shell/keyboard.h"
#include "shell/random.h"
#include "shell/records/replay.h"
#include "shell/records/replay_internal.h"
#include "shell/settings.h"
#include "shell/timer.h"

uint8_t rp_verify = 0;
uint8_t rp_replay_diverged = 0;
uint8_t rp_replay_stopped = 0;

// The longest a wait for a key is watched, in ticks.
static constexpr uint32_t RP_WAIT_WATCHED = 200;

bool rp_check_here(const rp_record& r, uint16_t scene_count, std::string& why) {
    const rp_header& h = r.head;
    if (h.build != RP_BUILD) {
        why = h.build == 1 ? "recorded by the V1.10 build: watch it with tqworm110"
                           : "recorded by the current build: watch it with tqworm";
        return false;
    }
    if (h.levels_kind != rp_levels_kind || h.levels_digest != rp_levels_digest) {
        std::string name = rp_name_text(h.levels_name, RP_NAME_SIZE);
        if (h.levels_kind == RP_LEVELS_SCRIPT && rp_levels_kind == RP_LEVELS_ARCHIVE)
            why = "recorded on the levels of the level script \"" + name +
                  "\": start the game with -file " + name;
        else if (h.levels_kind == RP_LEVELS_SCRIPT)
            why = "recorded on other levels (the level script \"" + name + "\" as it was then)";
        else if (rp_levels_kind == RP_LEVELS_SCRIPT)
            why = "recorded on the built-in levels: start the game without -file";
        else
            why = "recorded on other built-in levels (another tq.rhf)";
        return false;
    }
    // The same levels give the same table; a record that says otherwise was not written by
    // a game on them.
    if (scene_count < 2 || h.start_scene >= scene_count - 1 ||
        h.start_scene + h.levels_left > scene_count - 2) {
        why = "damaged (it starts on a level these levels do not have)";
        return false;
    }
    return true;
}

// ---- The player -----------------------------------------------------------------------

// The record being played back, where in its events, and the watcher's state.
static rp_record play;             // the record being played back
static size_t play_pos = 0;        // the next event's offset in it
static rp_unit play_unit;          // the unit read last
static uint8_t play_have = 0;      // play_unit waits to be delivered
static uint8_t play_verify = 0;    // --verify: no pacing, no player
static uint8_t play_paused = 0;    // the watcher paused with P
static uint8_t play_shift = 0;     // bit 0 left, bit 1 right shift held
static uint8_t play_stopping = 0;  // the record ended or diverged
static uint64_t play_budget = 0;   // ticks the watcher may still play
static uint32_t play_real = 0;     // the real tick the budget was last fed at
static uint32_t play_waited = 0;   // ticks of the present wait for a key watched so far
// A format 1 record: its tick waits were not recorded, and moved the clock by as much as
// the next unit's move then held. The ticks they took since, not yet taken from it.
static uint32_t play_ahead = 0;
uint8_t rp_awaiting_key = 0;

void rp_replay_begin(const rp_record& r, int verify) {
    play = r;
    play_pos = 0;
    play_have = 0;
    play_verify = verify ? 1 : 0;
    play_paused = 0;
    play_shift = 0;
    play_stopping = 0;
    play_budget = 0;
    play_waited = 0;
    play_ahead = 0;
    play_real = ticks.load();
    rp_replay_diverged = 0;
    rp_replay_stopped = 0;
    control_type = r.head.control_type;
    std::memcpy(key_map, r.head.key_map, sizeof key_map);
    step_delay = r.head.step_delay;
    rnd_state = r.head.rnd_state;
    rp_mode = RP_REPLAY;
}

void rp_watch_key(uint8_t type, uint8_t scan) {
    uint8_t bit = scan == SC_LSHIFT ? 1 : scan == SC_RSHIFT ? 2 : 0;
    if (type == PLAT_MSG_KEYUP) {
        play_shift &= uint8_t(~bit);
        return;
    }
    if (type != PLAT_MSG_KEYDOWN) return;
    play_shift |= bit;
    if (scan == SC_ESC) {
        play_stopping = 1;
        rp_replay_stopped = 1;
    } else if (scan == SC_P) {
        play_paused ^= 1;
    }
}

static void give_esc() {
    win_proc(main_window, TQ_WM_KEYDOWN, 0, uint32_t(SC_ESC) << 16);
    win_proc(main_window, TQ_WM_CHAR, 27, 0);
}

static void play_diverged() {
    rp_replay_diverged = 1;
    play_stopping = 1;
}

// Watching: 1 when a unit of this pace (ticks of the watcher's time) is due, its pace then
// taken from what the watcher's time has given.
static int play_due(uint32_t pace) {
    uint32_t now = ticks.load();
    uint32_t passed = now - play_real;
    play_real = now;
    if (play_paused) return 0;
    play_budget += uint64_t(passed) * (play_shift ? 4 : 1);
    if (play_budget < pace) return 0;
    play_budget -= pace;
    return 1;
}

int rp_deliver(uint8_t kind) {
    if (rp_mode != RP_REPLAY) return 0;
    // A format 1 game's tick wait: one tick of the clock, taken back from the next unit.
    if (kind == RP_UNIT_TICK && play.head.format < 2 && !play_stopping) {
        if (!play_verify && !play_due(1)) return 0;
        rp_take_shots();
        rp_clock++;
        play_ahead++;
        return 1;
    }
    if (!play_stopping && !play_have) {
        if (play_pos >= play.events.size() || !rp_read_unit(play.events, &play_pos, &play_unit))
            play_diverged();
        else
            play_have = 1;
    }
    // Only empty polls are left out of a record, so the game asking for anything else
    // than the next unit means it is not the recorded game.
    if (!play_stopping && play_unit.kind != kind) play_diverged();
    if (play_stopping) {
        give_esc();
        // The clock still moves for a game that waits on it on its way out.
        if (kind == RP_UNIT_TICK) rp_clock++;
        return 1;
    }
    uint32_t delta = play_unit.delta;
    uint32_t back = play_ahead < delta ? play_ahead : delta;
    delta -= back;
    uint8_t idle_wait = kind == RP_UNIT_POLL && rp_awaiting_key;
    if (!idle_wait) play_waited = 0;
    if (!play_verify) {
        // A long look at a title, the last screen or the start of an attempt is not watched
        // in full (the game's clock still moves as recorded): a wait for a key takes two
        // seconds at most; one made of polls shows its first two seconds, the rest at once.
        uint32_t pace = delta;
        if (kind == RP_UNIT_WAIT && pace > RP_WAIT_WATCHED) pace = RP_WAIT_WATCHED;
        if (idle_wait && play_waited >= RP_WAIT_WATCHED) pace = 0;
        if (!play_due(pace)) return 0;
    }
    play_ahead -= back;
    if (idle_wait) play_waited = play_unit.keys ? 0 : play_waited + delta;
    rp_take_shots();
    size_t pos = play_unit.key_at;
    for (uint32_t i = 0; i < play_unit.keys; i++) {
        uint8_t down = 0, scan = 0;
        if (!rp_read_key(play.head, play.events, play_unit, &pos, &down, &scan)) {
            play_diverged();
            give_esc();
            return 1;
        }
        win_proc(main_window, down ? TQ_WM_KEYDOWN : TQ_WM_KEYUP, 0, uint32_t(scan) << 16);
    }
    rp_clock += delta;
    if (--play_unit.repeat == 0) play_have = 0;
    return 1;
}

const rp_header& rp_replay_head() {
    return play.head;
}

uint32_t rp_play_clock_start() {
    // A format 1 record's clock started wherever the tick counter was.
    return play.head.format >= 2 ? play.head.clock : ticks.load();
}

void rp_play_game_end() {
    // The game ended before the record did.
    if (!play_stopping && (play_have || play_pos < play.events.size())) rp_replay_diverged = 1;
}
