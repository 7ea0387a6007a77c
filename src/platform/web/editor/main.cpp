// The level editor's program: the game's level reader, checker and scene drawing, called
// from the editor page. The page hands it a script's bytes and gets back what the reader
// and the checker said and the scenes' outlines (JSON), then the picture of one scene as
// tqtool render-level draws it (RGBA, 640 x 480), and which cell lies under a pixel.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "game/worm.h"
#include "harness/harness.h"
#include "level_report.h"
#include "platform/plat_cp1251.h"
#include "platform/platform.h"
#include "render/build.h"
#include "render/check.h"
#include "render/draw.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/levels.h"
#include "world/world.h"

namespace {

std::string console;  // what the loaders printed on the console since the last load
std::string result;   // the last JSON answer, kept for the page to read
std::vector<uint8_t> rgba(SCREEN_W* SCREEN_H * 4);  // the last picture
uint8_t rgb[768];                                   // the palette, 8 bits a colour
// Per pixel of the last picture: 1 + (plane << 16 | column << 8 | row) of the cell drawn
// there last, 0 where no cell is; made when first asked for.
std::vector<uint32_t> pick;
int pick_level = -1;   // the level the pick map belongs to
int drawn_level = -1;  // the level of the last picture

// Text of the game (Windows-1251, as the reader keeps it) as UTF-8 inside a JSON string.
void json_text(std::string& out, const char* s) {
    out += '"';
    for (; *s; s++) {
        uint8_t b = uint8_t(*s);
        uint32_t u = b < 0x80 ? b : plat_cp1251_unicode(b);
        if (u == '"' || u == '\\') {
            out += '\\', out += char(u);
        } else if (u < 0x20) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", unsigned(u));
            out += e;
        } else if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | u >> 6), out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | u >> 12), out += char(0x80 | (u >> 6 & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    out += '"';
}

void json_list(std::string& out, const char* key, const std::vector<std::string>& lines) {
    out += ",\"";
    out += key;
    out += "\":[";
    for (size_t i = 0; i < lines.size(); i++) {
        if (i) out += ',';
        json_text(out, lines[i].c_str());
    }
    out += ']';
}

}  // namespace

// The console's lines come here instead of the screen.
void plat_con_log(const char* text) {
    console += text;
}

// Links are not made or read here.
size_t plat_deflate(const uint8_t*, size_t, uint8_t*, size_t) {
    return 0;
}
int plat_inflate(const uint8_t*, size_t, uint8_t*, size_t, size_t* got) {
    *got = 0;
    return 0;
}

extern "C" {

// Loads the archive packed with the page (its images and palette). 1 when it is ready.
EMSCRIPTEN_KEEPALIVE int ed_init() {
    std::string why;
    if (!harness_archive("/game/tq.rhf", &why)) {
        std::fprintf(stderr, "editor: %s\n", why.c_str());
        return 0;
    }
    const uint8_t* pal = rhf_find("TQ_PAL.COL");
    for (int i = 0; i < 768; i++) rgb[i] = uint8_t((pal[i] & 63) << 2 | (pal[i] & 63) >> 4);
    return 1;
}

// Reads a script of n bytes named `file` in messages. The answer (JSON): "error" (the
// reader's reason to stop, or null), "notices" (its console lines), "warnings" and
// "problems" (as tqtool check words them), and per scene its name, planes and objects.
EMSCRIPTEN_KEEPALIVE const char* ed_load(const uint8_t* bytes, int n, const char* file) {
    scene_table_clear();
    console.clear();
    pick_level = drawn_level = -1;
    uint8_t r = script_read_bytes(bytes, size_t(n < 0 ? 0 : n), file);
    std::string& j = result;
    j = "{\"error\":";
    if (r == ST_END && !levels_overflow) {
        char why[300];
        script_error_text(file, why, sizeof why);
        json_text(j, why);
    } else {
        j += "null";
    }
    std::vector<std::string> notices;
    for (size_t at = 0; at < console.size();) {
        size_t end = console.find('\n', at);
        if (end == std::string::npos) end = console.size();
        if (end > at) notices.push_back(console.substr(at, end - at));
        at = end + 1;
    }
    json_list(j, "notices", notices);
    json_list(j, "warnings", level_warning_lines(file));
    std::vector<std::string> problems;
    if (r != ST_END || levels_overflow) problems = table_problems(nullptr, nullptr);
    json_list(j, "problems", problems);
    j += ",\"scenes\":[";
    for (uint16_t i = 0; i < scene_count; i++) {
        const scene& s = scene_table[i];
        j += i ? ",{\"name\":" : "{\"name\":";
        json_text(j, s.name);
        char b[160];
        int start = s.start_plane ? int(s.start_plane - s.planes) : -1;
        std::snprintf(b, sizeof b, ",\"start\":[%d,%d,%d,%d],\"planes\":[", start, s.start_col,
                      s.start_row, s.start_dir);
        j += b;
        for (uint16_t k = 0; k < s.plane_count; k++) {
            const plane& p = s.planes[k];
            std::snprintf(b, sizeof b, "%s[%d,%d,%d,%d,%d,%d]", k ? "," : "", p.orient, p.x, p.y,
                          p.z, p.width, p.height);
            j += b;
        }
        j += "],\"teleports\":[";
        bool first = true;
        for (uint16_t k = 0; k < s.obj_count; k++) {
            const obj& o = s.objs[k];
            if (o.kind != KIND_TELEPORT) continue;
            std::snprintf(b, sizeof b, "%s[%d,%d,%d,%d,%d]", first ? "" : ",",
                          o.plane ? int(o.plane - s.planes) : -1, o.col, o.row, o.tag, o.target);
            j += b;
            first = false;
        }
        j += "]}";
    }
    j += "]}";
    return j.c_str();
}

// Draws level (from 1) of the last script read as tqtool render-level does, into the RGBA
// picture it returns; null with the reason in ed_why when the level cannot be drawn.
EMSCRIPTEN_KEEPALIVE const uint8_t* ed_render(int level) {
    result.clear();
    if (level < 1 || level > scene_count) {
        result = "no level " + std::to_string(level);
        return nullptr;
    }
    scene* s = &scene_table[level - 1];
    check_report r;
    if (check_scene(s, level - 1, CHECK_LOAD, &r)) {
        result = std::string("level ") + std::to_string(level) + " cannot be drawn: " + r.lines[0];
        return nullptr;
    }
    level_picture(s);
    for (int i = 0; i < SCREEN_W * SCREEN_H; i++) {
        const uint8_t* c = rgb + 3 * v_back[i];
        uint8_t* o = &rgba[size_t(i) * 4];
        o[0] = c[0], o[1] = c[1], o[2] = c[2], o[3] = 255;
    }
    drawn_level = level;
    return rgba.data();
}

EMSCRIPTEN_KEEPALIVE const char* ed_why() {
    return result.c_str();
}

// The cell under pixel (x, y) of the last picture: 1 + (plane << 16 | column << 8 | row),
// or 0 where no cell is drawn. The map is made by drawing each cell alone, in the order the
// scene is drawn, so the cell seen on top is the one named.
EMSCRIPTEN_KEEPALIVE int ed_pick(int x, int y) {
    if (drawn_level < 1 || x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H) return 0;
    if (pick_level != drawn_level) {
        pick.assign(size_t(SCREEN_W) * SCREEN_H, 0);
        std::vector<uint8_t> scratch(v_size);
        uint8_t* back = v_back;
        uint8_t* target = v_target;
        v_back = v_target = scratch.data();
        const scene* s = built_scene;
        // Twice, on two grounds, so that a pixel of either colour counts as drawn.
        const int box = 48;
        for (uint16_t k = 0; s && k < s->plane_count; k++) {
            const plane* p = &s->planes[k];
            if (p->orient > ORIENT_XZ) continue;
            for (uint16_t row = 0; row < p->height; row++)
                for (uint16_t col = 0; col < p->width; col++) {
                    cell_to_screen(p, col, row);
                    int x0 = pen_x - 8, y0 = pen_y - 8;
                    for (uint8_t ground : {uint8_t(0), uint8_t(255)}) {
                        for (int yy = y0; yy < y0 + box; yy++)
                            if (yy >= 0 && yy < SCREEN_H)
                                for (int xx = x0; xx < x0 + box; xx++)
                                    if (xx >= 0 && xx < SCREEN_W)
                                        scratch[size_t(yy) * SCREEN_W + xx] = ground;
                        draw_tile(p, col, row);
                        uint32_t id = 1 + (uint32_t(k) << 16 | uint32_t(col) << 8 | row);
                        for (int yy = y0; yy < y0 + box; yy++)
                            if (yy >= 0 && yy < SCREEN_H)
                                for (int xx = x0; xx < x0 + box; xx++)
                                    if (xx >= 0 && xx < SCREEN_W &&
                                        scratch[size_t(yy) * SCREEN_W + xx] != ground)
                                        pick[size_t(yy) * SCREEN_W + xx] = id;
                    }
                }
        }
        v_back = back, v_target = target;
        pick_level = drawn_level;
    }
    return int(pick[size_t(y) * SCREEN_W + x]);
}

}  // extern "C"

int main() {
    return 0;
}
