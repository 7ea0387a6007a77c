// The status panel: the striped frame in the background, right-aligned values with their
// restored areas and colours, and the training mark.
#include <algorithm>

#include "support/game_fixture.h"

namespace {

using gamefx::Game;

struct Panel : Game {
    void fresh() override {
        Game::fresh();
        std::memset(v_back, 7, v_size);
        std::memset(v_target, 200, v_size);
    }
    // Columns in [x0, x1) of rows [y, y + 16) whose pixels are all in the given set.
    static bool block_is(int x0, int x1, int y, std::initializer_list<uint8_t> colours) {
        for (int r = y; r < y + 16; r++)
            for (int x = x0; x < x1; x++)
                if (std::find(colours.begin(), colours.end(), px(x, r)) == colours.end())
                    return false;
        return true;
    }
    static bool has(int x0, int x1, int y, uint8_t colour) {
        for (int r = y; r < y + 16; r++)
            for (int x = x0; x < x1; x++)
                if (px(x, r) == colour) return true;
        return false;
    }
};

TEST_F(Panel, FrameStripesEverySecondRowBehindTheLabels) {
    std::memset(v_back, 0, v_size);
    panel_frame();
    for (int y = 140; y < 480; y++)
        for (int x = 600; x < 640; x++) {
            uint8_t want = (x >= 604 && y % 2 == 0) ? 98 : 0;
            ASSERT_EQ(v_back[y * v_pitch + x], want) << x << "," << y;
        }
    bool label = false;  // the labels are drawn into the background, left of the strip too
    for (int y = 0; y < 20; y++)
        for (int x = 572; x < 600; x++) label |= v_back[y * v_pitch + x] != 0;
    EXPECT_TRUE(label);
}

TEST_F(Panel, ShorterValueRestoresItsOldWidthAndAlignsRight) {
    charges_left = 10;
    panel_update(PANEL_CHARGES);
    EXPECT_TRUE(has(624, 640, 36, 163));
    charges_left = 9;
    panel_update(PANEL_CHARGES);
    EXPECT_TRUE(block_is(623, 632, 36, {7})) << "17 pixels restored from column 623";
    EXPECT_TRUE(block_is(622, 623, 36, {200})) << "nothing left of the old width + 1";
    EXPECT_TRUE(block_is(632, 640, 36, {7, 163}));
    EXPECT_TRUE(has(632, 640, 36, 163));
}

TEST_F(Panel, FieldsRowsAndTimeColours) {
    struct field_case {
        uint8_t flag;
        int row;
        uint16_t timer, left;
        int chars;
        uint8_t colour;
    };
    const field_case cases[] = {
        {PANEL_TIME, 88, 5, 128, 5, 163},      // "5:128" from column 600
        {PANEL_TIME, 88, 5, 11, 4, 163},       // 11 seconds: still the normal colour
        {PANEL_TIME, 88, 4, 10, 4, 52},        // 10 or less: the alarm colour
        {PANEL_TIME_QUIET, 88, 12, 3, 4, 52},  // coloured the same when silent
        {PANEL_LENGTH, 62, 0, 0, 3, 163},      // worm_length 123
        {PANEL_LIVES, 114, 0, 0, 2, 163},      // lives 10
    };
    for (const field_case& c : cases) {
        fresh();
        charge_timer = c.timer;
        time_left = c.left;
        worm_length = 123;
        lives = 10;
        panel_update(c.flag);
        int x = 640 - 8 * c.chars;
        EXPECT_TRUE(has(x, x + 8, c.row, c.colour)) << int(c.flag) << " " << c.left;
        // 7 is the background that the restore of the field's last width brings back.
        EXPECT_TRUE(block_is(x - 8, x, c.row, {200, 7})) << "nothing drawn left of the text";
        EXPECT_TRUE(block_is(x, 640, c.row, {200, 7, c.colour})) << "one colour";
    }
}

TEST_F(Panel, ScoreRestoresOnlyTheNewTextsArea) {
    score = 123456;
    panel_update(PANEL_SCORE);
    score = 7;
    panel_update(PANEL_SCORE);
    EXPECT_TRUE(block_is(632, 640, 10, {7, 163}));
    EXPECT_TRUE(has(592, 632, 10, 163)) << "older digits stay on its left";
}

TEST_F(Panel, AllFlagsDrawEveryField) {
    score = 1;
    charges_left = 2;
    worm_length = 3;
    charge_timer = 4;
    time_left = 5;
    lives = 6;
    panel_update(PANEL_ALL);
    for (int row : {10, 36, 62, 114}) EXPECT_TRUE(has(632, 640, row, 163)) << row;
    EXPECT_TRUE(has(616, 640, 88, 52));
}

// A value right-aligned against the screen edge leaves its last column to the background,
// whichever digit it ends with.
TEST_F(Panel, ValuesLeaveTheLastColumnBlank) {
    for (uint16_t d = 0; d < 10; d++) {
        fresh();
        score = 123456780u + d;
        charges_left = worm_length = charge_timer = time_left = lives = d;
        panel_update(PANEL_ALL);
        for (int row : {10, 36, 62, 88, 114}) {
            EXPECT_FALSE(block_is(632, 639, row, {7})) << "digit " << d << " drawn, row " << row;
            EXPECT_TRUE(block_is(639, 640, row, {7})) << "digit " << d << " row " << row;
        }
    }
}

TEST_F(Panel, TrainingMark) {
    for (uint8_t mode : {1, 0}) {
        scoring = mode;
        training_mark();
        int black = 0, marked = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                black += px(x, y) == 0;
                marked += px(x, y) == 61;
            }
        EXPECT_EQ(px(16, 0), 200);
        EXPECT_EQ(px(0, 16), 200);
        if (mode) {
            EXPECT_EQ(black, 256);
        } else {
            EXPECT_GT(marked, 150);
            EXPECT_GT(black, 10) << "a black T";
            EXPECT_EQ(black + marked, 256);
        }
    }
}

}  // namespace
