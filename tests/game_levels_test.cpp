// The built-in levels can be won: a search over the worm's moves with the game's own movers,
// growth and placement on every level and a few fixed seeds, and the first three levels
// played through the real play loop by the autopilot.
#include <fstream>
#include <sstream>

#include "harness/autopilot.h"
#include "harness/routes.h"
#include "support/game_fixture.h"

namespace {

using gamefx::Game;

struct Levels : Game {
    // The levels of the built archive, as start-up builds them.
    void load_built_in() {
        uint32_t size = 0;
        const uint8_t* stream = rhf_find_sized("LEVELS.DAT", &size);
        ASSERT_NE(stream, nullptr);
        levels_unpack(stream, size);
        ASSERT_TRUE(demo_scene());
    }
};

using gamefx::attempt;
using gamefx::CRASHED;
using gamefx::outcome;
using gamefx::straight_run;
using gamefx::TIMED_OUT;
using gamefx::WON;

// What the title screen shows: a name, one to four English lines, then any Russian ones.
TEST_F(Levels, EveryBuiltInLevelHasANameAndABriefing) {
    load_built_in();
    for (uint16_t i = 0; i + 1 < scene_count; i++) {
        const scene& s = scene_table[i];
        EXPECT_NE(s.name[0], 0) << "level " << i + 1;
        ASSERT_NE(s.brief, nullptr) << s.name;
        int english = 0, russian = 0;
        for (const char* line = s.brief; *line;) {
            const char* end = std::strchr(line, '\n');
            bool cyrillic = false;
            for (const char* c = line; c < end; c++) cyrillic |= uint8_t(*c) >= 0xC0;
            if (cyrillic)
                russian++;
            else
                english += !russian;  // English lines come first
            line = end + 1;
        }
        EXPECT_TRUE(english >= 1 && english <= 4) << s.name << ": " << english;
        EXPECT_GE(russian, 1) << s.name;
    }
}

TEST_F(Levels, EveryBuiltInLevelCanBeWonOnSeveralSeeds) {
    load_built_in();
    ASSERT_EQ(scene_count, 31);  // thirty levels and the demonstration scene
    for (uint16_t i = 0; i + 1 < scene_count; i++) {
        scene* s = &scene_table[i];
        cur_scene = s;
        span_build(s);
        for (uint32_t seed : {1u, 77u, 20261218u}) {
            rnd_state = seed;
            // A player has eleven attempts; the search gets three.
            std::string how;
            bool won = false;
            for (int n = 0; n < 3 && !won; n++) {
                outcome o = attempt(s);
                won = o == WON;
                how += o == CRASHED ? " crash" : o == TIMED_OUT ? " time-out" : "";
            }
            EXPECT_TRUE(won) << "level " << i + 1 << " \"" << s->name << "\", seed " << seed << ":"
                             << how;
        }
    }
}

// The start key does not steer, and a first-timer needs a moment after it: from every start
// the worm, left to run straight on, goes at least two seconds at the default speed (28
// steps) on the first five levels and one second (14) on every level before it would
// crash, and the start faces the longest of the four ways from its cell.
TEST_F(Levels, EveryBuiltInStartLeavesTimeToSteer) {
    load_built_in();
    for (uint16_t i = 0; i + 1 < scene_count; i++) {
        cur_scene = &scene_table[i];
        span_build(cur_scene);
        int run = straight_run(cur_scene);
        EXPECT_GE(run, i < 5 ? 28 : 14) << "level " << i + 1 << " " << cur_scene->name;
        for (int d = 0; d < 4; d++)
            EXPECT_GE(run, straight_run(cur_scene, d))
                << "level " << i + 1 << " " << cur_scene->name << ": direction " << d
                << " runs longer than the start's " << int(cur_scene->start_dir);
    }
}

// The teleport challenge needs 4000 steps without a turn: on the wheel level a worm that
// runs down the first box's right side comes back over its top for ever.
TEST_F(Levels, TheWheelCarriesAWormRoundWithoutATurn) {
    load_built_in();
    scene* s = nullptr;
    for (uint16_t i = 0; i < scene_count && !s; i++)
        if (!std::strcmp(scene_table[i].name, "THE WHEEL")) s = &scene_table[i];
    ASSERT_NE(s, nullptr);
    cur_scene = s;
    span_build(s);
    draw_scene(1);
    put_head(&s->planes[0], 4, 2, 2);
    worm_length = 2;
    grow_pending = 0;
    worm_head_step();
    for (int n = 0; n < 4000; n++) {
        worm_head_step();
        worm_tail_step();
        ASSERT_EQ(code(head.plane, head.col, head.row), 0) << "step " << n;
    }
    EXPECT_EQ(worm_dir, 2);
}

TEST_F(Levels, FirstThreeLevelsArePlayedToTheEnd) {
    std::string text;
    for (const char* f : {"01_first_light.txt", "02_three_faces.txt", "03_long_box.txt"}) {
        std::ifstream in(std::string(TQ_SOURCE_DIR "/content/levels/") + f);
        std::stringstream all;
        all << in.rdbuf();
        text += all.str();
    }
    load(text);
    ASSERT_EQ(scene_count, 4);
    game_new();
    rnd_state = 5;
    gamefx::pilot = gamefx::pilot_state{};
    gamefx::pilot.on = true;
    gamefx::pilot.also = gamefx::trace_hook;
    timer_hook.store(gamefx::pilot_hook);
    hl_queue_key(hl_virtual_ticks() + 100, 0x1C);  // past the first title
    play();
    gamefx::pilot.on = false;
    // The exit of the last of the three ends the game with the victory screen.
    EXPECT_NE(gamefx::pilot.victory_tick, 0u);
    EXPECT_EQ(lives, 10);
    EXPECT_GT(score, 0u);
}

}  // namespace
