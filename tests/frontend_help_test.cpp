// The help screen in-process: it ends on the first key-down of any key, and while it waits
// only the objects on the demonstration cubes change.
#include <string>

#include "frontend/help.h"
#include "support/game_fixture.h"

namespace {

struct Help : gamefx::Game {
    void SetUp() override {
        Game::SetUp();
        v_set_palette(v_palette);  // frames in their real colours, to look at
        ASSERT_TRUE(demo_scene());
        cur_scene = nullptr;
    }
};

TEST_F(Help, EndsOnTheFirstKeyDownOfAnyKey) {
    for (uint8_t scan : {0x01, 0x2A, 0x10, 0x1C, 0x48}) {
        SCOPED_TRACE(int(scan));
        uint32_t due = hl_virtual_ticks() + 40;
        hl_queue_down(due, scan);
        hl_queue_up(due + 1, scan);
        help_show();
        EXPECT_EQ(hl_virtual_ticks(), due);
        EXPECT_EQ(cur_scene, &scene_table[scene_count - 1]);
        key_flush();
    }
}

TEST_F(Help, OnlyTheCubesObjectsAnimate) {
    uint32_t t0 = hl_virtual_ticks();
    const int frames = 6;
    std::vector<std::string> paths;
    for (int i = 0; i < frames; i++) paths.push_back(shot_at(t0 + 20 + 37 * i));
    hl_queue_key(t0 + 20 + 37 * frames, 0x39);
    help_show();
    std::vector<hl_png_image> img;
    for (const std::string& p : paths) {
        img.push_back(read_frame(p));
        ASSERT_EQ(img.back().pixels.size(), 640u * 480);
    }
    auto px = [&](int i, int x, int y) { return img[i].pixels[y * 640 + x]; };
    int left_changes = 0, other_changes = 0;
    for (int i = 1; i < frames; i++)
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                if (px(i, x, y) == px(0, x, y)) continue;
                // The cubes stand left of their labels (column 124).
                if (x < 124)
                    left_changes++;
                else
                    other_changes++;
            }
    EXPECT_GT(left_changes, 0);
    EXPECT_EQ(other_changes, 0);
    // The striped right half, and the labels in both languages.
    for (int x = 319; x < 639; x++) {
        EXPECT_EQ(px(0, x, 0), 98) << x;
        EXPECT_EQ(px(0, x, 1), 0) << x;
    }
    EXPECT_EQ(px(0, 639, 0), 0);
    auto count = [&](int x0, int x1, int y0, int y1, uint8_t c) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += px(0, x, y) == c;
        return n;
    };
    for (int k = 1; k <= 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_GT(count(124, 319, 145 + 64 * (k - 1), 161 + 64 * (k - 1), 163), 20);
    }
    EXPECT_GT(count(336, 639, 64, 80, 163), 50);    // "BASIC CONTROLS:"
    EXPECT_GT(count(336, 639, 256, 272, 163), 50);  // its Russian heading
}

}  // namespace
