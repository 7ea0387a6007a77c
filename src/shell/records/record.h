// The game records' file format: a record's header (build, level data, settings, random
// state, the start of the game), its compact events (every unit of the key routines and
// the keys it took) and its trailer, with the checksum; reading and checking one, writing
// one. The recorder and the player that use it are shell/records/replay.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
// Reads a record from bytes: checks the header, the length, the checksum and every event.
// false with one line in why (no file name, no newline) when it cannot be played.
bool rp_parse(const uint8_t* bytes, size_t n, rp_record& out, std::string& why);
// Reads a file whole (at most 64 MB) and parses it.
bool rp_load(const char* path, rp_record& out, std::string& why);
// The bytes of a record (header, events, trailer, checksum).
std::vector<uint8_t> rp_bytes(const rp_record& r);

// What this build writes into a record's header, and plays back.
#ifdef TQ_V110
constexpr uint8_t RP_BUILD = 1;
constexpr char RP_VERSION[6] = "V1.10";
#else
constexpr uint8_t RP_BUILD = 0;
constexpr char RP_VERSION[6] = "V1.11";
#endif

// ---- The event stream (the recorder's writer and the player's reader share it) --------

// A tick wait is the game waiting for its clock to move on without taking keys (the worm's
// retraction, the time-out box, a fade).
enum : uint8_t { RP_UNIT_POLL = 0, RP_UNIT_FLUSH = 1, RP_UNIT_WAIT = 2, RP_UNIT_TICK = 3 };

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

// Appends the little-endian fields and varints of a record to v.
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

int rp_short_code(const uint8_t* key_map_row, uint8_t down, uint8_t scan);
