// Drawing the built scene: surface tiles and teleports into the background, the animation
// pass over the objects, and the worm's pieces on the screen.
#include "render/draw.h"

#include <cstring>

#include "render/build.h"
#include "shell/records/replay.h"
#include "shell/timer.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/world.h"

// Paints planes, objects and worm pieces by setting the position with cell_to_screen and then
// drawing an image there, so that order must hold. draw_scene refills v_back from built_scene
// plane by plane and, through draw_obj_static, enters teleports in cell_map; draw_objs_animate
// works on cur_scene and draws into the current target. The image tables are indexed by
// orientation, so planes beyond ORIENT_XZ are skipped before a lookup.
void (*draw_panel_hook)() = nullptr;
void (*draw_vis_hook)(uint32_t x, uint32_t y) = nullptr;

// Draws an image at the pen; images that were never bound are left out.
static void draw_img(const uint8_t* img, uint8_t* buffer) {
    if (!img) return;
    if (buffer)
        v_rle_to(img, buffer);
    else
        v_rle(img);
}

// Enters the object's kind in cell_map even when it has no image. With cell_base 100 and width 10,
// column 3 of row 2 is cell 123.
void draw_obj_static(obj* o, int play) {
    const plane* p = o->plane;
    if (!p || o->col >= p->width || o->row >= p->height || p->orient > ORIENT_XZ) return;
    uint32_t cell = p->cell_base + uint32_t(o->row) * p->width + o->col;
    if (cell_map && cell < cell_count) cell_map[cell] = o->kind;
    cell_to_screen(p, o->col, o->row);
    draw_img(o->images ? o->images[p->orient * 8] : nullptr, play ? v_back : nullptr);
}

void draw_scene(int play) {
    if (v_back) std::memset(v_back, 0, v_size);
    if (play && draw_panel_hook) draw_panel_hook();
    scene* s = built_scene;
    // Without v_back, draw_img would get a null buffer and send the tiles to the current target
    // instead.
    if (!s || !v_back) return;
    for (uint16_t i = 0; i < s->plane_count; i++) {
        plane* p = &s->planes[i];
        if (p->orient > ORIENT_XZ) continue;
        const uint8_t* tile = tile_img[p->orient];
        for (uint16_t r = 0; r < p->height; r++)
            for (uint16_t c = 0; c < p->width; c++) {
                cell_to_screen(p, c, r);
                draw_img(tile, v_back);
            }
        // Teleports follow their plane's tiles, which would otherwise cover them.
        for (uint16_t k = 0; k < s->obj_count; k++) {
            obj* o = &s->objs[k];
            if (o->kind == KIND_TELEPORT && o->plane == p) draw_obj_static(o, play);
        }
    }
}

void draw_objs_animate() {
    scene* s = cur_scene;
    if (!s) return;
    for (uint16_t k = 0; k < s->obj_count; k++) {
        obj* o = &s->objs[k];
        // Must come before the timing below: a vis object keeps a coordinate in aux_y, the others
        // the time of their last wait's end.
        if (o->kind == KIND_VIS) {
            if (draw_vis_hook) draw_vis_hook(o->aux_x, o->aux_y);
            continue;
        }
        uint32_t now = rp_now();
        // The comparison is strict: with aux_y at 100, the next frame is drawn at 101 or later.
        if (o->frames == 0 || o->aux_y >= now) continue;
        o->aux_y = now + o->period;
        const plane* p = o->plane;
        if (p && p->orient <= ORIENT_XZ && o->images) {
            cell_to_screen(p, o->col, o->row);
            // Frames are grouped by orientation: with 8 frames, orientation 1 and frame 3 give
            // image 11.
            draw_img(o->images[p->orient * o->frames + o->frame], nullptr);
        }
        if (++o->frame >= o->frames) o->frame = 0;
    }
}

void draw_body(const plane* p, uint16_t col, uint16_t row, uint8_t in_dir, uint8_t out_dir) {
    if (p->orient > ORIENT_XZ) return;
    cell_to_screen(p, col, row);
    // Sixteen images per orientation: orientation 1, in 2 and out 3 give 16 + 8 + 3 = 27.
    draw_img(body_img[16 * p->orient + 4 * (in_dir & 3) + (out_dir & 3)], nullptr);
}

void draw_head(const plane* p, uint16_t col, uint16_t row, uint8_t dir) {
    if (p->orient > ORIENT_XZ) return;
    cell_to_screen(p, col, row);
    draw_img(head_img[4 * p->orient + (dir & 3)], nullptr);
}

void draw_tile(const plane* p, uint16_t col, uint16_t row) {
    if (p->orient > ORIENT_XZ) return;
    cell_to_screen(p, col, row);
    draw_img(tile_img[p->orient], nullptr);
}
