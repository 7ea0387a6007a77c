// Writing scenes back as a level-table stream: the content tool compiles level scripts
// with it, so the game's own loader defines what the statements mean.
#include <cstring>
#include <initializer_list>

#include "world/levels.h"
#include "world/world.h"

namespace {

struct wr_cursor {
    uint8_t* out;
    uint32_t cap, pos;
};

void put(wr_cursor& w, uint8_t b) {
    if (w.pos < w.cap) w.out[w.pos] = b;
    w.pos++;
}

void put16(wr_cursor& w, uint16_t v) {
    put(w, uint8_t(v));
    put(w, uint8_t(v >> 8));
}

void put_str(wr_cursor& w, const char* s, size_t n) {
    for (size_t i = 0; i < n && s[i]; i++) put(w, uint8_t(s[i]));
    put(w, 0);
}

void put_plane(wr_cursor& w, const scene& s, uint16_t i) {
    const plane& p = s.planes[i];
    put(w, ST_PLANE);
    for (uint8_t b : {p.orient, p.x, p.y, p.z, p.width, p.height}) put(w, b);
    if (s.start_plane == &p) {
        put(w, ST_START);
        for (uint8_t b : {s.start_col, s.start_row, s.start_dir}) put(w, b);
    }
}

}  // namespace

uint32_t levels_pack(uint16_t first, uint16_t count, uint8_t* out, uint32_t cap) {
    wr_cursor w{out, cap, 0};
    for (uint16_t n = first; n < first + count && n < scene_count; n++) {
        const scene& s = scene_table[n];
        put(w, ST_SCENE);
        put(w, ST_NAME);
        put_str(w, s.name, sizeof s.name);
        put(w, ST_TIME);
        put16(w, uint16_t(s.time));
        put(w, ST_GROWTH);
        put16(w, uint16_t(s.growth));
        put(w, ST_CHARGES);
        put16(w, uint16_t(s.charges));
        put(w, ST_MUSIC);
        put_str(w, s.music, sizeof s.music);
        if (s.brief) {
            // One statement per line; each adds its line break back.
            const char* line = s.brief;
            while (*line) {
                const char* end = std::strchr(line, '\n');
                size_t len = end ? size_t(end - line) : std::strlen(line);
                put(w, ST_BRIEF);
                put_str(w, line, len);
                line += len + (end ? 1 : 0);
            }
        }
        // Objects keep their order (teleport look-up takes the first match); a teleport
        // sits on the plane that was added last, so planes go out just before it.
        uint16_t planes_out = 0;
        for (uint16_t k = 0; k < s.obj_count; k++) {
            const obj& o = s.objs[k];
            if (o.kind == KIND_VIS) {
                put(w, ST_VIS);
                put16(w, uint16_t(o.aux_x));
                put16(w, uint16_t(o.aux_y));
            } else if (o.kind == KIND_TELEPORT && o.plane >= s.planes &&
                       o.plane < s.planes + s.plane_count) {
                uint16_t on = uint16_t(o.plane - s.planes);
                while (planes_out <= on) put_plane(w, s, planes_out++);
                put(w, ST_TELEPORT);
                for (uint8_t b : {o.tag, o.col, o.row, o.target, uint8_t(o.frames ? 1 : 0)})
                    put(w, b);
            }
        }
        while (planes_out < s.plane_count) put_plane(w, s, planes_out++);
    }
    put(w, ST_END);
    return w.pos;
}
