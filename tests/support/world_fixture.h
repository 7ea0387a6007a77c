// A fresh scene table (and span table) for each test, with a private temporary folder;
// the headless backend answers the loaders' key waits at once.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/headless/headless.h"
#include "render/build.h"
#include "support/sandbox.h"
#include "world/world.h"

struct WorldTest : testing::Test {
    temp_dir tmp{"tq_world"};
    std::filesystem::path dir = tmp.root;
    void SetUp() override {
        hl_set_autokey(1);
        if (!scene_table) {
            ASSERT_TRUE(scene_table_alloc());
        }
        if (!span_table) {
            ASSERT_TRUE(span_table_alloc());
        }
        scene_table_clear();
    }
    void TearDown() override { scene_table_clear(); }
};

// Everything a loader sets, as text, so two tables compare with one assertion.
inline std::string table_text() {
    std::string t;
    char b[256];
    for (int i = 0; i < scene_count; i++) {
        const scene& s = scene_table[i];
        std::snprintf(b, sizeof b, "scene '%s' %d %d %d '%s' start %d %d %d %d\n", s.name, s.time,
                      s.growth, s.charges, s.music,
                      s.start_plane ? int(s.start_plane - s.planes) : -1, s.start_col, s.start_row,
                      s.start_dir);
        t += b;
        t += std::string("brief '") + (s.brief ? s.brief : "(none)") + "'\n";
        for (int k = 0; k < s.plane_count; k++) {
            const plane& p = s.planes[k];
            std::snprintf(b, sizeof b, " plane %d %d %d %d %d %d\n", p.orient, p.x, p.y, p.z,
                          p.width, p.height);
            t += b;
        }
        for (int k = 0; k < s.obj_count; k++) {
            const obj& o = s.objs[k];
            std::snprintf(b, sizeof b,
                          " obj %d on %d at %d %d tag %d target %d frames %d/%d %u %u\n", o.kind,
                          o.plane ? int(o.plane - s.planes) : -1, o.col, o.row, o.tag, o.target,
                          o.frames, o.period, o.aux_x, o.aux_y);
            t += b;
        }
    }
    return t;
}
