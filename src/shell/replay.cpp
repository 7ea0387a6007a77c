// Game records: the file format (header, compact events, trailer, checksum), the recorder
// behind the key routines and the player that answers them from a record.
#include "shell/replay.h"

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

#ifdef TQ_V110
static constexpr uint8_t RP_BUILD = 1;
static constexpr char RP_VERSION[6] = "V1.10";
#else
static constexpr uint8_t RP_BUILD = 0;
static constexpr char RP_VERSION[6] = "V1.11";
#endif
static constexpr uint8_t RP_MAGIC[4] = {'T', 'Q', 'R', 'P'};
// A record this long is no longer kept (a game paused for days still needs only bytes).
static constexpr size_t RP_EVENTS_MAX = 16u << 20;
static constexpr size_t RP_FILE_MAX = 64u << 20;
// The longest a wait for a key is watched, in ticks.
static constexpr uint32_t RP_WAIT_WATCHED = 200;

const char* rp_end_text(uint8_t end) {
    switch (end) {
        case RP_END_LEFT:
            return "left with Esc";
        case RP_END_GAME_OVER:
            return "game over";
        case RP_END_VICTORY:
            return "victory";
        default:
            return "not finished";
    }
}

uint64_t rp_digest(const uint8_t* bytes, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; i++) {
        h ^= bytes[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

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

// ---- Bytes ----------------------------------------------------------------------------

static uint32_t rp_crc32(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

struct rp_out {
    std::vector<uint8_t>& v;
    void u8(uint32_t x) { v.push_back(uint8_t(x)); }
    void u16(uint32_t x) {
        u8(x);
        u8(x >> 8);
    }
    void u32(uint32_t x) {
        u16(x);
        u16(x >> 16);
    }
    void u64(uint64_t x) {
        u32(uint32_t(x));
        u32(uint32_t(x >> 32));
    }
    void raw(const void* p, size_t n) {
        if (n == 0) return;
        size_t at = v.size();
        v.resize(at + n);
        std::memcpy(&v[at], p, n);
    }
    void var(uint32_t x) {
        while (x >= 0x80) {
            u8(0x80 | (x & 0x7F));
            x >>= 7;
        }
        u8(x);
    }
};

// A bounded cursor: every read past the end fails and leaves ok false.
struct rp_in {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool ok = true;
    uint32_t u8() {
        if (at >= n) {
            ok = false;
            return 0;
        }
        return p[at++];
    }
    uint32_t u16() { return u8() | u8() << 8; }
    uint32_t u32() { return u16() | u16() << 16; }
    uint64_t u64() {
        uint64_t lo = u32();
        return lo | uint64_t(u32()) << 32;
    }
    void raw(void* dst, size_t k) {
        if (n - at < k || at > n) {
            ok = false;
            std::memset(dst, 0, k);
            return;
        }
        std::memcpy(dst, p + at, k);
        at += k;
    }
    // At most five bytes, and nothing beyond 32 bits.
    uint32_t var() {
        uint32_t x = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint32_t b = u8();
            if (!ok) return 0;
            if (shift == 28 && b > 0x0F) break;
            x |= (b & 0x7F) << shift;
            if (!(b & 0x80)) return x;
        }
        ok = false;
        return 0;
    }
};

}  // namespace

static void rp_put_header(rp_out& o, const rp_header& h, uint32_t events) {
    o.raw(RP_MAGIC, 4);
    o.u8(h.format);
    o.u8(h.build);
    o.raw(h.version, sizeof h.version);
    o.u8(h.levels_kind);
    o.u64(h.levels_digest);
    o.raw(h.levels_name, sizeof h.levels_name);
    o.u8(h.control_type);
    o.raw(h.key_map, sizeof h.key_map);
    o.u16(h.step_delay);
    o.u32(h.rnd_state);
    o.u16(h.start_scene);
    o.u16(h.levels_left);
    o.u16(h.lives);
    o.u32(h.score);
    o.u32(h.next_life);
    o.u16(h.straight_steps);
    if (h.format >= 2) {
        o.u32(h.clock);
        o.u16(uint32_t(h.objs.size()));
        for (const rp_obj_state& st : h.objs) {
            o.u8(st.frame);
            o.u16(uint16_t(st.due));
        }
    }
    o.u32(events);
}

// The header's size: format 1's fixed one, or format 2's with its objects.
static size_t rp_header_size(const rp_header& h) {
    return h.format >= 2 ? RP_HEADER_SIZE + RP_OBJ_SIZE * h.objs.size() : RP_HEADER_SIZE_1;
}

static void rp_put_trailer(rp_out& o, const rp_trailer& t) {
    o.u8(t.end);
    o.u32(t.score);
    o.u16(t.level);
    o.u32(t.steps);
    o.u32(t.clock);
    o.u32(t.keys);
    o.u32(t.units);
    o.raw(t.entry_name, sizeof t.entry_name);
}

std::vector<uint8_t> rp_bytes(const rp_record& r) {
    std::vector<uint8_t> v;
    v.reserve(rp_header_size(r.head) + r.events.size() + RP_TRAILER_SIZE);
    rp_out o{v};
    rp_put_header(o, r.head, uint32_t(r.events.size()));
    o.raw(r.events.data(), r.events.size());
    rp_put_trailer(o, r.tail);
    o.u32(rp_crc32(v.data(), v.size()));
    return v;
}

// ---- Events ---------------------------------------------------------------------------
//
// Each unit starts with one byte:
//   00nnnnnn  n polls (1..63) that each moved the clock one tick and took no key;
//             n = 0: the count follows as a varint
//   01dkkkkk  one poll that moved the clock d (0 or 1) ticks and took one key, code k
//   1ttdddmm  one unit of kind t (0 poll, 1 flush, 2 wait) that moved the clock d ticks
//             (7: a varint follows) and took m keys (3: a varint follows), one byte each:
//             a key down 0x00..0x7F, a shift up 0xAA or 0xB6, 0xFF then a key down of
//             0x80 or more.
//   111nnnnn  n tick waits (1..31) that each moved the clock one tick; n = 0: one tick wait
//             whose move (1 or more) follows as a varint.
// Key codes k: 0..11 the key map's slots; then left shift down and up, right shift down
// and up, P, T, A, Z, keypad plus and minus, Esc, Enter, Space.
static constexpr uint8_t RP_SHORT_FIXED[13][2] = {
    {1, SC_LSHIFT}, {0, SC_LSHIFT}, {1, SC_RSHIFT}, {0, SC_RSHIFT},  {1, SC_P},
    {1, SC_T},      {1, SC_A},      {1, SC_Z},      {1, SC_KP_PLUS}, {1, SC_KP_MINUS},
    {1, SC_ESC},    {1, SC_ENTER},  {1, 0x39},
};

static int rp_short_code(const uint8_t* key_map_row, uint8_t down, uint8_t scan) {
    if (down)
        for (int k = 0; k < 12; k++)
            if (key_map_row[k] == scan) return k;
    for (int k = 0; k < 13; k++)
        if (RP_SHORT_FIXED[k][0] == down && RP_SHORT_FIXED[k][1] == scan) return 12 + k;
    return -1;
}

bool rp_read_unit(const std::vector<uint8_t>& ev, size_t* pos, rp_unit* u) {
    rp_in in{ev.data(), ev.size(), *pos};
    uint32_t b = in.u8();
    if (!in.ok) return false;
    rp_unit r;
    if (b < 0x40) {
        r.delta = 1;
        r.repeat = b ? b : in.var();
        if (!in.ok || r.repeat == 0) return false;
    } else if (b < 0x80) {
        r.delta = (b >> 5) & 1;
        r.keys = 1;
        r.short_key = int(b & 0x1F);
        if (r.short_key >= 25) return false;
    } else if (b >= 0xE0) {
        r.kind = RP_UNIT_TICK;
        r.delta = 1;
        r.repeat = b & 0x1F;
        if (r.repeat == 0) {
            r.repeat = 1;
            r.delta = in.var();  // 0 when the clock did not move at all (no timer)
            if (!in.ok) return false;
        }
    } else {
        r.kind = uint8_t((b >> 5) & 3);
        r.delta = (b >> 2) & 7;
        if (r.delta == 7) r.delta = in.var();
        r.keys = b & 3;
        if (r.keys == 3) r.keys = in.var();
        if (!in.ok) return false;
        r.key_at = in.at;
        // Every key takes a byte or two: skip them, checking each.
        for (uint32_t i = 0; i < r.keys; i++) {
            uint32_t k = in.u8();
            if (k == 0xFF) {
                if (in.u8() < 0x80) return false;
            } else if (k >= 0x80 && k != (0x80 | SC_LSHIFT) && k != (0x80 | SC_RSHIFT)) {
                return false;
            }
            if (!in.ok) return false;
        }
        // A wait always ends on a key; an empty poll is never written.
        if (r.kind == RP_UNIT_WAIT && r.keys == 0) return false;
    }
    *pos = in.at;
    *u = r;
    return true;
}

bool rp_read_key(const rp_header& h, const std::vector<uint8_t>& ev, const rp_unit& u, size_t* pos,
                 uint8_t* down, uint8_t* scan) {
    if (u.short_key >= 0) {
        if (u.short_key < 12) {
            *down = 1;
            *scan = h.key_map[u.short_key];
        } else if (u.short_key < 25) {
            *down = RP_SHORT_FIXED[u.short_key - 12][0];
            *scan = RP_SHORT_FIXED[u.short_key - 12][1];
        } else {
            return false;
        }
        return true;
    }
    rp_in in{ev.data(), ev.size(), *pos};
    uint32_t k = in.u8();
    if (k == 0xFF) {
        *down = 1;
        *scan = uint8_t(in.u8());
    } else {
        *down = k < 0x80;
        *scan = uint8_t(k & 0x7F);
    }
    *pos = in.at;
    return in.ok;
}

// ---- Reading a record -----------------------------------------------------------------

bool rp_parse(const uint8_t* bytes, size_t n, rp_record& out, std::string& why) {
    out = rp_record{};
    if (!bytes || n < 4 || std::memcmp(bytes, RP_MAGIC, 4) != 0) {
        why = "not a game record";
        return false;
    }
    if (n < 5 || bytes[4] > RP_FORMAT || bytes[4] == 0) {
        why = n < 5 ? "damaged or cut short (not a whole game record)"
                    : "written by a newer version of the game (record format " +
                          std::to_string(bytes[4]) + ")";
        if (n >= 5 && bytes[4] == 0) why = "not a game record";
        return false;
    }
    if (n < (bytes[4] >= 2 ? RP_HEADER_SIZE : RP_HEADER_SIZE_1) + RP_TRAILER_SIZE) {
        why = "damaged or cut short (not a whole game record)";
        return false;
    }
    rp_in in{bytes, n};
    in.at = 4;
    rp_header& h = out.head;
    h.format = uint8_t(in.u8());
    h.build = uint8_t(in.u8());
    in.raw(h.version, sizeof h.version);
    h.levels_kind = uint8_t(in.u8());
    h.levels_digest = in.u64();
    in.raw(h.levels_name, sizeof h.levels_name);
    h.control_type = uint8_t(in.u8());
    in.raw(h.key_map, sizeof h.key_map);
    h.step_delay = uint16_t(in.u16());
    h.rnd_state = in.u32();
    h.start_scene = uint16_t(in.u16());
    h.levels_left = uint16_t(in.u16());
    h.lives = uint16_t(in.u16());
    h.score = in.u32();
    h.next_life = in.u32();
    h.straight_steps = uint16_t(in.u16());
    if (h.format >= 2) {
        h.clock = in.u32();
        uint32_t count = in.u16();
        // Checked against what is there before anything is made of it.
        if (!in.ok || count > RP_OBJS_MAX || n - in.at < RP_OBJ_SIZE * count + 4 + RP_TRAILER_SIZE) {
            why = "damaged or cut short (its length does not match)";
            return false;
        }
        h.objs.resize(count);
        for (rp_obj_state& st : h.objs) {
            st.frame = uint8_t(in.u8());
            st.due = int16_t(in.u16());
        }
    }
    size_t head_size = rp_header_size(h);
    uint32_t events = in.u32();
    if (!in.ok || events != n - head_size - RP_TRAILER_SIZE) {
        why = "damaged or cut short (its length does not match)";
        return false;
    }
    uint32_t crc = uint32_t(bytes[n - 4]) | uint32_t(bytes[n - 3]) << 8 |
                   uint32_t(bytes[n - 2]) << 16 | uint32_t(bytes[n - 1]) << 24;
    if (crc != rp_crc32(bytes, n - 4)) {
        why = "damaged (its checksum does not match)";
        return false;
    }
    out.events.assign(bytes + head_size, bytes + head_size + events);
    in.at = head_size + events;
    rp_trailer& t = out.tail;
    t.end = uint8_t(in.u8());
    t.score = in.u32();
    t.level = uint16_t(in.u16());
    t.steps = in.u32();
    t.clock = in.u32();
    t.keys = in.u32();
    t.units = in.u32();
    in.raw(t.entry_name, sizeof t.entry_name);
    bool fields_ok = in.ok && h.build <= 1 && h.levels_kind <= RP_LEVELS_SCRIPT &&
                     h.control_type <= CONTROL_ABSOLUTE && t.end >= RP_END_LEFT &&
                     t.end <= RP_END_VICTORY && h.version[sizeof h.version - 1] == 0 &&
                     h.levels_name[RP_NAME_SIZE - 1] == 0 && t.entry_name[RP_NAME_SIZE - 1] == 0;
    for (const rp_obj_state& st : h.objs) fields_ok = fields_ok && st.due >= -1;
    if (!fields_ok) {
        why = "damaged (a field of its header holds a value no game writes)";
        return false;
    }
    // Every unit and key must read, and their counts match the trailer's.
    uint64_t units = 0, keys = 0;
    for (size_t pos = 0; pos < out.events.size();) {
        rp_unit u;
        // Format 1 games had no tick waits.
        if (!rp_read_unit(out.events, &pos, &u) || (h.format < 2 && u.kind == RP_UNIT_TICK)) {
            why = "damaged (its key events cannot be read)";
            return false;
        }
        units += u.repeat;
        keys += u.keys;
    }
    if (units != t.units || keys != t.keys) {
        why = "damaged (its key events do not add up)";
        return false;
    }
    return true;
}

// Letters, digits and punctuation only: a name from a file never reaches a terminal as
// control codes.
std::string rp_name_text(const char* s, size_t max) {
    std::string r;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    size_t n = 0;
    while (n < max && p[n]) n++;
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        // The length of the UTF-8 sequence that c starts, and its smallest code point.
        size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
        uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        bool ok = len > 1 && i + len <= n;
        for (size_t k = 1; ok && k < len; k++) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) &&
             cp >= 0xA0;
        if (ok) {
            r.append(s + i, len);
            i += len;
        } else {
            r += c >= 0x20 && c < 0x7F ? char(c) : '?';
            i++;
        }
    }
    return r;
}

std::string rp_entry_text(const char* s, size_t max) {
    std::string r;
    for (size_t i = 0; i < max && s[i]; i++) {
        uint8_t b = uint8_t(s[i]);
        uint32_t cp = b < 0x80 ? b : plat_cp1251_unicode(b);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            r += '?';
        } else if (cp < 0x80) {
            r += char(cp);
        } else if (cp < 0x800) {
            r += char(0xC0 | cp >> 6);
            r += char(0x80 | (cp & 0x3F));
        } else {
            r += char(0xE0 | cp >> 12);
            r += char(0x80 | (cp >> 6 & 0x3F));
            r += char(0x80 | (cp & 0x3F));
        }
    }
    return r;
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

bool rp_load(const char* path, rp_record& out, std::string& why) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        why = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + got);
        if (bytes.size() > RP_FILE_MAX) break;
    }
    bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error) {
        why = "cannot be read";
        return false;
    }
    if (bytes.size() > RP_FILE_MAX) {
        why = "too large to be a game record";
        return false;
    }
    return rp_parse(bytes.data(), bytes.size(), out, why);
}

// ---- The game clock and the recorder --------------------------------------------------

// The record being played back, where in its events, and the watcher's state.
static rp_record play;  // the record being played back
static size_t play_pos = 0;  // the next event's offset in it
static rp_unit play_unit;  // the unit read last
static uint8_t play_have = 0;  // play_unit waits to be delivered
static uint8_t play_verify = 0;  // --verify: no pacing, no player
static uint8_t play_paused = 0;  // the watcher paused with P
static uint8_t play_shift = 0;  // bit 0 left, bit 1 right shift held
static uint8_t play_stopping = 0;  // the record ended or diverged
static uint64_t play_budget = 0;  // ticks the watcher may still play
static uint32_t play_real = 0;  // the real tick the budget was last fed at
static uint32_t play_waited = 0;  // ticks of the present wait for a key watched so far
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
static uint32_t rec_idle = 0;  // idle polls not yet written
static uint32_t rec_tick_run = 0;  // one-tick waits not yet written (up to 31)
static uint8_t rec_keys[2][64];  // the unit's keys: down flags, scan codes
static uint32_t rec_key_count = 0;  // keys in the unit so far
static std::vector<uint16_t> rec_more_keys;  // beyond 64 in one unit
static uint8_t rec_overflow = 0;  // memory ran out: the record is cut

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
