// Game records: the game clock, and the recorder behind the key routines, which notes
// what each of them returned and how far the clock moved (the player: player.cpp; the file
// format: record.cpp).
#include <cstring>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "shell/keyboard.h"
#include "shell/random.h"
#include "shell/records/replay.h"
#include "shell/records/replay_internal.h"
#include "shell/settings.h"
#include "shell/timer.h"

uint8_t rp_mode = RP_OFF;
uint8_t rp_levels_kind = RP_LEVELS_ARCHIVE;
uint64_t rp_levels_digest = 0;
char rp_levels_name[RP_NAME_SIZE] = {};
rp_record rp_last;
uint8_t rp_last_ready = 0;
uint8_t rp_autosave = 0;

// A record this long is no longer kept (a game paused for days still needs only bytes).
static constexpr size_t RP_EVENTS_MAX = 16u << 20;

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

// ---- The game clock and the recorder --------------------------------------------------

// The clock as the game sees it, and where the game started on it.
uint32_t rp_clock = 0;  // the game's clock
uint32_t rp_start = 0;  // where the game started on it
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
void rp_take_shots() {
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
        rp_clock = rp_start = rp_play_clock_start();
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

uint8_t rp_game_end(uint8_t end, uint32_t score, uint16_t level, uint32_t steps) {
    uint8_t mode = rp_mode;
    rp_mode = RP_OFF;
    if (mode == RP_REPLAY) {
        rp_play_game_end();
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
