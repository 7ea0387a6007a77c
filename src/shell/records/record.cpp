// The game records' file format (shell/records/record.h).
#include "shell/records/record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/plat_cp1251.h"
#include "platform/platform.h"
#include "shell/keyboard.h"
#include "shell/settings.h"

static constexpr uint8_t RP_MAGIC[4] = {'T', 'Q', 'R', 'P'};
static constexpr size_t RP_FILE_MAX = 64u << 20;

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

int rp_short_code(const uint8_t* key_map_row, uint8_t down, uint8_t scan) {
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
        if (!in.ok || count > RP_OBJS_MAX ||
            n - in.at < RP_OBJ_SIZE * count + 4 + RP_TRAILER_SIZE) {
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
        size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 1;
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
