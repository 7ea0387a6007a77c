// The scene table and its appenders: defaults, limits, object removal and the
// demonstration scene.
#include <gtest/gtest.h>

#include <cstring>

#include "world/world.h"

namespace {

// Every test starts and ends with an empty scene table. The tests share the globals scene_table,
// scene_count, cur_scene, cur_plane and cur_obj: the appenders take no scene argument and write to
// whatever cur_scene points at, so a test sets cur_scene, and cur_plane where an object must sit
// on a plane, before it appends.
struct WorldModel : testing::Test {
    void SetUp() override {
        // The table is allocated once and kept for later tests, which only clear it. A failed
        // ASSERT here keeps the test body from running on a null table.
        if (!scene_table) {
            ASSERT_TRUE(scene_table_alloc());
        }
        scene_table_clear();
    }
    void TearDown() override { scene_table_clear(); }
};

// The briefing pointer is null until text is added, while name is an empty string from the start.
// Passing 0 for both capacities selects MAX_PLANES and MAX_OBJS.
TEST_F(WorldModel, NewSceneHasItsDefaults) {
    scene* s = scene_new(0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(scene_count, 1);
    EXPECT_EQ(s->time, 128);
    EXPECT_EQ(s->growth, 1);
    EXPECT_EQ(s->charges, 2);
    EXPECT_EQ(s->plane_count, 0);
    EXPECT_EQ(s->obj_count, 0);
    EXPECT_EQ(s->start_plane, nullptr);
    EXPECT_EQ(s->brief, nullptr);
    EXPECT_STREQ(s->music, "TQ_MOBIL");
    EXPECT_STREQ(s->name, "");
    EXPECT_EQ(s->plane_cap, MAX_PLANES);
    EXPECT_EQ(s->obj_cap, MAX_OBJS);
}

TEST_F(WorldModel, AppendersRefuseAtTheirLimits) {
    for (int i = 0; i < MAX_SCENES; i++) ASSERT_NE(scene_new(0, 0), nullptr) << i;
    EXPECT_EQ(scene_new(0, 0), nullptr);  // the 65th
    EXPECT_EQ(scene_count, MAX_SCENES);

    // The scenes above were made without becoming current, so the first record is chosen here. It
    // has the full default capacities, which lets the loops below reach the table-wide limits.
    cur_scene = &scene_table[0];
    for (int i = 0; i < MAX_PLANES; i++) ASSERT_NE(plane_new(), nullptr) << i;
    EXPECT_EQ(plane_new(), nullptr);  // the 129th
    EXPECT_EQ(cur_scene->plane_count, MAX_PLANES);
    for (int i = 0; i < MAX_OBJS; i++) ASSERT_NE(obj_new(), nullptr) << i;
    EXPECT_EQ(obj_new(), nullptr);  // the 33rd
    // Copying from a template obeys the same limit as obj_new, and the refused calls leave
    // obj_count unchanged.
    EXPECT_EQ(obj_add(&charge_tpl), nullptr);
    EXPECT_EQ(cur_scene->obj_count, MAX_OBJS);
}

// The two arguments of scene_new are the plane and object capacities: with (2, 1) the third plane
// and the second object are refused, far below the global limits.
TEST_F(WorldModel, AppendersKeepToASceneOwnCapacity) {
    cur_scene = scene_new(2, 1);
    ASSERT_NE(cur_scene, nullptr);
    EXPECT_NE(plane_new(), nullptr);
    EXPECT_NE(plane_new(), nullptr);
    EXPECT_EQ(plane_new(), nullptr);
    EXPECT_NE(obj_new(), nullptr);
    EXPECT_EQ(obj_new(), nullptr);
}

TEST_F(WorldModel, AppendersNeedACurrentScene) {
    cur_scene = nullptr;
    EXPECT_EQ(plane_new(), nullptr);
    EXPECT_EQ(obj_new(), nullptr);
    EXPECT_EQ(obj_add(&teleport_tpl), nullptr);
}

TEST_F(WorldModel, ObjAddCopiesTheTemplateOntoTheCurrentPlane) {
    cur_scene = scene_new(0, 0);
    cur_plane = plane_new();
    obj* o = obj_add(&exit_tpl);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->plane, cur_plane);
    EXPECT_EQ(o->kind, KIND_EXIT);
    EXPECT_EQ(o->period, 14);
    EXPECT_EQ(o->frames, 3);
    EXPECT_EQ(o->images, exit_tpl.images);
}

TEST_F(WorldModel, ObjDropPlacedLeavesOnlyTeleportsAndVis) {
    // The order matters because a removal moves the last object into the hole. In the last row the
    // object moved in is itself one to drop, so a scan that steps past a refilled slot would leave
    // it behind. Expected survivors per row are 1, 1, 2 and 0.
    const uint8_t orders[][4] = {
        {KIND_TELEPORT, KIND_CHARGE, KIND_EXIT, 0},
        {KIND_CHARGE, KIND_TELEPORT, KIND_EXIT, 0},
        {KIND_CHARGE, KIND_EXIT, KIND_VIS, KIND_TELEPORT},
        {KIND_EXIT, KIND_CHARGE, KIND_CHARGE, KIND_EXIT},
    };
    for (const auto& order : orders) {
        scene_table_clear();
        cur_scene = scene_new(0, 0);
        int kept = 0;
        for (uint8_t k : order) {
            // A zero only pads a shorter row and creates no object.
            if (!k) continue;
            obj_new()->kind = k;
            kept += k == KIND_TELEPORT || k == KIND_VIS;
        }
        obj_drop_placed();
        ASSERT_EQ(cur_scene->obj_count, kept);
        for (int i = 0; i < kept; i++) {
            uint8_t k = cur_scene->objs[i].kind;
            EXPECT_TRUE(k == KIND_TELEPORT || k == KIND_VIS) << int(k);
        }
    }
}

TEST_F(WorldModel, ObjRemoveFillsTheHoleFromTheEnd) {
    cur_scene = scene_new(0, 0);
    for (uint8_t t = 1; t <= 3; t++) obj_new()->tag = t;
    // Tags 1, 2, 3 become 3, 2: the last object takes the freed slot. Order is not kept, and a
    // pointer to slot 0 now refers to a different object.
    obj_remove(&cur_scene->objs[0]);
    ASSERT_EQ(cur_scene->obj_count, 2);
    EXPECT_EQ(cur_scene->objs[0].tag, 3);
    EXPECT_EQ(cur_scene->objs[1].tag, 2);
}

TEST_F(WorldModel, DemoObjNew) {
    cur_scene = scene_new(0, 0);
    cur_plane = plane_new();
    // The argument matches the cube numbers of the demonstration scene: 0 adds nothing and leaves
    // cur_obj null, 2 gives the teleport.
    EXPECT_EQ(demo_obj_new(0), nullptr);
    EXPECT_EQ(cur_obj, nullptr);
    EXPECT_EQ(cur_scene->obj_count, 0);
    obj* t = demo_obj_new(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cur_obj, t);
    EXPECT_EQ(t->kind, KIND_TELEPORT);
    EXPECT_EQ(t->frames, 8);
    EXPECT_EQ(t->period, 16);
    EXPECT_EQ(t->tag, 0);
    EXPECT_EQ(t->target, 0);
    EXPECT_EQ(t->col, 1);
    EXPECT_EQ(t->row, 1);
    EXPECT_EQ(t->plane, cur_plane);
}

TEST_F(WorldModel, DemoSceneHoldsFourCubes) {
    ASSERT_TRUE(demo_scene());
    scene* s = &scene_table[0];
    EXPECT_EQ(cur_scene, s);
    EXPECT_EQ(s->plane_cap, 12);
    ASSERT_EQ(s->plane_count, 12);
    ASSERT_EQ(s->obj_count, 9);
    for (int i = 0; i < 4; i++) {
        // Each cube owns three consecutive planes in the order XY, YZ, XZ. Cube 2 starts at plane
        // 6, and its faces have y = 16.
        const plane* p = &s->planes[3 * i];
        EXPECT_EQ(p[0].orient, ORIENT_XY);
        EXPECT_EQ(p[1].orient, ORIENT_YZ);
        EXPECT_EQ(p[2].orient, ORIENT_XZ);
        EXPECT_EQ(p[1].x, 3);
        for (int f = 0; f < 3; f++) {
            EXPECT_EQ(p[f].y, 8 * i);
            EXPECT_EQ(p[f].width, 3);
            EXPECT_EQ(p[f].height, 3);
        }
    }
    const uint8_t kinds[3] = {KIND_CHARGE, KIND_TELEPORT, KIND_EXIT};
    for (int k = 0; k < 9; k++) {
        // Objects come in threes of one kind, one on each face of a cube. Object 4 is kinds[1], a
        // teleport, on plane 7, the YZ face of cube 2.
        EXPECT_EQ(s->objs[k].kind, kinds[k / 3]);
        EXPECT_EQ(s->objs[k].plane, &s->planes[3 + k]);  // cube 0 has none
    }
    // The demonstration scene has room for no more.
    EXPECT_EQ(plane_new(), nullptr);
}

TEST_F(WorldModel, DemoSceneNeedsAFreeRecord) {
    // The demonstration scene takes a record from the same table, so a full table makes it return
    // 0.
    for (int i = 0; i < MAX_SCENES; i++) scene_new(0, 0);
    EXPECT_EQ(demo_scene(), 0);
}

TEST_F(WorldModel, BriefingIsCutToItsBuffer) {
    scene* s = scene_new(0, 0);
    scene_brief_add(s, "A");
    scene_brief_add(s, "B");
    EXPECT_STREQ(s->brief, "A\nB\n");
    // Each long line holds 699 characters and gains a newline. Uncut, the text would reach 4 + 700
    // + 700 = 1404 characters, so the check needs BRIEF_SIZE to be no more than 1405.
    char line[700];
    std::memset(line, 'x', sizeof line - 1);
    line[sizeof line - 1] = 0;
    scene_brief_add(s, line);
    scene_brief_add(s, line);
    // One byte of the buffer stays reserved for the terminating zero.
    EXPECT_EQ(std::strlen(s->brief), size_t(BRIEF_SIZE - 1));
}

}  // namespace
