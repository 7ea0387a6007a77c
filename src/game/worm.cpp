// The worm's movement through the cell map: head and tail steps, crossings from plane to
// plane through the edge links, teleport jumps, growth, the shrinking at the end of an
// attempt, and the random placement of charges and exits.
#include "game/worm.h"

#include "game/panel.h"
#include "render/build.h"
#include "render/draw.h"
#include "render/step.h"
#include "shell/keyboard.h"
#include "shell/random.h"
#include "shell/records/replay.h"
#include "shell/timer.h"
#include "world/world.h"

worm_pos head, tail;
uint8_t worm_dir = 1, tail_dir = 0, grow_pending = 0;
uint16_t worm_length = 0, charge_timer = 0;

// Stands in for a cell outside the map; reads as a crash, absorbs writes.
static uint8_t off_map_cell;

uint8_t* worm_cell_at(const plane* p, uint16_t col, uint16_t row) {
    if (p && cell_map && col < p->width && row < p->height) {
        uint32_t i = p->cell_base + uint32_t(row) * p->width + col;
        if (i < cell_count) return &cell_map[i];
    }
    off_map_cell = 0xFF;
    return &off_map_cell;
}

// The whole step is the movers' rule of render/step.h, which the level checker walks with
// too.
void worm_move(worm_pos* p, uint8_t* d) {
    step_pos q{p->plane, p->col, p->row};
    step_take(built_scene, cell_map, cell_map ? cell_count : 0, &q, d);
    p->plane = q.p;
    p->col = q.col;
    p->row = q.row;
}

void worm_head_step() {
    if (!head.plane) return;
    draw_body(head.plane, head.col, head.row, head.dir, worm_dir);
    *worm_cell_at(head.plane, head.col, head.row) = uint8_t(worm_dir + 1);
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
    worm_head_step();
}

void worm_tail_step() {
    if (grow_pending > 0) {
        worm_length++;
        grow_pending--;
        panel_update(PANEL_LENGTH);
        return;
    }
    if (!tail.plane) return;
    draw_tile(tail.plane, tail.col, tail.row);
    uint8_t* left = worm_cell_at(tail.plane, tail.col, tail.row);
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
    return *worm_cell_at(p, col, row) == 0;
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

obj* worm_place_random(const obj* tpl) {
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
    *worm_cell_at(p, col, row) = o->kind;
    return o;
}

void worm_charge_relocate(int erase) {
    scene* s = cur_scene;
    if (!s) return;
    for (uint16_t i = 0; i < s->obj_count; i++) {
        obj* o = &s->objs[i];
        if (o->kind != KIND_CHARGE) continue;
        *worm_cell_at(o->plane, o->col, o->row) = 0;
        if (erase && o->plane) draw_tile(o->plane, o->col, o->row);
        obj_remove(o);
        break;
    }
    worm_place_random(&charge_tpl);
    charge_timer += 5;
    panel_update(PANEL_TIME_QUIET);
}

void worm_retract() {
    grow_pending = 0;
    while (worm_length != 0) {
        worm_tail_step();
        worm_length--;
        panel_update(PANEL_LENGTH);
        // On the game clock, through the key routines' seam: the objects animate on as
        // the clock moves, and a record of the game has every tick of it.
        uint32_t start = rp_now();
        draw_objs_animate();
        while (rp_now() == start) {
            msg_wait_tick();
            draw_objs_animate();
        }
    }
}
