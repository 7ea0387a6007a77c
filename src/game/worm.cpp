// The worm's movement through the cell map: head and tail steps, crossings from plane to
// plane through the edge links, teleport jumps, growth, the shrinking at the end of an
// attempt, and the random placement of charges and exits.
#include "game/worm.h"

#include "game/panel.h"
#include "render/build.h"
#include "render/draw.h"
#include "shell/timer.h"
#include "world/world.h"

worm_pos head, tail;
uint8_t worm_dir = 1, tail_dir = 0, grow_pending = 0;
uint16_t worm_length = 0, charge_timer = 0;

// Stands in for a cell outside the map; reads as a crash, absorbs writes.
static uint8_t off_map_cell;

uint8_t* cell_at(const plane* p, uint16_t col, uint16_t row) {
    if (p && cell_map && col < p->width && row < p->height) {
        uint32_t i = p->cell_base + uint32_t(row) * p->width + col;
        if (i < cell_count) return &cell_map[i];
    }
    off_map_cell = 0xFF;
    return &off_map_cell;
}

// Index of a plane of the scene built last, or -1.
static int plane_index(const plane* p) {
    scene* s = built_scene;
    if (!s || !p || p < s->planes || p >= s->planes + s->plane_count) return -1;
    return int(p - s->planes);
}

void edge_cross(uint8_t edge, uint16_t k, worm_pos* p) {
    int own = plane_index(p->plane);
    if (own < 0 || edge > 3 || !edge_links) return;
    const plane* pl = p->plane;
    uint32_t w = pl->width, h = pl->height;
    static constexpr uint8_t along_width[4] = {1, 0, 1, 0};
    if (k >= (along_width[edge] ? w : h)) return;
    uint32_t offset = 0;
    if (edge >= 1) offset += w;
    if (edge >= 2) offset += h;
    if (edge >= 3) offset += w;
    uint32_t entry = pl->link_base + offset + k;
    if (entry >= link_count) return;
    uint16_t s = edge_links[entry];
    uint32_t own_span = 4u * uint32_t(own) + edge;
    if (s == LINK_OPEN || s >= span_count || own_span >= span_count) return;
    int kk = int(k) + int(span_table[own_span].start) - int(span_table[s].start);
    scene* sc = built_scene;
    if (s / 4 >= sc->plane_count) return;
    plane* np = &sc->planes[s / 4];
    int col, row;
    switch (s % 4) {
        case 0:
            col = kk;
            row = 0;
            break;
        case 1:
            col = np->width - 1;
            row = kk;
            break;
        case 2:
            col = kk;
            row = np->height - 1;
            break;
        default:
            col = 0;
            row = kk;
            break;
    }
    // Links between well-formed planes always land inside; anything else stays put.
    if (col < 0 || row < 0 || col >= np->width || row >= np->height) return;
    p->plane = np;
    p->col = uint8_t(col);
    p->row = uint8_t(row);
}

void dir_remap(uint8_t before, uint8_t after, uint8_t* d) {
    if (before == ORIENT_XY && after == ORIENT_XZ) {
        if (*d == 0)
            *d = 1;
        else if (*d == 2)
            *d = 3;
    } else if (before == ORIENT_XZ && after == ORIENT_XY) {
        if (*d == 3)
            *d = 2;
        else if (*d == 1)
            *d = 0;
    }
}

// A circle of teleports would jump for ever; after this many jumps the mover stays on
// the teleport it reached, which the play loop then reads as a crash.
constexpr int MAX_JUMPS = 64;

static obj* teleport_at(const worm_pos* p) {
    scene* s = cur_scene;
    if (!s) return nullptr;
    for (uint16_t i = 0; i < s->obj_count; i++) {
        obj* o = &s->objs[i];
        if (o->plane == p->plane && o->col == p->col && o->row == p->row) return o;
    }
    return nullptr;
}

static obj* teleport_tagged(uint8_t tag) {
    scene* s = cur_scene;
    for (uint16_t i = 0; i < s->obj_count; i++)
        if (s->objs[i].tag == tag) return &s->objs[i];
    return nullptr;
}

void worm_move(worm_pos* p, uint8_t* d) {
    for (int jumps = 0;; jumps++) {
        const plane* before = p->plane;
        switch (*d) {
            case 0:
                if (p->row > 0)
                    p->row--;
                else
                    edge_cross(0, p->col, p);
                break;
            case 1:
                if (p->col + 1 < p->plane->width)
                    p->col++;
                else
                    edge_cross(1, p->row, p);
                break;
            case 2:
                if (p->row + 1 < p->plane->height)
                    p->row++;
                else
                    edge_cross(2, p->col, p);
                break;
            default:
                if (p->col > 0)
                    p->col--;
                else
                    edge_cross(3, p->row, p);
                break;
        }
        dir_remap(before->orient, p->plane->orient, d);
        if (*cell_at(p->plane, p->col, p->row) != KIND_TELEPORT || jumps >= MAX_JUMPS) return;
        obj* from = teleport_at(p);
        if (!from || from->target == 0) return;
        obj* to = teleport_tagged(from->target);
        if (!to || !to->plane) return;
        p->plane = to->plane;
        p->col = to->col;
        p->row = to->row;
    }
}

void head_step() {
    if (!head.plane) return;
    draw_body(head.plane, head.col, head.row, head.dir, worm_dir);
    *cell_at(head.plane, head.col, head.row) = uint8_t(worm_dir + 1);
    worm_move(&head, &worm_dir);
    head.dir = worm_dir;
    draw_head(head.plane, head.col, head.row, worm_dir);
}

void worm_start(scene* s) {
    plane* sp = s->start_plane;
    if (sp && sp >= s->planes && sp < s->planes + s->plane_count)
        head = worm_pos{sp, s->start_col, s->start_row, uint8_t(s->start_dir & 3)};
    else
        head = worm_pos{&s->planes[0], 0, 0, 1};
    worm_dir = head.dir;
    tail = head;
    grow_pending = 0;
    worm_length = 2;
    head_step();
}

void tail_step() {
    if (grow_pending > 0) {
        worm_length++;
        grow_pending--;
        panel_update(PANEL_LENGTH);
        return;
    }
    if (!tail.plane) return;
    draw_tile(tail.plane, tail.col, tail.row);
    uint8_t* left = cell_at(tail.plane, tail.col, tail.row);
    tail_dir = uint8_t(*left - 1);
    if (tail_dir <= 3) worm_move(&tail, &tail_dir);
    *left = 0;
}

// Drawing goes on as long as a free cell exists, which one scan tells beforehand. This many
// draws end it all the same, in favour of a pick among the free cells. rnd's generator runs
// through all 2^32 states before it repeats, so 2^24 draws of three calls each never repeat
// one; and a plane whose images fit the screen has at most 1,800 cells, so with 128 planes
// any free cell has at least one chance in 230,400 a draw and comes up more than 70 times
// on average in that many draws. Only a sequence that never reaches the free cells gets
// this far.
constexpr uint32_t PLACE_DRAWS = 1u << 24;

static bool cell_free(const plane* p, uint16_t col, uint16_t row) {
    if (col >= p->width || row >= p->height) return false;
    if (p == head.plane && col == head.col && row == head.row) return false;
    return *cell_at(p, col, row) == 0;
}

static uint32_t free_cells(const scene* s) {
    uint32_t n = 0;
    for (uint16_t i = 0; i < s->plane_count; i++) {
        const plane* q = &s->planes[i];
        for (uint16_t r = 0; r < q->height; r++)
            for (uint16_t c = 0; c < q->width; c++) n += cell_free(q, c, r);
    }
    return n;
}

obj* obj_place_random(const obj* tpl) {
    scene* s = cur_scene;
    if (!s || !cell_map || s->plane_count == 0) return nullptr;
    uint16_t cap = s->obj_cap && s->obj_cap < MAX_OBJS ? s->obj_cap : MAX_OBJS;
    if (s->obj_count >= cap) return nullptr;
    uint32_t left = free_cells(s);
    if (left == 0) return nullptr;
    plane* p = nullptr;
    uint16_t col = 0, row = 0;
    bool found = false;
    for (uint32_t i = 0; i < PLACE_DRAWS && !found; i++) {
        p = &s->planes[rnd(s->plane_count)];
        col = uint16_t(rnd(p->width));
        row = uint16_t(rnd(p->height));
        found = cell_free(p, col, row);
    }
    if (!found) {
        uint32_t pick = left <= 65536 ? rnd(left) : ((rnd(65536) << 16) | rnd(65536)) % left;
        for (uint16_t i = 0; i < s->plane_count && !found; i++) {
            plane* q = &s->planes[i];
            for (uint16_t r = 0; r < q->height && !found; r++)
                for (uint16_t c = 0; c < q->width && !found; c++) {
                    if (!cell_free(q, c, r)) continue;
                    if (pick-- == 0) {
                        p = q;
                        col = c;
                        row = r;
                        found = true;
                    }
                }
        }
    }
    obj* o = obj_new();
    if (!o) return nullptr;
    *o = *tpl;
    o->plane = p;
    o->col = uint8_t(col);
    o->row = uint8_t(row);
    *cell_at(p, col, row) = o->kind;
    return o;
}

void charge_relocate(int erase) {
    scene* s = cur_scene;
    if (!s) return;
    for (uint16_t i = 0; i < s->obj_count; i++) {
        obj* o = &s->objs[i];
        if (o->kind != KIND_CHARGE) continue;
        *cell_at(o->plane, o->col, o->row) = 0;
        if (erase && o->plane) draw_tile(o->plane, o->col, o->row);
        obj_remove(o);
        break;
    }
    obj_place_random(&charge_tpl);
    charge_timer += 5;
    panel_update(PANEL_TIME_QUIET);
}

void worm_retract() {
    grow_pending = 0;
    while (worm_length != 0) {
        tail_step();
        worm_length--;
        panel_update(PANEL_LENGTH);
        uint32_t start = ticks;
        objs_animate();
        while (ticks == start) {
            timer_wait_change(start);
            objs_animate();
        }
    }
}
