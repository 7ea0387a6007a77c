// The level table: one stream of coded statements ("LEVELS.DAT"), walked once at start-up.
// Every read is checked against the stream's size, so a damaged stream stops the walk.
#include "world/levels.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shell/console.h"
#include "shell/keyboard.h"
#include "world/statements.h"
#include "world/world.h"

char levels_error[128];

namespace {

// Bounded cursor over the stream.
struct rd_cursor {
    const uint8_t* p;
    uint32_t size, pos;
};

bool rd_u8(rd_cursor& c, uint8_t& v) {
    if (c.pos >= c.size) return false;
    v = c.p[c.pos++];
    return true;
}

bool rd_u16(rd_cursor& c, uint16_t& v) {
    if (c.size - c.pos < 2 || c.pos > c.size) return false;
    v = uint16_t(c.p[c.pos] | c.p[c.pos + 1] << 8);
    c.pos += 2;
    return true;
}

bool rd_bytes(rd_cursor& c, uint8_t* v, uint32_t n) {
    if (c.pos > c.size || c.size - c.pos < n) return false;
    std::memcpy(v, c.p + c.pos, n);
    c.pos += n;
    return true;
}

// A zero-terminated string; false when the stream ends before its terminator.
bool rd_str(rd_cursor& c, const char*& s) {
    const void* end = c.pos < c.size ? std::memchr(c.p + c.pos, 0, c.size - c.pos) : nullptr;
    if (!end) return false;
    s = reinterpret_cast<const char*>(c.p + c.pos);
    c.pos = uint32_t(static_cast<const uint8_t*>(end) - c.p) + 1;
    return true;
}

const char* st_word(uint8_t code) {
    static const char* const words[12] = {"scene",  "?",       "name",  "time",
                                          "growth", "charges", "plane", "teleport",
                                          "brief",  "music",   "start", "vis"};
    return code < 12 ? words[code] : "?";
}

// Stops the walk with a warning on the console.
void unpack_stop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void unpack_stop(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(levels_error, sizeof levels_error, fmt, ap);
    va_end(ap);
    char line[160];
    std::snprintf(line, sizeof line, "! level table: %s\n", levels_error);
    // Standard error has the cause too, before any refusal of what the walk left.
    if (script_echo) std::fprintf(stderr, "tqworm: level table: %s\n", levels_error);
    soft_error(line);
}

}  // namespace

void levels_unpack(const uint8_t* stream, uint32_t size) {
    lv_begin();
    levels_error[0] = 0;
    if (!stream) size = 0;
    rd_cursor c{stream, size, 0};
    for (;;) {
        uint8_t code;
        if (!rd_u8(c, code)) {
            unpack_stop("ends without its end mark");
            return;
        }
        if (code == ST_END) return;
        bool ok = true;  // operands complete
        int done = 1;    // the statement had a scene (and plane) to act on
        uint8_t b[6];
        uint16_t v, w;
        const char* s;
        switch (code) {
            case ST_SCENE:
                lv_scene();
                break;
            case ST_NAME:
                ok = rd_str(c, s) && ((done = lv_name(s)), true);
                break;
            case ST_TIME:
                ok = rd_u16(c, v) && ((done = lv_time(int16_t(v))), true);
                break;
            case ST_GROWTH:
                ok = rd_u16(c, v) && ((done = lv_growth(int16_t(v))), true);
                break;
            case ST_CHARGES:
                ok = rd_u16(c, v) && ((done = lv_charges(int16_t(v))), true);
                break;
            case ST_PLANE:
                ok = rd_bytes(c, b, 6) &&
                     ((done = lv_plane(b[0], b[1], b[2], b[3], b[4], b[5])), true);
                break;
            case ST_TELEPORT:
                ok =
                    rd_bytes(c, b, 5) && ((done = lv_teleport(b[0], b[1], b[2], b[3], b[4])), true);
                break;
            case ST_BRIEF:
                ok = rd_str(c, s) && ((done = lv_brief(s)), true);
                break;
            case ST_MUSIC:
                ok = rd_str(c, s) && ((done = lv_music(s)), true);
                break;
            case ST_START:
                ok = rd_bytes(c, b, 3) && ((done = lv_start(b[0], b[1], b[2])), true);
                break;
            case ST_VIS:
                ok = rd_u16(c, v) && rd_u16(c, w) && ((done = lv_vis(v, w)), true);
                break;
            default: {
                // An invalid code: show the byte after it (as a signed byte) and stop.
                uint8_t next;
                if (!rd_u8(c, next)) {
                    unpack_stop("ends without its end mark");
                    return;
                }
                std::snprintf(levels_error, sizeof levels_error, "invalid code %d", code);
                if (script_echo) std::fprintf(stderr, "tqworm: level table: %s\n", levels_error);
                con_printf("*w=%d\n", int(int8_t(next)));
                key_wait();
                return;
            }
        }
        if (!ok) {
            unpack_stop("ends inside a %s statement", st_word(code));
            return;
        }
        if (world_nomem) {
            unpack_stop("out of memory");
            return;
        }
        if (!done) {
            // The statements of a scene beyond the table: start-up refuses the table as too
            // many levels once the walk is over.
            if (levels_overflow) continue;
            if (lv_planes_full()) {
                unpack_stop("%s on a plane beyond the %d planes a level holds", st_word(code),
                            MAX_PLANES);
                return;
            }
            unpack_stop("%s before any %s", st_word(code),
                        !cur_scene || code == ST_SCENE ? "scene" : "plane");
            return;
        }
    }
}
