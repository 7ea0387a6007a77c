// Drawing the built scene: tiles and teleports in the background, the animation pass and
// the worm's pieces, checked with one-pixel images whose colour names what was drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/build.h"
#include "render/draw.h"
#include "shell/timer.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/world.h"

namespace {

// A 1 x 1 image of colour c.
struct dot {
    // Only the sixth byte varies, so a pixel that reads back as c names the image it came from.
    uint8_t bytes[8];
    explicit dot(uint8_t c) : bytes{1, 0, 1, 0, 0xFF, c, 0, 0} {}
};

constexpr int32_t PITCH = 704;  // wider than a row, so pitch mistakes show

struct Draw : testing::Test {
    std::vector<uint8_t> back, screen;
    std::vector<dot> dots;
    // The image tables and the video state are globals shared with the rest of the test program,
    // so SetUp keeps copies here and TearDown puts them back.
    const uint8_t* saved_tiles[8];
    const uint8_t* saved_body[48];
    const uint8_t* saved_heads[12];
    const uint8_t* saved_ca[24];
    const uint8_t* saved_ea[12];
    uint8_t* saved_back;
    uint8_t* saved_target;
    int32_t saved_pitch;
    uint32_t saved_size;

    void SetUp() override {
        // Both tables are globals that outlive a test, so they are allocated by whichever test
        // comes first and reused after that.
        if (!scene_table) {
            ASSERT_TRUE(scene_table_alloc());
        }
        if (!span_table) {
            ASSERT_TRUE(span_table_alloc());
        }
        scene_table_clear();
        std::memcpy(saved_tiles, tile_img, sizeof tile_img);
        std::memcpy(saved_body, body_img, sizeof body_img);
        std::memcpy(saved_heads, head_img, sizeof head_img);
        std::memcpy(saved_ca, ca_img, sizeof ca_img);
        std::memcpy(saved_ea, ea_img, sizeof ea_img);
        saved_back = v_back, saved_target = v_target, saved_pitch = v_pitch, saved_size = v_size;
        v_pitch = PITCH;
        v_size = 480 * PITCH;
        // The background starts at 0xEE and the screen at 0, so a 0 in the background proves a
        // clear, and anything but 0 on the screen proves drawing.
        back.assign(v_size, 0xEE);
        screen.assign(v_size, 0);
        v_back = back.data();
        v_target = screen.data();
        // Colours: tiles 1..3, body pieces 16 + slot, heads 80 + slot, teleport frames
        // 120 + slot, charge frames 160 + slot.
        dots.reserve(128);
        // The tables keep pointers into dots, so the vector must not grow past its reserve: 3 + 48
        // + 12 + 24 + 12 = 99 images fit in 128. More than that would move the elements and leave
        // the earlier pointers dangling.
        auto bind = [&](const uint8_t** table, int n, int base) {
            for (int i = 0; i < n; i++) {
                dots.emplace_back(uint8_t(base + i));
                table[i] = dots.back().bytes;
            }
        };
        bind(tile_img, 3, 1);
        bind(body_img, 48, 16);
        bind(head_img, 12, 80);
        bind(ca_img, 24, 120);
        bind(ea_img, 12, 160);
        cur_scene = scene_new(0, 0);
    }
    void TearDown() override {
        std::memcpy(tile_img, saved_tiles, sizeof tile_img);
        std::memcpy(body_img, saved_body, sizeof body_img);
        std::memcpy(head_img, saved_heads, sizeof head_img);
        std::memcpy(ca_img, saved_ca, sizeof ca_img);
        std::memcpy(ea_img, saved_ea, sizeof ea_img);
        // The buffers are members that die with the fixture, so the globals must stop pointing at
        // them here.
        v_back = saved_back, v_target = saved_target, v_pitch = saved_pitch, v_size = saved_size;
        scene_draw_panel_calls = 0;
        draw_panel_hook = nullptr;
        draw_vis_hook = nullptr;
        scene_table_clear();
    }
    // The new plane becomes cur_plane, and the tests add its objects straight after it, before the
    // next plane.
    plane* add(uint8_t o, uint8_t x, uint8_t y, uint8_t z, uint8_t w, uint8_t h) {
        plane* p = plane_new();
        *p = plane{o, x, y, z, w, h, 0, 0};
        cur_plane = p;
        return p;
    }
    // cell_to_screen leaves its result in pen_x and pen_y, so each call here moves the pen. The
    // images are one pixel in size, so the cell's own pen position is the one to read.
    uint8_t at(const std::vector<uint8_t>& b, const plane* p, int c, int r) {
        cell_to_screen(p, uint16_t(c), uint16_t(r));
        return b[size_t(pen_y) * PITCH + pen_x];
    }
    // The hook is a plain function without a fixture to reach, so the count has to be static, and
    // TearDown resets it for the next test.
    static int scene_draw_panel_calls;
    static void panel() {
        scene_draw_panel_calls++;
        v_back[0] = 99;
    }
};
int Draw::scene_draw_panel_calls = 0;

TEST_F(Draw, EveryTileWhereTheProjectionPutsIt) {
    plane* l = add(ORIENT_XY, 0, 0, 0, 4, 3);
    plane* r = add(ORIENT_YZ, 4, 0, 0, 3, 3);
    plane* t = add(ORIENT_XZ, 0, 0, 0, 3, 4);
    span_build(cur_scene);
    draw_scene(0);
    // The background was cleared first: away from the scene it is 0.
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[479 * PITCH + 639], 0);
    for (const plane* p : {l, r, t})
        for (int row = 0; row < p->height; row++)
            for (int col = 0; col < p->width; col++)
                EXPECT_EQ(at(back, p, col, row), 1 + p->orient)
                    << int(p->orient) << " " << col << "," << row;
    for (size_t i = 0; i < screen.size(); i++) ASSERT_EQ(screen[i], 0) << i;  // not the screen
}

TEST_F(Draw, PanelHookOnlyDuringPlay) {
    add(ORIENT_XY, 0, 0, 0, 1, 1);
    span_build(cur_scene);
    draw_panel_hook = panel;
    draw_scene(0);
    EXPECT_EQ(scene_draw_panel_calls, 0);
    EXPECT_EQ(back[0], 0);
    draw_scene(1);
    EXPECT_EQ(scene_draw_panel_calls, 1);
    EXPECT_EQ(back[0], 99);  // drawn after the clear, before the planes
}

TEST_F(Draw, TeleportsGoIntoTheBackgroundAndTheCellMap) {
    plane* p = add(ORIENT_XZ, 0, 0, 0, 3, 3);
    obj* o = obj_add(&teleport_tpl);
    // With frames at 0 the teleport does not animate, yet draw_scene must still draw it.
    o->col = 2, o->row = 1, o->frames = 0;
    obj_add(&charge_tpl)->col = 1;  // not part of the background
    span_build(cur_scene);
    draw_scene(1);
    EXPECT_EQ(at(back, p, 2, 1), 120 + 2 * 8);  // the top's first teleport frame
    EXPECT_EQ(at(back, p, 1, 0), 3);
    // A cell's index is its plane's cell_base plus row * width + column, here 1 * 3 + 2 = 5.
    EXPECT_EQ(cell_map[p->cell_base + 1 * 3 + 2], KIND_TELEPORT);
    EXPECT_EQ(cell_map[p->cell_base + 1], 0);

    // Outside play the teleport goes straight to the target instead.
    draw_scene(0);
    EXPECT_EQ(at(back, p, 2, 1), 3);
    EXPECT_EQ(at(screen, p, 2, 1), 120 + 16);
}

TEST_F(Draw, LaterPlaneCoversAnEarlierTeleport) {
    plane* a = add(ORIENT_XY, 0, 0, 0, 2, 2);
    obj_add(&teleport_tpl);
    plane* b = add(ORIENT_XY, 0, 0, 0, 2, 2);  // the same place, drawn after
    span_build(cur_scene);
    draw_scene(1);
    // Both planes share these pixels. The teleport's 120 is gone because a plane's teleports are
    // drawn along with it, not after all the planes.
    EXPECT_EQ(at(back, a, 0, 0), 1);
    EXPECT_EQ(at(back, b, 0, 0), 1);
}

TEST_F(Draw, AnimationShowsOneFrameEachTimeItIsDue) {
    plane* p = add(ORIENT_YZ, 0, 0, 0, 2, 2);
    obj* c = obj_add(&charge_tpl);  // 4 frames, period 12
    span_build(cur_scene);
    uint32_t t0 = 1000;
    // The screen is wiped before each pass, so 0 means that this pass drew nothing.
    auto pass_at = [&](uint32_t t) {
        ticks = t;
        screen.assign(screen.size(), 0);
        draw_objs_animate();
        return at(screen, p, 0, 0);
    };
    // A fresh object is due at once; then every 12 ticks; frames 0 1 2 3 0 ...
    EXPECT_EQ(pass_at(t0), 160 + 4 + 0);
    // For an animated object aux_y holds the tick it is next due, counted from the pass that drew
    // it: 1000 + 12 = 1012. The pass at 1013 then sets 1025, so 1026 is the earliest that draws
    // again.
    EXPECT_EQ(c->aux_y, t0 + 12);
    EXPECT_EQ(pass_at(t0 + 12), 0);  // not yet: the due tick must be passed
    EXPECT_EQ(pass_at(t0 + 13), 160 + 4 + 1);
    EXPECT_EQ(pass_at(t0 + 26), 160 + 4 + 2);
    EXPECT_EQ(pass_at(t0 + 39), 160 + 4 + 3);
    EXPECT_EQ(pass_at(t0 + 52), 160 + 4 + 0);
    // After a long pause it goes on with the next frame, without catching up.
    EXPECT_EQ(pass_at(t0 + 500), 160 + 4 + 1);
    EXPECT_EQ(pass_at(t0 + 501), 0);
    EXPECT_EQ(c->aux_y, t0 + 512);
}

TEST_F(Draw, TeleportsAnimateUnlessSwitchedOff) {
    plane* p = add(ORIENT_XY, 0, 0, 0, 3, 1);
    obj* on = obj_add(&teleport_tpl);
    obj* off = obj_add(&teleport_tpl);
    off->col = 2, off->frames = 0;
    span_build(cur_scene);
    // Ten passes over eight frames also cover the wrap: pass 8 shows colour 120 again.
    for (int f = 0; f < 10; f++) {
        ticks = 5000 + 20 * uint32_t(f);
        screen.assign(screen.size(), 0);
        draw_objs_animate();
        EXPECT_EQ(at(screen, p, 0, 0), 120 + f % 8);
        EXPECT_EQ(at(screen, p, 2, 0), 0);
    }
    EXPECT_EQ(off->frame, 0);
    (void)on;
}

TEST_F(Draw, VisObjectsAreDrawnOnEveryPass) {
    add(ORIENT_XY, 0, 0, 0, 1, 1);
    obj* v = obj_new();
    v->kind = KIND_VIS, v->aux_x = 12, v->aux_y = 34;
    span_build(cur_scene);
    // A lambda without captures can serve as the hook, so what it records lives in statics. The
    // count is set to 0 by hand because statics survive a repeated run.
    static int calls;
    static uint32_t seen_x, seen_y;
    calls = 0;
    draw_vis_hook = [](uint32_t x, uint32_t y) { calls++, seen_x = x, seen_y = y; };
    ticks = 7;
    // Both passes run at the same tick, so the second call shows that no due tick holds these
    // objects back.
    draw_objs_animate();
    draw_objs_animate();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen_x, 12u);
    EXPECT_EQ(seen_y, 34u);
    // Here aux_y is a screen position, not a due tick, so the animation pass must leave it alone.
    EXPECT_EQ(v->aux_y, 34u);
    draw_scene(1);
    EXPECT_EQ(cell_map[0], 0);
}

TEST_F(Draw, WormPiecesComeFromTheirTables) {
    plane* l = add(ORIENT_XY, 0, 0, 0, 3, 3);
    plane* t = add(ORIENT_XZ, 0, 0, 0, 3, 3);
    span_build(cur_scene);
    draw_body(l, 1, 1, 1, 2);  // entered moving right, leaves downward
    // A body slot is 16 per orientation plus 4 * the direction in plus the direction out: 4 * 1 +
    // 2 = 6, colour 22. On the top it is 32 + 4 * 3 + 0 = 44, colour 60.
    EXPECT_EQ(at(screen, l, 1, 1), 16 + 4 * 1 + 2);
    draw_body(t, 0, 2, 3, 0);
    EXPECT_EQ(at(screen, t, 0, 2), 16 + 32 + 4 * 3 + 0);
    // Heads have four slots per orientation, one for each direction, so the top's start at 8.
    draw_head(t, 2, 2, 3);
    EXPECT_EQ(at(screen, t, 2, 2), 80 + 8 + 3);
    // The tile replaces the body piece drawn on this cell above, colour 22, and goes to the
    // target, not the background.
    draw_tile(l, 1, 1);
    EXPECT_EQ(at(screen, l, 1, 1), 1);
}

}  // namespace
