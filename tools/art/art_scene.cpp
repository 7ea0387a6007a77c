// "tqtool art-scene": a sample scene drawn with an archive's cell images through the
// game's own scene builder, cell placement and drawing, to judge how the images look
// together (stacked boxes, a worm across two faces, a charge, teleports and an exit).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/rhf.h"
#include "harness/harness.h"
#include "platform/headless/headless.h"
#include "render/build.h"
#include "render/draw.h"
#include "tool.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/world.h"

namespace {

plane* add_plane(uint8_t orient, uint8_t x, uint8_t y, uint8_t z, uint8_t w, uint8_t h) {
    plane* p = plane_new();
    if (!p) return nullptr;
    *p = plane{orient, x, y, z, w, h, 0, 0};
    cur_plane = p;
    return p;
}

// A box from (x, y, z) with sizes along x, y and z: its three visible faces.
struct box_faces {
    plane *left, *right, *top;
};
box_faces add_box(uint8_t x, uint8_t y, uint8_t z, uint8_t sx, uint8_t sy, uint8_t sz) {
    box_faces b;
    b.left = add_plane(ORIENT_XY, x, y, z, sx, sy);
    b.right = add_plane(ORIENT_YZ, uint8_t(x + sx), y, z, sz, sy);
    b.top = add_plane(ORIENT_XZ, x, y, z, sz, sx);
    return b;
}

obj* add_obj(plane* p, const obj& tpl, uint8_t col, uint8_t row, uint8_t frame) {
    cur_plane = p;
    obj* o = obj_add(&tpl);
    if (!o) return nullptr;
    o->col = col, o->row = row, o->frame = frame;
    return o;
}

void draw_frame(const obj* o) {
    const plane* p = o->plane;
    int frames = o->frames ? o->frames : 8;
    const uint8_t* img = o->images ? o->images[p->orient * frames + o->frame] : nullptr;
    if (!img) return;
    cell_to_screen(p, o->col, o->row);
    v_rle(img);
}

int run_art_scene(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: tqtool art-scene FILE.rhf OUT.png [SCALE]\n");
        return 2;
    }
    const int scale = argc == 4 ? std::atoi(argv[3]) : 2;
    if (scale < 1 || scale > 8) {
        std::fprintf(stderr, "tqtool: art-scene: SCALE must be 1 to 8\n");
        return 2;
    }
    if (!rhf_open(argv[1]) || rhf_load() != 0) {
        std::fprintf(stderr, "tqtool: %s: not a readable RHF32 archive\n", argv[1]);
        return 1;
    }
    rhf_close();
    uint32_t pal_size = 0;
    const uint8_t* pal = rhf_find_sized("TQ_PAL.COL", &pal_size);
    if (!pal || pal_size < 768) {
        std::fprintf(stderr, "tqtool: %s: no palette TQ_PAL.COL\n", argv[1]);
        return 1;
    }
    obj_patch();
    for (int o = 0; o < 3; ++o)
        if (!tile_img[o]) {
            std::fprintf(stderr, "tqtool: %s: the surface tiles are missing\n", argv[1]);
            return 1;
        }
    if (!scene_table_alloc() || !span_table_alloc() || !(cur_scene = scene_new(0, 0))) {
        std::fprintf(stderr, "tqtool: art-scene: out of memory\n");
        return 1;
    }

    // Drawn back to front: a box behind, a big cube, a low box in front.
    box_faces c = add_box(1, 0, 7, 3, 3, 3);
    box_faces a = add_box(0, 3, 0, 5, 5, 5);
    box_faces b = add_box(6, 6, 0, 4, 2, 3);
    add_obj(c.top, teleport_tpl, 1, 1, 2);
    add_obj(b.top, teleport_tpl, 1, 2, 0);
    add_obj(a.top, charge_tpl, 3, 3, 1);
    add_obj(b.left, charge_tpl, 2, 1, 2);
    add_obj(a.right, exit_tpl, 2, 2, 1);
    add_obj(c.right, exit_tpl, 1, 1, 0);

    harness_canvas(SCREEN_W, SCREEN_H);
    std::vector<uint8_t>& back = harness_back;
    std::vector<uint8_t>& screen = harness_target;
    span_build(cur_scene);
    draw_scene(1);  // as in play: teleports go into the background too
    std::memcpy(screen.data(), back.data(), back.size());
    for (uint16_t i = 0; i < cur_scene->obj_count; ++i)
        if (cur_scene->objs[i].kind != KIND_TELEPORT) draw_frame(&cur_scene->objs[i]);

    // The worm comes along the big box's top, over its edge and down its left side.
    struct piece {
        plane* p;
        uint8_t col, row, in, out;
    };
    const piece worm[] = {
        {a.top, 4, 1, 3, 3},  {a.top, 3, 1, 3, 3},  {a.top, 2, 1, 3, 3},
        {a.top, 1, 1, 3, 3},  {a.top, 0, 1, 3, 3},  {a.left, 1, 0, 2, 2},
        {a.left, 1, 1, 2, 2}, {a.left, 1, 2, 2, 1}, {a.left, 2, 2, 1, 1},
    };
    for (const piece& w : worm) draw_body(w.p, w.col, w.row, w.in, w.out);
    draw_head(a.left, 3, 2, 1);

    // Crop to the drawing with a margin, enlarge, and write it with the play palette.
    int x0 = SCREEN_W, y0 = SCREEN_H, x1 = 0, y1 = 0;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x)
            if (screen[size_t(y) * SCREEN_W + x]) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    const int margin = 8;
    x0 = std::max(0, x0 - margin), y0 = std::max(0, y0 - margin);
    x1 = std::min(SCREEN_W - 1, x1 + margin), y1 = std::min(SCREEN_H - 1, y1 + margin);
    const int w = (x1 - x0 + 1) * scale, h = (y1 - y0 + 1) * scale;
    std::vector<uint8_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[size_t(y) * w + x] = screen[size_t(y0 + y / scale) * SCREEN_W + x0 + x / scale];
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 768; ++i) rgb[i] = uint8_t(pal[i] << 2);
    const uint8_t play_250[3] = {16, 24, 20};  // what the game sets entry 250 to in play
    for (int k = 0; k < 3; ++k) rgb[250 * 3 + k] = uint8_t(play_250[k] << 2);
    if (!hl_png_write(argv[2], out.data(), w, w, h, rgb.data())) {
        std::fprintf(stderr, "tqtool: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace

TQ_TOOL_COMMAND("art-scene", "art-scene FILE.rhf OUT.png [SCALE]", run_art_scene);
