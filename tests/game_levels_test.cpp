// The built-in levels can be won: a search over the worm's moves with the game's own movers,
// growth and placement on every level and a few fixed seeds, and the first three levels
// played through the real play loop by the autopilot.
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "fixtures/game/autopilot.h"
#include "fixtures/game/game_fixture.h"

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

enum outcome { WON, CRASHED, TIMED_OUT };

// One attempt as the play loop runs it at the default speed (a step every 7 ticks, a
// second every 100), with a pilot (the autopilot unless told) choosing each step's
// direction; the ticks it took go to *ticks.
outcome attempt(scene* s, const std::function<int()>& pilot = gamefx::autopilot_dir,
                uint32_t* ticks = nullptr) {
    std::memset(cell_map, 0, cell_count);
    obj_drop_placed();
    scene_draw(1);  // the teleports' cell codes
    worm_start(s);
    charges_left = uint16_t(s->charges);
    time_left = uint16_t(s->time);
    charge_timer = 0;
    charge_relocate(1);
    for (uint32_t t = 0, next_second = 100;; t += 7) {
        if (t > next_second) {
            next_second = t + 100;
            if (time_left == 0) return TIMED_OUT;
            time_left--;
            if (--charge_timer == 0) charge_relocate(1);
        }
        if (ticks) *ticks = t;
        int turn = pilot();
        if (turn >= 0) worm_dir = uint8_t(turn);
        head_step();
        tail_step();
        uint8_t c = *cell_at(head.plane, head.col, head.row);
        if (c == KIND_EXIT) return WON;
        if (c == KIND_CHARGE) {
            grow_pending = uint8_t(grow_pending + s->growth);
            if (charges_left > 0 && --charges_left == 0) obj_place_random(&exit_tpl);
            charge_relocate(0);
        } else if (c != 0) {
            return CRASHED;
        }
    }
}

// Steps that the worm of a fresh attempt (built scene, teleports drawn) runs straight on
// from the start before it would crash, up to 99.
int straight_run(scene* s) {
    std::memset(cell_map, 0, cell_count);
    obj_drop_placed();
    scene_draw(1);
    worm_start(s);
    int n = 0;
    while (n < 99) {
        worm_pos q = head;
        uint8_t d = worm_dir;
        worm_move(&q, &d);
        if (gamefx::same_cell(q, head) || *cell_at(q.plane, q.col, q.row) != 0) break;
        head_step();
        n++;
    }
    return n;
}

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
        scene_build(s);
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

// A player presses a key to start and then needs a moment to steer: every level gives half a
// second at the default speed (seven steps) before the worm, left to run straight on, would
// crash.
TEST_F(Levels, EveryBuiltInLevelLeavesTimeToSteerAfterTheStart) {
    load_built_in();
    for (uint16_t i = 0; i + 1 < scene_count; i++) {
        cur_scene = &scene_table[i];
        scene_build(cur_scene);
        EXPECT_GE(straight_run(cur_scene), 7) << "level " << i + 1 << " " << cur_scene->name;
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
    scene_build(s);
    scene_draw(1);
    put_head(&s->planes[0], 4, 2, 2);
    worm_length = 2;
    grow_pending = 0;
    head_step();
    for (int n = 0; n < 4000; n++) {
        head_step();
        tail_step();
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

// ---- measuring the levels (a disabled test: run it with --gtest_also_run_disabled_tests) ----

// A pilot that plays more like a careful person at the default speed: it sees where the
// charge went only a reaction time later, and takes a turn one step late now and then; it
// never steers off an edge on purpose.
struct human_pilot {
    worm_pos seen{};
    int wait = -1;
    std::mt19937 rng;
    int reaction;      // steps before a moved charge or a new exit is noticed
    double late_turn;  // chance that a turn comes one step late

    int operator()() {
        worm_pos goal{};
        for (uint16_t i = 0; i < cur_scene->obj_count; i++) {
            const obj& o = cur_scene->objs[i];
            if (o.kind == KIND_CHARGE && !goal.plane) goal = worm_pos{o.plane, o.col, o.row, 0};
            if (o.kind == KIND_EXIT) goal = worm_pos{o.plane, o.col, o.row, 0};
        }
        if (!seen.plane) seen = goal;
        if (!gamefx::same_cell(seen, goal)) {
            if (wait < 0)
                wait = reaction;
            else if (--wait <= 0)
                seen = goal, wait = -1;
        }
        worm_pos target = seen;
        int d = gamefx::autopilot_dir_to(
            [&](const worm_pos& at) { return gamefx::same_cell(at, target); });
        if (d >= 0 && d != worm_dir && std::bernoulli_distribution(late_turn)(rng)) {
            gamefx::node ahead;
            if (gamefx::step_to(gamefx::node{head, worm_dir}, worm_dir, &ahead) &&
                gamefx::room(ahead, 60) >= 60)
                return worm_dir;
        }
        return d;
    }
};

TEST_F(Levels, DISABLED_MeasureRoutes) {
    load_built_in();
    std::printf(
        "level                 time growth charges | autopilot s mean max | person s mean "
        "max p90 lost | straight\n");
    const char* only = std::getenv("TQ_LEVELS");  // e.g. "12,24": only these levels
    for (uint16_t i = 0; i + 1 < scene_count; i++) {
        if (only && !std::strstr((std::string(",") + only + ",").c_str(),
                                 ("," + std::to_string(i + 1) + ",").c_str()))
            continue;
        scene* s = &scene_table[i];
        cur_scene = s;
        scene_build(s);
        int16_t limit = s->time;
        s->time = 30000;  // the route alone, without the clock
        auto measure = [&](auto make_pilot, int seeds, std::vector<double>* secs, int* lost) {
            for (int seed = 1; seed <= seeds; seed++) {
                rnd_state = uint32_t(seed) * 7919u;
                std::function<int()> pilot = make_pilot(seed);
                uint32_t t = 0;
                outcome o = attempt(s, pilot, &t);
                if (o == WON)
                    secs->push_back(t / 100.0);
                else
                    ++*lost;
            }
            std::sort(secs->begin(), secs->end());
        };
        std::vector<double> a, h;
        int a_lost = 0, h_lost = 0;
        measure([](int) { return std::function<int()>(gamefx::autopilot_dir); }, 20, &a, &a_lost);
        measure(
            [](int seed) {
                human_pilot p;
                p.rng.seed(uint32_t(seed));
                p.reaction = 5;  // 350 ms at 70 ms a step
                p.late_turn = 0.3;
                return std::function<int()>(p);
            },
            40, &h, &h_lost);
        auto mean = [](const std::vector<double>& v) {
            double sum = 0;
            for (double x : v) sum += x;
            return v.empty() ? 0 : sum / double(v.size());
        };
        auto at = [](const std::vector<double>& v, double q) {
            return v.empty() ? 0 : v[size_t(q * double(v.size() - 1))];
        };
        int straight = straight_run(s);
        std::printf("%2u %-18s %4d %6d %7d | %11.1f %4.1f | %13.1f %4.1f %4.1f %2d/%d | %2d\n",
                    i + 1, s->name, limit, s->growth, s->charges, mean(a), at(a, 1), mean(h),
                    at(h, 1), at(h, 0.9), h_lost, 40, straight);
        s->time = limit;
    }
}
