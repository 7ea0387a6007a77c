// The movers' step rule, shared by the play loop and the level checker.
#include "render/step.h"

#include "render/build.h"
#include "world/world.h"

// Moves a position one step over the planes and follows teleports until it lands, is shut in or
// circles. step_take repeats move_one, which shifts the cell within its plane or calls step_cross
// at the border and then step_remap, and looks up each landing cell in the caller's codes.
// step_cross reads edge_links, where a plane's edges 0 to 3 follow one another with lengths width,
// height, width, height, and turns the linked span back into a plane and cell. Spans and links are
// shared globals of the scene built last, so for another scene every border acts as open.
bool step_cross(const scene* s, uint8_t e, uint16_t k, step_pos* p) {
    if (!s || s != built_scene || !edge_links || !p->p || e > 3) return false;
    if (p->p < s->planes || p->p >= s->planes + s->plane_count) return false;
    const plane& pl = *p->p;
    const uint32_t own = uint32_t(p->p - s->planes);
    const uint32_t w = pl.width, h = pl.height;
    if (k >= (e == 0 || e == 2 ? w : h)) return false;
    // On a plane 5 wide and 3 high, edge 2 at position 1 is entry link_base + 1 + 5 + 3 =
    // link_base + 9.
    uint32_t entry = pl.link_base + k;
    if (e >= 1) entry += w;
    if (e >= 2) entry += h;
    if (e >= 3) entry += w;
    if (entry >= link_count) return false;
    const uint16_t sp = edge_links[entry];
    const uint32_t own_span = 4 * own + e;
    if (sp == LINK_OPEN || sp >= span_count || own_span >= span_count) return false;
    if (sp / 4 >= s->plane_count) return false;
    // Both starts are measured along the same grid line, so their difference shifts the position:
    // k = 2 on a span starting at 6 meets a span starting at 5 at position 3.
    const int kk = int(k) + int(span_table[own_span].start) - int(span_table[sp].start);
    plane* np = &s->planes[sp / 4];
    int col = kk, row = kk;
    switch (sp % 4) {
        case 0:
            row = 0;
            break;
        case 1:
            col = np->width - 1;
            break;
        case 2:
            row = np->height - 1;
            break;
        default:
            col = 0;
            break;
    }
    // Links between well-formed planes always land inside; anything else stays put.
    if (col < 0 || row < 0 || col >= np->width || row >= np->height) return false;
    *p = step_pos{np, uint8_t(col), uint8_t(row)};
    return true;
}

void step_remap(uint8_t before, uint8_t after, uint8_t* d) {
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

namespace {

// The cell-map index of a position, or count when it has none.
uint32_t cell_index(const step_pos& p, uint32_t count) {
    // Returning count, one past the last index, lets callers reject a missing plane and a cell
    // outside it with a single comparison.
    if (!p.p || p.col >= p.p->width || p.row >= p.p->height) return count;
    uint32_t i = p.p->cell_base + uint32_t(p.row) * p.p->width + p.col;
    return i < count ? i : count;
}

// One cell in direction d, crossing the edge where the plane ends.
void move_one(const scene* s, step_pos* p, uint8_t* d) {
    // step_cross may replace p->p, and the remap needs both orientations. At an open edge they are
    // equal, so the direction stays as it was.
    const plane* before = p->p;
    switch (*d) {
        case 0:
            if (p->row > 0)
                p->row--;
            else
                step_cross(s, 0, p->col, p);
            break;
        case 1:
            if (p->col + 1 < p->p->width)
                p->col++;
            else
                step_cross(s, 1, p->row, p);
            break;
        case 2:
            if (p->row + 1 < p->p->height)
                p->row++;
            else
                step_cross(s, 2, p->col, p);
            break;
        default:
            if (p->col > 0)
                p->col--;
            else
                step_cross(s, 3, p->row, p);
            break;
    }
    step_remap(before->orient, p->p->orient, d);
}

}  // namespace

uint8_t step_take(const scene* s, const uint8_t* cells, uint32_t count, step_pos* p, uint8_t* d,
                  const obj** first) {
    if (first) *first = nullptr;
    if (!s || !p->p) return STEP_STAYED;
    const step_pos from = *p;
    const uint32_t most = 4u * s->obj_count;
    for (uint32_t jumps = 0;; jumps++) {
        move_one(s, p, d);
        // Only the first move can end as stayed. After a jump, an open edge leaves the position on
        // the target cell, whose own code then decides whether to jump again.
        if (jumps == 0 && p->p == from.p && p->col == from.col && p->row == from.row)
            return STEP_STAYED;
        const uint32_t i = cell_index(*p, count);
        if (i >= count || !cells || cells[i] != KIND_TELEPORT) return STEP_MOVED;
        // With one object most is 4: four jumps are taken, and landing on a teleport a fifth time
        // ends the loop.
        if (jumps >= most) return STEP_CIRCLE;
        const obj* at = nullptr;
        // The cell code says only that a teleport is here, so the object list supplies its target.
        // Both searches take the first match in table order, whatever its kind.
        for (uint16_t k = 0; k < s->obj_count && !at; k++) {
            const obj& o = s->objs[k];
            if (o.plane == p->p && o.col == p->col && o.row == p->row) at = &o;
        }
        if (!at || at->target == 0) return STEP_SHUT;
        const obj* to = nullptr;
        for (uint16_t k = 0; k < s->obj_count && !to; k++)
            if (s->objs[k].tag == at->target) to = &s->objs[k];
        if (!to || !to->plane) return STEP_SHUT;
        if (first && !*first) *first = at;
        *p = step_pos{to->plane, to->col, to->row};
    }
}

void step_mark_teleports(const scene* s, uint8_t* cells, uint32_t count) {
    for (uint16_t i = 0; i < s->obj_count; i++) {
        const obj& o = s->objs[i];
        if (o.kind != KIND_TELEPORT) continue;
        const step_pos at{o.plane, o.col, o.row};
        // obj_draw_static leaves planes of invalid orientation unmarked too, so both ways of
        // marking agree.
        if (!at.p || at.p->orient > ORIENT_XZ) continue;
        uint32_t c = cell_index(at, count);
        if (c < count) cells[c] = KIND_TELEPORT;
    }
}
