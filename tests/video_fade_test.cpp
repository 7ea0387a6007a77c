// The display over the headless backend (mode, pitch, palette levels) and the fade:
// frame by frame palette and music volume, and the state it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "video/fade.h"
#include "video/video.h"

namespace {

// What the timer hook saw at each tick of a fade.
std::vector<int> seen_volume;
std::vector<int> seen_low, seen_high;  // red level of palette entries 10 and 200

// The fade test stores this in timer_hook, so it runs once a tick and index k - 1 of each list
// belongs to frame k. The display palette holds four bytes an entry, red first, hence the factor
// of 4.
void record_frame() {
    seen_volume.push_back(music_volume.load());
    seen_low.push_back(hl_display_palette()[4 * 10]);
    seen_high.push_back(hl_display_palette()[4 * 200]);
}

class VideoDisplay : public ::testing::Test {
protected:
    // v_palette points at this array, so it must live as long as the display uses it; TearDown
    // clears the pointer before the fixture goes.
    uint8_t pal[768];
    void SetUp() override {
        hl_reset();
        ASSERT_NE(v_init(nullptr), 0u);
        // Levels must stay within 0..63, as the display multiplies them by four. Stepping by 7
        // makes neighbouring entries differ, so a shifted copy would show.
        for (int i = 0; i < 768; i++) pal[i] = uint8_t((i * 7) % 64);
        v_palette = pal;
    }
    void TearDown() override {
        // The timer stops before its hook and the display go away, so that no tick runs
        // record_frame against a closed display.
        timer_stop();
        timer_hook.store(nullptr);
        v_done();
        v_palette = nullptr;
        hl_reset();
    }
};

TEST_F(VideoDisplay, OpensWithTheBackendsPitchAndABlackPalette) {
    EXPECT_EQ(v_pitch, hl_display_pitch());
    // Rows are longer than the visible width, so pixel (x, y) lies at y * v_pitch + x; stepping by
    // SCREEN_W would slant the picture.
    EXPECT_GT(v_pitch, SCREEN_W);
    EXPECT_EQ(v_size, uint32_t(SCREEN_H) * uint32_t(v_pitch));
    EXPECT_EQ(v_screen, hl_display_pixels());
    EXPECT_EQ(v_target, v_screen);
    const uint8_t* p = hl_display_palette();
    EXPECT_TRUE(std::all_of(p, p + 1024, [](uint8_t b) { return b == 0; }));
}

TEST_F(VideoDisplay, PaletteLevelsAreTimesFour) {
    uint8_t levels[768] = {};
    levels[0] = 63;
    levels[1] = 0;
    levels[2] = 1;
    levels[3 * 255 + 2] = 63;
    v_set_palette(levels);
    const uint8_t* p = hl_display_palette();
    EXPECT_EQ(p[0], 252);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 4);
    EXPECT_EQ(p[3], 0);  // flags
    EXPECT_EQ(p[4 * 255 + 2], 252);
}

TEST_F(VideoDisplay, FadeRampsPaletteAndMusicThenClearsAndRestores) {
    const struct { uint8_t step, volume; } cases[] = {{1, 48}, {0, 48}, {1, 0}, {1, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << int(c.step) << " volume " << int(c.volume));
        pen_x = 0;
        pen_y = 0;
        pen_w = SCREEN_W;
        pen_h = SCREEN_H;
        pen_color = 200;
        // The whole screen starts in colour 200, so the zero pixels checked after the fade prove
        // that it cleared them.
        v_box();
        timer_start_game();
        ASSERT_TRUE(timer_running);
        seen_volume.clear();
        seen_low.clear();
        seen_high.clear();
        timer_hook.store(record_frame);
        music_volume.store(c.volume);
        v_fade(c.step);
        timer_stop();

        ASSERT_EQ(seen_volume.size(), 63u);  // one tick a frame, never a spin past one
        for (int k = 1; k <= 63; k++) {
            // From 48 with step 1 the volume is 47 at frame 1, 0 at frame 48 and stays there; from
            // 64 it ends at 1. Step 0 leaves it alone.
            int expect = c.step ? std::max(int(c.volume) - k, 0) : c.volume;
            EXPECT_EQ(seen_volume[k - 1], expect) << "frame " << k;
            EXPECT_EQ(seen_low[k - 1], 0) << "frame " << k;
            // This is the fade's own ramp, not pal dimmed: pal gives entry 200 a red level of 40,
            // yet the display shows 252 at frame 1 and 4 at frame 63.
            EXPECT_EQ(seen_high[k - 1], 4 * (64 - k)) << "frame " << k;
        }
        EXPECT_EQ(music_volume.load(), c.volume);
        const uint8_t* px = hl_display_pixels();
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++) ASSERT_EQ(px[y * v_pitch + x], 0) << x << "," << y;
        const uint8_t* p = hl_display_palette();
        for (int i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(p[4 * i + k], pal[3 * i + k] * 4) << "entry " << i;
    }
}

}  // namespace
