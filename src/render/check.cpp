// Level validation: geometry against the screen and the planes, and a walk through the
// edge links and teleports as the worm's movers take them.
#include "render/check.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/build.h"
#include "render/step.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/levels.h"
#include "world/world.h"

namespace {

// During play the status panel covers the screen from this column on.
constexpr int PANEL_LEFT = 572;

struct cell_pos {
    const plane* p;
    int col, row;
};

bool same(const cell_pos& a, const cell_pos& b) {
    return a.p == b.p && a.col == b.col && a.row == b.row;
}

void add(check_report* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void add(check_report* out, const char* fmt, ...) {
    if (out->count < 16) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(out->lines[out->count], sizeof out->lines[0], fmt, ap);
        va_end(ap);
    }
    out->count++;
}

// The cell-map index of a position (its plane and cell are known to be valid).
uint32_t cell_of(const cell_pos& c) {
    return c.p->cell_base + uint32_t(c.row) * c.p->width + uint32_t(c.col);
}

// One step as the play loop takes it, on the cell codes in cell_map (the teleports, and
// whatever the caller marked as body); false when it does not end on a free cell.
bool walk_step(const scene* s, cell_pos& c, int& d, const obj** first = nullptr) {
    step_pos q{const_cast<plane*>(c.p), uint8_t(c.col), uint8_t(c.row)};
    uint8_t dir = uint8_t(d);
    uint8_t end = step_take(s, cell_map, cell_count, &q, &dir, first);
    c = cell_pos{q.p, q.col, q.row};
    d = dir;
    return end == STEP_MOVED && cell_map[cell_of(c)] == 0;
}

// Walks every cell and heading the worm can reach from its start (its own body ignored, so
// this is a little more than it can really reach) and returns the first teleport circle a
// move there runs into, or none. A circle that no move can enter does no harm. The cell
// map holds the teleports, the start cell excepted: the worm's body covers it from the
// set-up's step on, and the tail leaves it free.
const obj* reachable_circle(const scene* s, const cell_pos& start, int start_dir) {
    std::vector<uint8_t> seen(size_t(cell_count) * 4, 0);
    struct state {
        cell_pos c;
        int d;
    };
    std::vector<state> todo;
    const obj* circle = nullptr;
    auto go = [&](cell_pos c, int d) {
        step_pos q{const_cast<plane*>(c.p), uint8_t(c.col), uint8_t(c.row)};
        uint8_t dir = uint8_t(d);
        const obj* first = nullptr;
        uint8_t end = step_take(s, cell_map, cell_count, &q, &dir, &first);
        if (end == STEP_CIRCLE && !circle) circle = first;
        if (end != STEP_MOVED) return;
        c = cell_pos{q.p, q.col, q.row};
        uint32_t i = cell_of(c);
        if (i >= cell_count || seen[4 * i + dir]) return;
        seen[4 * i + dir] = 1;
        todo.push_back({c, dir});
    };
    go(start, start_dir);  // the set-up's step takes the start direction
    while (!circle && !todo.empty()) {
        state st = todo.back();
        todo.pop_back();
        for (int turn : {0, 1, 3}) go(st.c, (st.d + turn) % 4);  // never straight back
    }
    return circle;
}

// The box that the images drawn at a cell of this orientation take from the pen: surface
// tile, worm pieces and object frames. Before any image is bound (a tool reading a script
// alone) the tiles' shape stands for them all: 8 x 12 on the sides, 16 x 8 on a top.
void cell_box(uint8_t orient, int& w, int& h) {
    w = orient == ORIENT_XZ ? 16 : 8;
    h = orient == ORIENT_XZ ? 8 : 12;
    if (!tile_img[orient]) return;
    w = h = 0;
    auto widen = [&](const uint8_t* img) {
        if (!img) return;
        w = std::max(w, img[0] | img[1] << 8);
        h = std::max(h, img[2] | img[3] << 8);
    };
    widen(tile_img[orient]);
    for (int i = 0; i < 16; i++) widen(body_img[16 * orient + i]);
    for (int i = 0; i < 4; i++) widen(head_img[4 * orient + i]), widen(ea_img[4 * orient + i]);
    for (int i = 0; i < 8; i++) widen(ca_img[8 * orient + i]);
    for (int i = 0; i < 3; i++) widen(ta_img[3 * orient + i]);
}

// A plane's outline on screen: the parallelogram from its corner O along its columns (U)
// and rows (V), in pixels.
struct outline {
    int ox, oy, ux, uy, vx, vy;
};

outline plane_outline(const plane& p) {
    int X = p.x, Y = p.y, Z = p.z, w = p.width, h = p.height;
    outline o{x_origin + 8 * (X + Z), y_origin + 4 * (X - Z + 2 * Y), 0, 0, 0, 8 * h};
    if (p.orient == ORIENT_XY)
        o.ux = 8 * w, o.uy = 4 * w;
    else
        o.ux = 8 * w, o.uy = -4 * w;
    if (p.orient == ORIENT_XZ) o.vx = 8 * h, o.vy = 4 * h;
    return o;
}

// Later planes are drawn over earlier ones: finds where a plane covers part of an earlier
// one, so that the worm would crawl out of sight there. Pixel centres never lie on a
// plane's outline (its edges run along (8, 4), (8, -4) and (0, 8) through multiples of 4),
// so faces that only meet along an edge do not count.
// Narrows [xa, xb) to the columns of row y that can lie inside the outline, a pixel or two
// wide on each side: the exact test stays with the caller. With t = 2 (x - ox) + 1 and
// dy = 2 (y - oy) + 1, inside means 0 < t vy - dy vx < 2 det and 0 < dy ux - t uy < 2 det.
void row_span(const outline& o, long det, int y, int& xa, int& xb) {
    const double dy = 2.0 * (y - o.oy) + 1;
    double lo = dy * o.vx / o.vy, hi = (2.0 * det + dy * o.vx) / o.vy;  // vy > 0
    double b0 = dy * o.ux / o.uy, b1 = (dy * o.ux - 2.0 * det) / o.uy;  // uy != 0
    lo = std::max(lo, std::min(b0, b1));
    hi = std::min(hi, std::max(b0, b1));
    if (lo > hi) {
        xb = xa;
        return;
    }
    const double first = std::floor((lo - 1) / 2) + o.ox - 1,
                 last = std::ceil((hi - 1) / 2) + o.ox + 2;
    xa = int(std::max(double(xa), first));
    xb = int(std::min(double(xb), last));
}

void hidden_planes(const scene* s, check_report* out) {
    // One screen of owners, kept between calls and cleared where this call painted.
    static std::vector<uint8_t> owner(size_t(SCREEN_W) * SCREEN_H, 0);
    int painted_y0 = SCREEN_H, painted_y1 = 0;
    int reported = 0;
    for (uint16_t i = 0; i < s->plane_count; i++) {
        outline o = plane_outline(s->planes[i]);
        int xs[4] = {o.ox, o.ox + o.ux, o.ox + o.vx, o.ox + o.ux + o.vx};
        int ys[4] = {o.oy, o.oy + o.uy, o.oy + o.vy, o.oy + o.uy + o.vy};
        int x0 = std::max(0, *std::min_element(xs, xs + 4));
        int x1 = std::min(SCREEN_W, *std::max_element(xs, xs + 4));
        int y0 = std::max(0, *std::min_element(ys, ys + 4));
        int y1 = std::min(SCREEN_H, *std::max_element(ys, ys + 4));
        // Twice the pixel centre against the corner, in the frame of U and V.
        long det = long(o.ux) * o.vy - long(o.uy) * o.vx;
        std::vector<int> covered(s->plane_count, 0);
        painted_y0 = std::min(painted_y0, y0);
        painted_y1 = std::max(painted_y1, y1);
        for (int y = y0; y < y1; y++) {
            int xa = x0, xb = x1;
            row_span(o, det, y, xa, xb);
            bool inside = false;
            for (int x = xa; x < xb; x++) {
                long dx = 2L * (x - o.ox) + 1, dy = 2L * (y - o.oy) + 1;
                long a = dx * o.vy - dy * o.vx, b = dy * o.ux - dx * o.uy;
                if (a <= 0 || b <= 0 || a >= 2 * det || b >= 2 * det) {
                    if (inside) break;  // a row crosses the parallelogram in one run
                    continue;
                }
                inside = true;
                uint8_t& m = owner[size_t(y) * SCREEN_W + x];
                if (m) covered[m - 1]++;
                m = uint8_t(i + 1);
            }
        }
        for (uint16_t k = 0; k < i; k++)
            if (covered[k] && reported++ < 4)
                add(out, "plane %d covers %d pixels of plane %d, where the worm cannot be seen",
                    i + 1, covered[k], k + 1);
    }
    if (painted_y0 < painted_y1)
        std::memset(&owner[size_t(painted_y0) * SCREEN_W], 0,
                    size_t(painted_y1 - painted_y0) * SCREEN_W);
}

const char* orient_word(uint8_t o) {
    return o == ORIENT_XY ? "xy" : o == ORIENT_YZ ? "yz" : "xz";
}

}  // namespace

int check_scene(scene* s, int level, int mode, check_report* out) {
    (void)level;
    out->count = 0;
    if (s->plane_count == 0) {
        add(out, "it has no planes");
        return out->count;
    }
    bool geometry = true;
    for (uint16_t i = 0; i < s->plane_count; i++) {
        const plane& p = s->planes[i];
        if (p.orient > ORIENT_XZ) {
            add(out, "plane %d has no valid orientation", i + 1);
            geometry = false;
        } else if (p.width == 0 || p.height == 0) {
            add(out, "plane %d has no cells (%d x %d)", i + 1, p.width, p.height);
            geometry = false;
        }
    }
    if (!geometry) return out->count;

    span_build(s);
    if (!cell_map) {
        add(out, "no memory for its cell map");
        return out->count;
    }
    // The pen moves linearly over a plane, so the boxes at its four corner cells bound all
    // the others.
    for (uint16_t i = 0; i < s->plane_count; i++) {
        const plane& p = s->planes[i];
        int w, h;
        cell_box(p.orient, w, h);
        int x0 = 1 << 30, x1 = -(1 << 30), y0 = x0, y1 = x1;
        for (int corner = 0; corner < 4; corner++) {
            cell_to_screen(&p, corner & 1 ? p.width - 1 : 0, corner & 2 ? p.height - 1 : 0);
            x0 = std::min(x0, pen_x), x1 = std::max(x1, pen_x + w);
            y0 = std::min(y0, pen_y), y1 = std::max(y1, pen_y + h);
        }
        if (x0 < 0 || y0 < 0 || x1 > SCREEN_W || y1 > SCREEN_H) {
            add(out, "plane %d (%s at %d, %d, %d, %d x %d) does not fit the 640 x 480 screen",
                i + 1, orient_word(p.orient), p.x, p.y, p.z, p.width, p.height);
            geometry = false;
        } else if (mode == CHECK_FULL && x1 > PANEL_LEFT) {
            add(out, "plane %d reaches under the status panel (columns %d to 639)", i + 1,
                PANEL_LEFT);
        }
    }
    const plane* sp = s->start_plane ? s->start_plane : &s->planes[0];
    int start_col = s->start_plane ? s->start_col : 0,
        start_row = s->start_plane ? s->start_row : 0;
    int start_dir = s->start_plane ? s->start_dir : 1;
    bool start_ok = true;
    if (sp < s->planes || sp >= s->planes + s->plane_count || start_col >= sp->width ||
        start_row >= sp->height || start_dir > 3) {
        add(out, "the start (%d, %d, direction %d) is not a cell of its plane", start_col,
            start_row, start_dir);
        start_ok = false;
    }
    bool teleports_ok = true;
    for (uint16_t i = 0; i < s->obj_count; i++) {
        const obj& o = s->objs[i];
        if (o.kind != KIND_TELEPORT) continue;
        if (!o.plane || o.col >= o.plane->width || o.row >= o.plane->height) {
            add(out, "teleport '%c' at (%d, %d) is not a cell of its plane", o.tag, o.col, o.row);
            teleports_ok = false;
        }
    }
    // The walks read the cell codes that play reads: the teleports as the scene's drawing
    // marks them, then the worm's body where the walk puts it. A scene that does not fit is
    // refused already; its cells may be far too many to walk.
    bool stuck = false;
    const bool walkable = start_ok && teleports_ok;
    const cell_pos start{sp, start_col, start_row};
    uint8_t under_start = 0;
    if (walkable) {
        std::memset(cell_map, 0, cell_count);
        step_mark_teleports(s, cell_map, cell_count);
        under_start = cell_map[cell_of(start)];
    }
    if (geometry && walkable) {
        cell_map[cell_of(start)] = 0;
        const obj* t = reachable_circle(s, start, start_dir);
        if (t) {
            add(out, "teleports lead into each other in a circle (from '%c')", t->tag);
        } else {
            // The set-up's head step must leave the start cell (an open edge ahead, a 1 x 1
            // plane, or jumps that lead back): a head sharing its cell with the tail finds it
            // cleared behind it at every step, so the worm never dies, never shows, and
            // scores for ever. A gate under the start no longer jumps: the step has marked
            // the cell with the body.
            cell_pos c = start;
            int d = start_dir;
            cell_map[cell_of(start)] = uint8_t(start_dir + 1);
            walk_step(s, c, d);
            if (same(c, start)) {
                add(out, "the worm's step 1 from the start is not onto free surface");
                stuck = true;
            }
        }
        cell_map[cell_of(start)] = under_start;
    }
    // The panel shows the time as an unsigned number: -5 would be 65531 seconds.
    if (s->time < 0) add(out, "time %d is below 0", s->time);
    if (mode != CHECK_FULL) return out->count;

    if (walkable) {
        if (under_start == KIND_TELEPORT) add(out, "the worm starts on a teleport");
        // The set-up's step and the first step of play, each leaving its cell as body.
        cell_pos c = start;
        int d = start_dir;
        for (int n = 1; n <= 2 && !stuck; n++) {
            cell_map[cell_of(c)] = uint8_t(d + 1);
            if (!walk_step(s, c, d)) {
                add(out, "the worm's step %d from the start is not onto free surface", n);
                break;
            }
        }
    }
    for (uint16_t i = 0; i < s->obj_count; i++) {
        const obj& o = s->objs[i];
        if (o.kind != KIND_TELEPORT || !o.target) continue;
        bool found = false;
        for (uint16_t j = 0; j < s->obj_count; j++) found |= s->objs[j].tag == o.target;
        if (!found) add(out, "teleport '%c' leads to '%c', which does not exist", o.tag, o.target);
    }
    uint32_t teleport_cells = 0;
    for (uint32_t i = 0; i < cell_count; i++) cell_map[i] = 0;
    for (uint16_t i = 0; i < s->obj_count; i++) {
        const obj& o = s->objs[i];
        if (o.kind != KIND_TELEPORT || !o.plane || o.col >= o.plane->width ||
            o.row >= o.plane->height)
            continue;
        uint8_t& m = cell_map[o.plane->cell_base + o.row * o.plane->width + o.col];
        if (!m) teleport_cells++;
        m = KIND_TELEPORT;
    }
    std::memset(cell_map, 0, cell_count);
    long need = 2L + long(std::max<int16_t>(s->growth, 0)) * std::max<int16_t>(s->charges, 0) + 2;
    long free_cells = long(cell_count) - long(teleport_cells);
    if (free_cells < need)
        add(out, "%ld free cells, but the grown worm, a charge and the exit need %ld", free_cells,
            need);
    if (geometry) hidden_planes(s, out);
    // A sound display is 128 x 16 pixels with its corner at (aux_x, aux_y).
    for (uint16_t i = 0; i < s->obj_count; i++) {
        const obj& o = s->objs[i];
        if (o.kind == KIND_VIS &&
            (o.aux_x > uint32_t(PANEL_LEFT - 128) || o.aux_y > uint32_t(SCREEN_H - 16)))
            add(out, "the sound display at (%d, %d) leaves the play area", int32_t(o.aux_x),
                int32_t(o.aux_y));
    }
    if (s->obj_count + 2 > MAX_OBJS)
        add(out, "%d objects leave no room for the charge and the exit", s->obj_count);
    if (s->time == 0) add(out, "time 0 leaves no time to play");
    if (s->charges < 1) add(out, "charges %d: the exit never opens", s->charges);
    // The worm's pending growth is a byte: a negative growth wraps to a huge one.
    if (s->growth < 0 || s->growth > 255)
        add(out, "growth %d is not 0 to 255 cells per charge", s->growth);
    // The title screen prints the briefing in the small font from column 256.
    if (s->brief) {
        int line = 1, len = 0;
        for (const char* c = s->brief; *c; c++) {
            if (*c != '\n') {
                len++;
                continue;
            }
            if (len > (640 - 256) / 8)
                add(out, "briefing line %d has %d characters; %d fit on the title screen", line,
                    len, (640 - 256) / 8);
            line++;
            len = 0;
        }
    }
    int index = int(s - scene_table);
    if (index >= 0 && index < MAX_SCENES) {
        if (levels_cut[index] & CUT_NAME) add(out, "the name is longer than 31 characters");
        if (levels_cut[index] & CUT_MUSIC) add(out, "the music name is longer than 15 characters");
        if (levels_cut[index] & CUT_BRIEF) add(out, "the briefing is longer than 1023 characters");
        if (levels_cut[index] & CUT_PLANE) add(out, "a plane of unknown type was left out");
        if (levels_cut[index] & CUT_PLANES)
            add(out, "planes beyond %d were left out", int(MAX_PLANES));
        if (levels_cut[index] & CUT_OBJS)
            add(out, "teleports and displays beyond %d objects were left out", int(MAX_OBJS));
    }
    return out->count;
}
