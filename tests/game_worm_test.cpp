// The worm's movers, crossings, teleports, growth and retraction, and the placement of
// charges and exits, called directly on small levels.
#include <cstring>
#include <string>

#include "render/check.h"
#include "support/game_fixture.h"

namespace {

using gamefx::Game;

struct Worm : Game {};

TEST_F(Worm, DemoCubeCrossingsRemapTheDirection) {
    load("");  // the demonstration scene alone: cube 0 is planes 0 (xy), 1 (yz), 2 (xz)
    build();
    struct crossing {
        int from_plane, col, row, dir;
        int to_plane, to_col, to_row, to_dir;
    };
    const crossing cases[] = {
        {0, 1, 0, 0, 2, 0, 1, 1},  // left side up onto the top: direction 0 becomes 1
        {2, 0, 1, 3, 0, 1, 0, 2},  // and back down: direction 3 becomes 2
        {2, 1, 2, 2, 1, 1, 0, 2},  // top onto the right side keeps its direction
        {0, 2, 1, 1, 1, 0, 1, 1},  // left side onto the right side
    };
    for (const crossing& c : cases) {
        put_head(pl(c.from_plane), uint8_t(c.col), uint8_t(c.row), uint8_t(c.dir));
        worm_head_step();
        EXPECT_EQ(head.plane, pl(c.to_plane)) << "from plane " << c.from_plane;
        EXPECT_EQ(head.col, c.to_col);
        EXPECT_EQ(head.row, c.to_row);
        EXPECT_EQ(worm_dir, c.to_dir);
        EXPECT_EQ(head.dir, c.to_dir);
        EXPECT_EQ(code(pl(c.from_plane), c.col, c.row), c.dir + 1);
    }
}

TEST_F(Worm, OpenEdgeLeavesTheHeadOnItsOwnBody) {
    load("scene plane xy 0 0 0 3 1\n");
    build();
    put_head(pl(0), 2, 0, 1);
    worm_head_step();
    EXPECT_EQ(head.col, 2);
    EXPECT_EQ(code(pl(0), 2, 0), 2);  // the play loop reads this as a crash
}

TEST_F(Worm, TeleportPairCarriesHeadAndTail) {
    load(
        "scene plane xy 0 0 0 9 1\n"
        "teleport a 2 0 b 1\nteleport b 5 0 a 1\n");
    build();
    put_head(pl(0), 0, 0, 1);
    worm_head_step();  // the worm covers columns 0 and 1
    worm_head_step();  // into a, out of b, one cell on
    EXPECT_EQ(head.col, 6);
    EXPECT_EQ(worm_dir, 1);
    EXPECT_EQ(code(pl(0), 1, 0), 2);
    EXPECT_EQ(code(pl(0), 5, 0), KIND_TELEPORT);  // b never becomes body
    worm_tail_step();
    worm_tail_step();  // the tail takes the same jump
    EXPECT_EQ(tail.col, 6);
    for (int c : {0, 1}) EXPECT_EQ(code(pl(0), c, 0), 0);
    EXPECT_EQ(code(pl(0), 2, 0), KIND_TELEPORT);
}

TEST_F(Worm, DeadTeleportsKeepTheHeadOnThem) {
    load("scene plane xy 0 0 0 6 1\nteleport a 2 0 z 1\n");
    build();
    for (uint8_t target : {uint8_t('z'), uint8_t(0)}) {
        cur_scene->objs[0].target = target;
        put_head(pl(0), 1, 0, 1);
        worm_head_step();
        EXPECT_EQ(head.col, 2) << int(target);
        EXPECT_EQ(code(pl(0), 2, 0), KIND_TELEPORT);
    }
}

TEST_F(Worm, TeleportCircleEndsOnATeleport) {
    // a -> b, out onto d -> a, out onto c -> b ... for ever, were the jumps not bounded.
    load(
        "scene plane xy 0 0 0 8 1\n"
        "teleport a 1 0 b 1\nteleport c 2 0 b 1\nteleport b 4 0 x 1\nteleport d 5 0 a 1\n");
    build();
    put_head(pl(0), 0, 0, 1);
    worm_head_step();
    EXPECT_EQ(code(pl(0), head.col, head.row), KIND_TELEPORT);
}

// Whether the game's own mover, from any free cell of an attempt's set-up in any direction,
// ends on a teleport that has somewhere to lead: jumps its bound stopped in a circle.
bool circle_in_play(scene* s) {
    cur_scene = s;
    span_build(s);
    draw_scene(1);
    worm_start(s);
    for (uint16_t i = 0; i < s->plane_count; i++) {
        plane* p = &s->planes[i];
        for (uint8_t r = 0; r < p->height; r++)
            for (uint8_t c = 0; c < p->width; c++)
                for (uint8_t d0 = 0; d0 < 4; d0++) {
                    if (*worm_cell_at(p, c, r) != 0) continue;
                    worm_pos q{p, c, r, d0};
                    uint8_t d = d0;
                    worm_move(&q, &d);
                    if (*worm_cell_at(q.plane, q.col, q.row) != KIND_TELEPORT) continue;
                    for (uint16_t k = 0; k < s->obj_count; k++) {
                        const obj& o = s->objs[k];
                        if (o.plane != q.plane || o.col != q.col || o.row != q.row) continue;
                        for (uint16_t m = 0; m < s->obj_count && o.target; m++)
                            if (s->objs[m].tag == o.target) return true;
                        break;
                    }
                }
    }
    return false;
}

bool circle_refused(scene* s) {
    check_report r;
    int n = check_scene(s, 0, CHECK_LOAD, &r);
    for (int i = 0; i < n && i < 16; i++)
        if (std::strstr(r.lines[i], "in a circle")) return true;
    return false;
}

// The level checker walks a level with the play loop's own step, so that what start-up
// refuses as a teleport circle is what play would jump round for ever: on the built-in
// levels (none), and where the two once parted. The teleport under the start is one: the
// set-up covers it with the body and the tail then clears its code, so play never jumps
// there, and a circle that runs only through it is harmless.
TEST_F(Worm, CheckerAndPlayAgreeOnTeleportCircles) {
    uint32_t size = 0;
    const uint8_t* table = rhf_find_sized("LEVELS.DAT", &size);
    ASSERT_NE(table, nullptr);
    levels_unpack(table, size);
    ASSERT_GT(scene_count, 20);
    for (uint16_t i = 0; i < scene_count; i++) {
        SCOPED_TRACE(scene_table[i].name);
        EXPECT_FALSE(circle_refused(&scene_table[i]));
        EXPECT_FALSE(circle_in_play(&scene_table[i]));
    }
    const struct {
        const char* what;
        std::string script;
        bool circle;
    } cases[] = {
        {"a pair", "teleport a 2 1 b 1\nteleport b 5 1 a 1\nstart 0 2 1\n", false},
        {"a circle",
         "teleport a 1 1 b 1\nteleport c 2 1 b 1\nteleport b 4 1 x 1\nteleport d 5 1 a 1\n"
         "start 0 2 1\n",
         true},
        // x -> b, on into e -> g, on into a (the start) -> b, on into e ...: play steps off
        // g onto the start's cell, whose code is the body's or free.
        {"a circle through the start's teleport only",
         "teleport g 1 1 z 1\nteleport a 2 1 b 1\nteleport b 5 1 z 1\nteleport e 6 1 g 1\n"
         "teleport x 3 0 b 1\nstart 2 1 2\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene_table_clear();
        load("scene plane xy 0 0 0 8 3\n" + c.script);
        EXPECT_EQ(circle_refused(&scene_table[0]), c.circle);
        EXPECT_EQ(circle_in_play(&scene_table[0]), c.circle);
    }
}

TEST_F(Worm, GrowthHoldsTheTail) {
    load("scene plane xy 0 0 0 9 1\n");
    build();
    put_head(pl(0), 0, 0, 1);
    worm_length = 2;
    worm_head_step();
    grow_pending = 3;
    for (int i = 0; i < 3; i++) {
        worm_head_step();
        worm_tail_step();
    }
    EXPECT_EQ(worm_length, 5);
    EXPECT_EQ(grow_pending, 0);
    EXPECT_EQ(tail.col, 0);
    worm_head_step();
    worm_tail_step();
    EXPECT_EQ(tail.col, 1);
    EXPECT_EQ(code(pl(0), 0, 0), 0);
}

TEST_F(Worm, HeadMayTakeTheCellTheTailLeaves) {
    load("scene plane xy 0 0 0 2 2\n");
    for (int grow : {0, 1}) {
        build();
        put_head(pl(0), 0, 0, 1);
        worm_length = 2;
        worm_head_step();  // (0,0) (1,0)
        grow_pending = 2;
        worm_dir = 2;
        worm_head_step();
        worm_tail_step();
        worm_dir = 3;
        worm_head_step();
        worm_tail_step();  // four cells: the whole plane
        grow_pending = uint8_t(grow);
        worm_dir = 0;
        worm_head_step();  // into the tail's cell
        worm_tail_step();
        uint8_t under = code(pl(0), head.col, head.row);
        if (grow)
            EXPECT_NE(under, 0) << "a growing worm bites its tail";
        else
            EXPECT_EQ(under, 0) << "the tail moved out first";
    }
}

TEST_F(Worm, PlacementAvoidsUsedCellsAndTheHeadUntilNoneIsLeft) {
    load("scene plane xy 0 0 0 3 3\nteleport a 0 0 b 1\n");
    build();
    put_head(pl(0), 1, 1, 1);
    std::vector<bool> used(9, false);
    used[0] = used[4] = true;
    int placed = 0;
    while (obj* o = worm_place_random(&charge_tpl)) {
        int i = o->row * 3 + o->col;
        EXPECT_FALSE(used[i]) << "cell " << i << " chosen twice";
        used[i] = true;
        EXPECT_EQ(code(pl(0), o->col, o->row), KIND_CHARGE);
        EXPECT_EQ(o->kind, KIND_CHARGE);
        ASSERT_LT(++placed, 9);
    }
    EXPECT_EQ(placed, 7);  // every free cell, then none
    EXPECT_EQ(cur_scene->obj_count, 8);
}

// Where the placement rule puts an object: draw plane, column and row until the cell is
// free and not the head's, whatever the number of draws.
static const plane* model_place(int& col, int& row) {
    for (;;) {
        const plane* p = &cur_scene->planes[rnd(cur_scene->plane_count)];
        col = int(rnd(p->width));
        row = int(rnd(p->height));
        bool is_head = p == head.plane && col == head.col && row == head.row;
        if (!is_head && *worm_cell_at(p, uint16_t(col), uint16_t(row)) == 0) return p;
    }
}

TEST_F(Worm, CrowdedScenePlacesWhereDrawingAgainLeads) {
    // Three full one-cell planes and a big one with two free cells: a free cell takes about
    // 3200 draws, so most seeds need far more than a thousand.
    load(
        "scene plane xy 0 0 0 1 1\nplane xy 2 0 0 1 1\nplane xy 4 0 0 1 1\n"
        "plane xz 0 3 0 40 40\n");
    build();
    put_head(pl(3), 0, 0, 1);
    for (uint32_t seed = 1; seed <= 12; seed++) {
        for (int p = 0; p < 4; p++)
            for (int r = 0; r < pl(p)->height; r++)
                for (int c = 0; c < pl(p)->width; c++) *worm_cell_at(pl(p), c, r) = 1;
        *worm_cell_at(pl(3), 7, 20) = 0;
        *worm_cell_at(pl(3), 33, 5) = 0;
        obj_drop_placed();
        rnd_state = seed;
        int col, row;
        const plane* want = model_place(col, row);
        rnd_state = seed;
        obj* o = worm_place_random(&charge_tpl);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->plane, want) << "seed " << seed;
        EXPECT_EQ(o->col, col) << "seed " << seed;
        EXPECT_EQ(o->row, row) << "seed " << seed;
    }
}

TEST_F(Worm, PlacementStopsAtTheObjectLimit) {
    load("scene plane xy 0 0 0 20 20\n");
    build();
    put_head(pl(0), 0, 0, 1);
    int placed = 0;
    while (worm_place_random(&exit_tpl) && placed < 100) placed++;
    EXPECT_EQ(placed, MAX_OBJS);
    EXPECT_EQ(cur_scene->obj_count, MAX_OBJS);
}

// Whether the screen differs from the background in a cell's 8 x 12 box.
static bool cell_differs(uint8_t col, uint8_t row) {
    cell_to_screen(&cur_scene->planes[0], col, row);
    for (int y = pen_y; y < pen_y + 12; y++)
        for (int x = pen_x; x < pen_x + 8; x++)
            if (v_target[y * v_pitch + x] != v_back[y * v_pitch + x]) return true;
    return false;
}

TEST_F(Worm, ChargeRelocateErasesOnlyWhenAsked) {
    load("scene plane xy 0 0 0 6 6\n");
    build();
    std::memcpy(v_target, v_back, v_size);
    put_head(pl(0), 0, 0, 1);
    for (int erase : {1, 0}) {
        charge_timer = 3;
        worm_charge_relocate(1);
        EXPECT_EQ(charge_timer, 8);
        obj* c = &cur_scene->objs[0];
        uint8_t col = c->col, row = c->row;
        c->aux_y = 0;
        timer_wait_next();
        draw_objs_animate();  // the charge shows on the screen
        ASSERT_TRUE(cell_differs(col, row));
        worm_charge_relocate(erase);
        EXPECT_EQ(code(pl(0), col, row), 0);
        EXPECT_EQ(cur_scene->obj_count, 1);
        EXPECT_EQ(charge_timer, 13);  // 3 + 5 + 5
        EXPECT_EQ(cell_differs(col, row), !erase) << "erase " << erase;
        obj_drop_placed();
        std::memset(cell_map, 0, cell_count);
        std::memcpy(v_target, v_back, v_size);
    }
}

TEST_F(Worm, RetractTakesOneTickPerCell) {
    load("scene plane xy 0 0 0 9 1\n");
    build();
    put_head(pl(0), 0, 0, 1);
    worm_length = 2;
    worm_head_step();
    grow_pending = 2;
    worm_head_step();
    worm_tail_step();
    worm_head_step();
    worm_tail_step();
    ASSERT_EQ(worm_length, 4);
    grow_pending = 5;
    uint32_t start = ticks;
    worm_retract();
    EXPECT_EQ(worm_length, 0);
    EXPECT_EQ(grow_pending, 0);
    EXPECT_GE(ticks - start, 4u);
    for (int c = 0; c < 9; c++) EXPECT_EQ(code(pl(0), c, 0), 0) << c;
}

}  // namespace
