// Game records: the recorder behind the key routines and the player that answers them from a
// record (the file format: shell/records/record.cpp).
#include "shell/records/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/plat_cp1251.h"
#include "platform/platform.h"
#include "shell/keyboard.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/timer.h"

uint8_t rp_mode = RP_OFF;
uint8_t rp_levels_kind = RP_LEVELS_ARCHIVE;
uint64_t rp_levels_digest = 0;
char rp_levels_name[RP_NAME_SIZE] = {};
rp_record rp_last;
uint8_t rp_last_ready = 0;
uint8_t rp_autosave = 0;
uint8_t rp_verify = 0;
uint8_t rp_replay_diverged = 0;
uint8_t rp_replay_stopped = 0;

// A record this long is no longer kept (a game paused for days still needs only bytes).
static constexpr size_t RP_EVENTS_MAX = 16u << 20;
// The longest a wait for a key is watched, in ticks.
static constexpr uint32_t RP_WAIT_WATCHED = 200;

void rp_set_levels(uint8_t kind, uint64_t digest, const char* name) {
    rp_levels_kind = kind;
    rp_levels_digest = digest;
    std::memset(rp_levels_name, 0, sizeof rp_levels_name);
    if (!name) return;
    // The file's name alone, without its folder.
    const char* base = name;
#ifdef _WIN32
    const char* separators = "/\\:";
#else
    const char* separators = "/";
#endif
    for (const char* p = name; *p; p++) {
        if (std::strchr(separators, *p)) base = p + 1;
    }
    // At most 31 bytes, cut before a character whose UTF-8 bytes would not all fit.
    size_t n = std::strlen(base);
    if (n > sizeof rp_levels_name - 1) {
        n = sizeof rp_levels_name - 1;
        while (n > 0 && (uint8_t(base[n]) & 0xC0) == 0x80) n--;
    }
    std::memcpy(rp_levels_name, base, n);
}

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

// ---- The game clock and the recorder --------------------------------------------------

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

// The clock as the game sees it, and where the game started on it.
static uint32_t rp_clock = 0;  // the game's clock
static uint32_t rp_start = 0;  // where the game started on it
// The record being written: its units so far, the idle polls not yet written, the keys
// of the unit in progress.
static rp_record rec;
static uint32_t rec_idle = 0;                // idle polls not yet written
static uint32_t rec_tick_run = 0;            // one-tick waits not yet written (up to 31)
static uint8_t rec_keys[2][64];              // the unit's keys: down flags, scan codes
static uint32_t rec_key_count = 0;           // keys in the unit so far
static std::vector<uint16_t> rec_more_keys;  // beyond 64 in one unit
static uint8_t rec_overflow = 0;             // memory ran out: the record is cut

struct rp_shot {
    uint32_t tick;
    void (*shot)(uint32_t, void*);
    void* user;
    uint8_t done;
};
static std::vector<rp_shot> rp_shots;  // the screenshots asked for, by tick

void rp_add_shot(uint32_t tick, void (*shot)(uint32_t tick, void* user), void* user) {
    rp_shots.push_back({tick, shot, user, 0});
}

void rp_clear_shots() {
    rp_shots.clear();
}

// Shots whose tick the clock has reached, taken as the game left the screen.
static void rp_take_shots() {
    for (rp_shot& s : rp_shots)
        if (!s.done && rp_clock - rp_start >= s.tick) {
            s.done = 1;
            s.shot(s.tick, s.user);
        }
}

uint32_t rp_now() {
    return rp_mode == RP_OFF ? ticks.load() : rp_clock;
}

// Runs a step of the recorder; when memory runs out the game goes on unrecorded, as after
// an overflow (a record is an extra, not worth ending the game for).
template <typename F>
static void rec_guard(F step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        rec_overflow = 1;
        rec_more_keys.clear();
    }
}

void rp_game_begin(const rp_header& start) {
    for (rp_shot& s : rp_shots) s.done = 0;
    if (rp_mode == RP_REPLAY) {
        // A format 1 record's clock started wherever the tick counter was.
        rp_clock = rp_start = play.head.format >= 2 ? play.head.clock : ticks.load();
        return;
    }
    rp_clock = rp_start = start.clock;
    rp_mode = RP_RECORD;
    rec = rp_record{};
    rec_overflow = 0;
    rp_header& h = rec.head;
    rec_guard([&] { h = start; });  // its objects may not fit
    h.format = RP_FORMAT;
    h.build = RP_BUILD;
    std::memcpy(h.version, RP_VERSION, sizeof h.version);
    h.levels_kind = rp_levels_kind;
    h.levels_digest = rp_levels_digest;
    std::memcpy(h.levels_name, rp_levels_name, sizeof h.levels_name);
    h.control_type = control_type;
    std::memcpy(h.key_map, key_map, sizeof h.key_map);
    h.step_delay = step_delay;
    h.rnd_state = rnd_state;
    rec_idle = 0;
    rec_tick_run = 0;
    rec_key_count = 0;
    rec_more_keys.clear();
    rec_guard([] { rec.events.reserve(4096); });
}

void rp_game_unrecorded() {
    rec_overflow = 1;
}

void rp_note_key(uint8_t down, uint8_t scan) {
    if (rp_mode != RP_RECORD) return;
    // Only shift's release changes anything in a game (the boost); other releases are
    // left out.
    if (!down && scan != SC_LSHIFT && scan != SC_RSHIFT) return;
    if (rec_key_count < 64) {
        rec_keys[0][rec_key_count] = down;
        rec_keys[1][rec_key_count] = scan;
    } else {
        rec_guard([=] { rec_more_keys.push_back(uint16_t(down << 8 | scan)); });
    }
    rec_key_count++;
}

// Writes the run of idle polls or of one-tick waits that is pending.
static void rec_flush_idle() {
    rp_out o{rec.events};
    if (rec_tick_run) {
        o.u8(0xE0 | rec_tick_run);
        rec.tail.units += rec_tick_run;
        rec_tick_run = 0;
    }
    if (rec_idle == 0) return;
    if (rec_idle < 64) {
        o.u8(rec_idle);
    } else {
        o.u8(0);
        o.var(rec_idle);
    }
    rec.tail.units += rec_idle;
    rec_idle = 0;
}

static void rec_put_key(rp_out& o, uint8_t down, uint8_t scan) {
    if (!down) {
        o.u8(0x80 | scan);
    } else if (scan < 0x80) {
        o.u8(scan);
    } else {
        o.u8(0xFF);
        o.u8(scan);
    }
}

static void rec_unit_put(uint8_t kind, uint32_t delta, uint32_t keys);

void rp_unit_end(uint8_t kind) {
    if (rp_mode != RP_RECORD) return;
    rp_take_shots();
    uint32_t now = ticks.load();
    uint32_t delta = now - rp_clock;
    rp_clock = now;
    if (rec_overflow || rec.events.size() > RP_EVENTS_MAX) {
        rec_overflow = 1;
        rec_more_keys.clear();
        rec_key_count = 0;
        return;
    }
    // A tick wait takes no keys: any noted go with the next unit.
    uint32_t keys = kind == RP_UNIT_TICK ? 0 : rec_key_count;
    if (kind != RP_UNIT_TICK) rec_key_count = 0;
    rec_guard([=] { rec_unit_put(kind, delta, keys); });
}

// The unit's bytes: a run of idle polls or tick waits first, then the unit with its keys.
static void rec_unit_put(uint8_t kind, uint32_t delta, uint32_t keys) {
    if (kind == RP_UNIT_TICK) {
        // Runs of one tick are one byte.
        if (rec_idle) rec_flush_idle();
        if (delta == 1) {
            if (++rec_tick_run == 31) rec_flush_idle();
            return;
        }
        rec_flush_idle();
        rp_out o{rec.events};
        rec.tail.units++;
        o.u8(0xE0);
        o.var(delta);
        return;
    }
    if (rec_tick_run) rec_flush_idle();
    // An empty poll that the clock did not move changes nothing and is left out.
    if (kind == RP_UNIT_POLL && keys == 0) {
        if (delta == 0) return;
        if (delta == 1 && rec_idle < 0xFFFFFFFFu - 1) {
            rec_idle++;
            return;
        }
    }
    rec_flush_idle();
    rp_out o{rec.events};
    rec.tail.units++;
    rec.tail.keys += keys;
    int code = keys == 1 ? rp_short_code(rec.head.key_map, rec_keys[0][0], rec_keys[1][0]) : -1;
    if (kind == RP_UNIT_POLL && keys == 1 && delta <= 1 && code >= 0) {
        o.u8(0x40 | delta << 5 | uint32_t(code));
        return;
    }
    uint32_t dcode = delta < 7 ? delta : 7;
    uint32_t mcode = keys < 3 ? keys : 3;
    o.u8(0x80 | uint32_t(kind) << 5 | dcode << 2 | mcode);
    if (dcode == 7) o.var(delta);
    if (mcode == 3) o.var(keys);
    for (uint32_t i = 0; i < keys && i < 64; i++) rec_put_key(o, rec_keys[0][i], rec_keys[1][i]);
    for (uint16_t k : rec_more_keys) rec_put_key(o, uint8_t(k >> 8), uint8_t(k));
    rec_more_keys.clear();
}

// ---- The player -----------------------------------------------------------------------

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

uint8_t rp_game_end(uint8_t end, uint32_t score, uint16_t level, uint32_t steps) {
    uint8_t mode = rp_mode;
    rp_mode = RP_OFF;
    if (mode == RP_REPLAY) {
        // The game ended before the record did.
        if (!play_stopping && (play_have || play_pos < play.events.size())) rp_replay_diverged = 1;
        return mode;
    }
    if (mode != RP_RECORD) return mode;
    rec_guard(rec_flush_idle);
    rec.tail.end = end;
    rec.tail.score = score;
    rec.tail.level = level;
    rec.tail.steps = steps;
    rec.tail.clock = rp_clock - rp_start;
    if (rec_overflow || end == RP_END_NONE) return mode;
    rp_last = std::move(rec);
    rec = rp_record{};
    rp_last_ready = 1;
    if (rp_autosave) {
        // Without the memory for its bytes the game is kept here but not written.
        try {
            std::vector<uint8_t> bytes = rp_bytes(rp_last);
            settings_save_file(RP_LAST_FILE, bytes.data(), bytes.size());
        } catch (const std::bad_alloc&) {
        }
    }
    return mode;
}
