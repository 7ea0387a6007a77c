// Level validation: what start-up refuses and what the level tools report, on small
// scripts that each show one fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "render/build.h"
#include "render/check.h"
#include "support/world_fixture.h"
#include "world/levels.h"
#include "world/world.h"

namespace {

struct Check : WorldTest {
    // Loads a one-scene script and checks it; returns every problem, one per line.
    std::string problems(const std::string& text, int mode) {
        scene_table_clear();
        std::string path = (dir / "l.txt").string();
        std::ofstream(path) << text;
        EXPECT_NE(script_load(path.c_str()), ST_END) << text;
        EXPECT_EQ(scene_count, 1);
        check_report r;
        int n = check_scene(&scene_table[0], 0, mode, &r);
        std::string all;
        for (int i = 0; i < n && i < 16; i++) all += std::string(r.lines[i]) + "\n";
        return all;
    }
};

std::string many(const std::string& line, int n) {
    std::string t;
    for (int i = 0; i < n; i++) t += line;
    return t;
}

// A 6 x 6 cube with a free run for the worm from its start.
const std::string cube =
    "scene time 60\nplane xy 0 0 0 6 6\nplane yz 6 0 0 6 6\n"
    "plane xz 0 0 0 6 6\n";

TEST_F(Check, AGoodLevelPasses) {
    EXPECT_EQ(problems(cube + "teleport a 1 1 b 1\nteleport b 4 4 a 1\nstart 0 2 1\n", CHECK_FULL),
              "");
}

TEST_F(Check, LoadRefusals) {
    const struct {
        std::string text, problem;
    } cases[] = {
        {"scene\n", "it has no planes"},
        {"scene\nplane xy 0 0 0 0 3\n", "plane 1 has no cells (0 x 3)"},
        // 81 columns of 8 pixels do not fit in 640.
        {"scene\nplane xy 0 0 0 81 2\n", "plane 1 (xy at 0, 0, 0, 81 x 2) does not fit"},
        // 60 rows of 8 pixels on a side are taller than 480.
        {"scene\nplane yz 0 0 0 1 60\n", "does not fit the 640 x 480 screen"},
        {cube + "start 6 0 1\n", "the start (6, 0, direction 1) is not a cell of its plane"},
        {cube + "start 0 0 4\n", "is not a cell of its plane"},
        {cube + "teleport a 0 9 b 1\n", "teleport 'a' at (0, 9) is not a cell of its plane"},
        // A set-up step that cannot leave the start cell: an open edge ahead, a 1 x 1
        // plane, or a jump that lands back on the start.
        {cube + "start 5 0 1\n", "the worm's step 1 from the start is not onto free surface"},
        {"scene\nplane xy 0 0 0 1 1\n", "the worm's step 1 from the start is not onto free"},
        {"scene\nplane xy 0 0 0 8 1\nstart 1 0 1\nteleport a 2 0 b 1\nteleport b 0 0 a 1\n",
         "the worm's step 1 from the start is not onto free surface"},
        // Back onto a start on gate b, which the body's mark has covered: no jump to d.
        {"scene\nplane xy 0 0 0 8 1\nstart 1 0 1\nteleport b 1 0 d 1\nteleport a 2 0 c 1\n"
         "teleport c 0 0 z 1\nteleport d 5 0 z 1\n",
         "the worm's step 1 from the start is not onto free surface"},
        // b leads to a, and one step right of a is b again.
        {"scene\nplane xy 0 0 0 8 1\nteleport a 0 0 c 1\nteleport b 1 0 a 1\n"
         "teleport c 3 0 b 1\n",
         "teleports lead into each other in a circle"},
        // Off an open edge the mover stays on the target and jumps again.
        {"scene\nplane xy 0 0 0 2 1\nteleport a 0 0 b 1\nteleport b 1 0 a 1\n",
         "teleports lead into each other in a circle"},
    };
    for (const auto& c : cases) {
        std::string got = problems(c.text, CHECK_LOAD);
        EXPECT_NE(got.find(c.problem), std::string::npos) << c.text << "gave: " << got;
    }
}

TEST_F(Check, JumpsThatEndAreNoCircle) {
    // a -> b and b -> a with free cells beyond both: a worm passes through.
    EXPECT_EQ(
        problems("scene\nplane xy 0 0 0 8 3\nteleport a 2 1 b 1\nteleport b 5 1 a 1\n", CHECK_LOAD),
        "");
    // The pair at the two ends of a one-row strip: every jump the worm can make ends one
    // cell past its target; only a move along the missing rows would circle.
    const std::string strip = "scene\nplane xy 0 0 0 10 1\nstart 3 0 1\n";
    EXPECT_EQ(problems(strip + "teleport a 9 0 b 1\nteleport b 0 0 a 1\n", CHECK_FULL), "");
    // A circle on a plane that nothing leads to cannot be entered.
    EXPECT_EQ(problems(strip + "plane xy 0 4 0 2 1\nteleport a 0 0 b 1\nteleport b 1 0 a 1\n",
                       CHECK_LOAD),
              "");
    // The same strip with a third gate: right of b lies c, which leads back to a, and off
    // a's open edge the worm stays on a and jumps again.
    EXPECT_NE(
        problems(strip + "teleport a 9 0 b 1\nteleport b 0 0 c 1\nteleport c 1 0 a 1\n", CHECK_LOAD)
            .find("teleports lead into each other in a circle (from 'a')"),
        std::string::npos);
}

TEST_F(Check, ScreenFitUsesEachImagesBox) {
    const struct {
        const char* plane;
        bool fits;
    } cases[] = {
        // Side cells are 8 pixels wide: 80 columns fill 640 exactly.
        {"plane xy 0 0 0 79 1", true},
        {"plane xy 0 0 0 80 1", true},
        {"plane xy 0 0 0 81 1", false},
        // Top cells are 16 x 8: 40 x 40 spans 640 pixels, 40 x 41 one cell more.
        {"plane xz 0 0 0 40 40", true},
        {"plane xz 0 0 0 40 41", false},
        // A side 1 column wide and 59 rows tall is 476 pixels high with its 12-pixel cells.
        {"plane yz 0 0 0 1 59", true},
        {"plane yz 0 0 0 1 60", false},
    };
    for (const auto& c : cases) {
        std::string got = problems(std::string("scene\n") + c.plane + "\n", CHECK_LOAD);
        EXPECT_EQ(got.find("does not fit") == std::string::npos, c.fits) << c.plane << ": " << got;
    }
}

// A script refuses a negative time as it reads it; the level table stores any 16-bit
// time, so start-up's checks refuse it there (the panel would show -5 as 65531 seconds).
TEST_F(Check, ANegativeTimeIsRefusedAtStartUp) {
    for (int16_t t : {int16_t(-5), int16_t(-32768)}) {
        EXPECT_EQ(problems(cube, CHECK_LOAD), "");
        std::vector<uint8_t> table(4096);
        table.resize(levels_pack(0, 1, table.data(), uint32_t(table.size())));
        scene_table_clear();
        // Level tables hold the time as the two bytes after its statement code.
        for (size_t i = 0; i + 2 < table.size(); i++)
            if (table[i] == ST_TIME && table[i + 1] == 60 && table[i + 2] == 0) {
                table[i + 1] = uint8_t(t), table[i + 2] = uint8_t(uint16_t(t) >> 8);
                break;
            }
        levels_unpack(table.data(), uint32_t(table.size()));
        ASSERT_EQ(scene_count, 1);
        ASSERT_EQ(scene_table[0].time, t);
        check_report r;
        ASSERT_EQ(check_scene(&scene_table[0], 0, CHECK_LOAD, &r), 1);
        EXPECT_EQ(std::string(r.lines[0]), "time " + std::to_string(t) + " is below 0");
    }
}

TEST_F(Check, ToolProblems) {
    const struct {
        std::string text, problem;
    } cases[] = {
        {cube + "teleport a 2 0 0 1\nstart 0 0 1\n", "step 2 from the start"},
        // A first step into a gate that leads nowhere is a crash, but the worm leaves its cell.
        {cube + "teleport a 1 0 0 1\nstart 0 0 1\n",
         "the worm's step 1 from the start is not onto free surface"},
        {cube + "teleport a 2 2 b 1\nstart 2 2 1\n", "the worm starts on a teleport"},
        {cube + "teleport a 4 4 q 1\n", "teleport 'a' leads to 'q', which does not exist"},
        {"scene charges 5 growth 2\nplane xy 0 0 0 3 3\n",
         "9 free cells, but the grown worm, a charge and the exit need 14"},
        {"scene time 0\nplane xy 0 0 0 3 3\n", "time 0 leaves no time to play"},
        // A box in front of a wall: its faces hide a strip of the wall.
        {"scene\nplane xy 0 0 4 8 8\nplane xz 2 2 0 3 3\n",
         "plane 2 covers 448 pixels of plane 1, where the worm cannot be seen"},
        {cube + "vis 450 100\n", "the sound display at (450, 100) leaves the play area"},
        {cube + "vis 10 -1\n", "the sound display at (10, -1) leaves the play area"},
        {cube + "charges 0\n", "charges 0: the exit never opens"},
        {cube + many("plane xz 0 0 0 6 6\n", 126), "planes beyond 128 were left out"},
        {cube + many("vis 8 8\n", 33), "teleports and displays beyond 32 objects were left out"},
        {cube + "name " + std::string(32, 'n') + "\n", "the name is longer than 31 characters"},
        {cube + "music TQ_MUSIC_TOO_LONG\n", "the music name is longer than 15 characters"},
        // 75 columns are 600 pixels: centred, the right end lies under the panel.
        {"scene\nplane xy 0 0 0 75 2\n", "plane 1 reaches under the status panel"},
        {cube + "brief \"" + std::string(48, 'b') + "\"\nbrief \"" + std::string(49, 'b') + "\"\n",
         "briefing line 2 has 49 characters; 48 fit on the title screen"},
    };
    for (const auto& c : cases) {
        std::string got = problems(c.text, CHECK_FULL);
        EXPECT_NE(got.find(c.problem), std::string::npos) << c.text << "gave: " << got;
        // None of these would break the program.
        EXPECT_EQ(problems(c.text, CHECK_LOAD), "") << c.text;
    }
}

TEST_F(Check, StepsCrossEdgesAndTeleports) {
    // Starting at the top's last row moving down crosses onto the left side: free.
    EXPECT_EQ(problems(cube + "start 2 5 2\n", CHECK_FULL), "");
    // A first step into a teleport that leads on to a free cell is fine.
    EXPECT_EQ(problems(cube + "teleport a 3 3 b 1\nteleport b 1 1 a 1\nstart 0 3 1\n"
                              "plane xz 0 0 0 6 6\n",
                       CHECK_FULL)
                  .find("step"),
              std::string::npos);
}

}  // namespace
