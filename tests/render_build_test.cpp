// The scene builder: cell and link ranges, edge links between planes, the screen origin
// and the cell projection.
#include <gtest/gtest.h>

#include <initializer_list>

#include "render/build.h"
#include "video/video.h"
#include "world/world.h"

namespace {

struct Build : testing::Test {
    void SetUp() override {
        if (!scene_table) {
            ASSERT_TRUE(scene_table_alloc());
        }
        if (!span_table) {
            ASSERT_TRUE(span_table_alloc());
        }
        scene_table_clear();
        cur_scene = scene_new(0, 0);
    }
    void TearDown() override { scene_table_clear(); }
    plane* add(uint8_t o, uint8_t x, uint8_t y, uint8_t z, uint8_t w, uint8_t h) {
        plane* p = plane_new();
        *p = plane{o, x, y, z, w, h, 0, 0};
        return p;
    }
    // Link entry k of edge e of plane p of the built scene.
    static uint16_t link(int p, int e, int k) {
        const plane& q = built_scene->planes[p];
        int at = q.link_base + k;
        if (e >= 1) at += q.width;
        if (e >= 2) at += q.height;
        if (e >= 3) at += q.width;
        return edge_links[at];
    }
};

TEST_F(Build, RangesFollowThePlanes) {
    add(ORIENT_XY, 0, 0, 0, 3, 2);
    add(ORIENT_YZ, 3, 0, 0, 4, 2);
    add(ORIENT_XZ, 0, 0, 0, 3, 4);
    span_build(cur_scene);
    const plane* p = cur_scene->planes;
    EXPECT_EQ(p[0].cell_base, 0u);
    EXPECT_EQ(p[1].cell_base, 6u);
    EXPECT_EQ(p[2].cell_base, 14u);
    EXPECT_EQ(cell_count, 26u);
    EXPECT_EQ(p[0].link_base, 0u);
    EXPECT_EQ(p[1].link_base, 10u);
    EXPECT_EQ(p[2].link_base, 22u);
    EXPECT_EQ(link_count, 36u);
    EXPECT_EQ(span_count, 12);
    for (uint32_t i = 0; i < cell_count; i++) EXPECT_EQ(cell_map[i], 0);
}

TEST_F(Build, PlanesSideBySideAreLinked) {
    add(ORIENT_XY, 0, 0, 0, 3, 2);  // A
    add(ORIENT_XY, 3, 0, 0, 2, 2);  // B
    span_build(cur_scene);
    EXPECT_EQ(span_table[1].axis, 1);
    EXPECT_EQ(span_table[1].line, 3);
    EXPECT_EQ(span_table[7].line, 3);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(link(0, 1, k), 7);  // A's right edge leads to B's left edge
        EXPECT_EQ(link(1, 3, k), 1);
    }
    // Everything else stays open.
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(link(0, 3, k), LINK_OPEN);
        EXPECT_EQ(link(1, 1, k), LINK_OPEN);
    }
    for (int k = 0; k < 3; k++) EXPECT_EQ(link(0, 0, k), LINK_OPEN);
}

TEST_F(Build, DemonstrationCubeLinks) {
    add(ORIENT_XY, 0, 0, 0, 3, 3);  // left side: spans 0-3
    add(ORIENT_YZ, 3, 0, 0, 3, 3);  // right side: spans 4-7
    add(ORIENT_XZ, 0, 0, 0, 3, 3);  // top: spans 8-11
    span_build(cur_scene);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(link(2, 3, k), 0) << k;   // top's edge 3 -> left side's edge 0
        EXPECT_EQ(link(0, 0, k), 11) << k;  // and back
        EXPECT_EQ(link(2, 2, k), 4) << k;   // top's edge 2 -> right side's edge 0
        EXPECT_EQ(link(1, 0, k), 10) << k;
        EXPECT_EQ(link(0, 1, k), 7) << k;  // the two sides meet along y
        EXPECT_EQ(link(1, 3, k), 1) << k;
    }
}

TEST_F(Build, OverlapAndTouch) {
    const struct {
        plane a, b;
        // expected links of a's edge 2 and b's edge 0, per entry (-1 = open)
        std::initializer_list<int> a2, b0;
    } cases[] = {
        // from 2 length 4 and from 4 length 4: two cells in common
        {{0, 2, 0, 0, 4, 1, 0, 0}, {0, 4, 1, 0, 4, 1, 0, 0}, {-1, -1, 4, 4}, {2, 2, -1, -1}},
        // the same, in the other order
        {{0, 4, 0, 0, 4, 1, 0, 0}, {0, 2, 1, 0, 4, 1, 0, 0}, {4, 4, -1, -1}, {-1, -1, 2, 2}},
        // from 0 length 3 and from 3 length 2 only touch
        {{0, 0, 0, 0, 3, 1, 0, 0}, {0, 3, 1, 0, 2, 1, 0, 0}, {-1, -1, -1}, {-1, -1}},
        // one inside the other
        {{0, 0, 0, 0, 5, 1, 0, 0}, {0, 1, 1, 0, 2, 1, 0, 0}, {-1, 4, 4, -1, -1}, {2, 2}},
    };
    for (const auto& c : cases) {
        scene_table_clear();
        cur_scene = scene_new(0, 0);
        *plane_new() = c.a;
        *plane_new() = c.b;
        span_build(cur_scene);
        int k = 0;
        for (int want : c.a2) EXPECT_EQ(link(0, 2, k++), want < 0 ? LINK_OPEN : want) << k;
        k = 0;
        for (int want : c.b0) EXPECT_EQ(link(1, 0, k++), want < 0 ? LINK_OPEN : want) << k;
    }
}

TEST_F(Build, EdgesOfOnePlaneAreNeverLinked) {
    add(ORIENT_XY, 0, 0, 0, 3, 0);  // edges 0 and 2 lie on the same line
    span_build(cur_scene);
    ASSERT_EQ(link_count, 6u);
    for (uint32_t i = 0; i < link_count; i++) EXPECT_EQ(edge_links[i], LINK_OPEN);
}

TEST_F(Build, LaterSpanWinsWhereSeveralCover) {
    add(ORIENT_XY, 0, 0, 0, 2, 1);  // edge 2 on line (0, 1), 0..1
    add(ORIENT_XY, 0, 1, 0, 2, 1);  // edge 0 on the same line: span 4
    add(ORIENT_XY, 0, 1, 0, 2, 1);  // and again: span 8
    span_build(cur_scene);
    // The last span to arrive overwrites what the earlier ones wrote into span 2 and 4 ...
    EXPECT_EQ(link(0, 2, 0), 8);
    EXPECT_EQ(link(0, 2, 1), 8);
    EXPECT_EQ(link(1, 0, 0), 8);
    // ... and of the earlier spans it meets, the one examined last wins for it.
    EXPECT_EQ(link(2, 0, 0), 4);
    EXPECT_EQ(link(2, 0, 1), 4);
}

TEST_F(Build, SingleTopIsCentred) {
    add(ORIENT_XZ, 0, 0, 0, 3, 3);
    span_build(cur_scene);
    EXPECT_EQ(x_origin, 296);
    EXPECT_EQ(y_origin, 240);
    cell_to_screen(&cur_scene->planes[0], 0, 0);
    EXPECT_EQ(pen_x, 296);
    EXPECT_EQ(pen_y, 236);
}

TEST_F(Build, WideSceneStartsAtTheLeftEdge) {
    add(ORIENT_XY, 10, 0, 0, 90, 2);  // 720 pixels wide
    span_build(cur_scene);
    EXPECT_EQ(x_origin, -80);
    // Its height is under 480, so it is still centred vertically.
    EXPECT_EQ(y_origin, (480 - 4 * (4 + 100 - 10)) / 2 - 4 * 10);
}

TEST_F(Build, CellProjection) {
    // One plane of each orientation at (2, 3, 4); origin forced to 0 to see the formula.
    const struct {
        uint8_t orient;
        uint16_t col, row;
        int x, y;
    } cases[] = {
        {ORIENT_XY, 0, 0, 48, 16}, {ORIENT_XY, 1, 2, 56, 16 + 20},
        {ORIENT_YZ, 0, 0, 48, 12}, {ORIENT_YZ, 1, 2, 56, 12 + 12},
        {ORIENT_XZ, 0, 0, 48, 12}, {ORIENT_XZ, 1, 2, 48 + 24, 12 + 4},
    };
    for (const auto& c : cases) {
        plane p{c.orient, 2, 3, 4, 5, 5, 0, 0};
        x_origin = 0;
        y_origin = 0;
        cell_to_screen(&p, c.col, c.row);
        EXPECT_EQ(pen_x, c.x) << int(c.orient) << " " << c.col << "," << c.row;
        EXPECT_EQ(pen_y, c.y) << int(c.orient) << " " << c.col << "," << c.row;
    }
}

TEST_F(Build, EachBuildReplacesTheLast) {
    add(ORIENT_XY, 0, 0, 0, 2, 2);
    span_build(cur_scene);
    cell_map[0] = 7;
    scene* second = scene_new(0, 0);
    cur_scene = second;
    add(ORIENT_XZ, 0, 0, 0, 4, 4);
    span_build(second);
    EXPECT_EQ(built_scene, second);
    EXPECT_EQ(cell_count, 16u);
    EXPECT_EQ(cell_map[0], 0);
    EXPECT_EQ(span_count, 4);
}

}  // namespace
