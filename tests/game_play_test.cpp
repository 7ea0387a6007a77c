// The play loop driven by queued key presses on the virtual clock: lives and attempts,
// training mode, the clock and the time-out, steering in both control types, pause, the
// exit and its bonus, the teleport challenge, and repeatable play.
#include <algorithm>
#include <functional>

#include "support/game_fixture.h"

namespace {

using gamefx::Game;
using gamefx::sample;
using gamefx::trace;

constexpr uint8_t ENTER = 0x1C;

// A 2 x 1 plane: the start puts the head on its last cell, so the first step crashes.
const char* const crash_level = "scene name CRASH time 60 charges 1\nplane xy 0 0 0 2 1\n";
// A loop through one teleport, two cells long, that a worm of two fills; charges go to
// a plane of their own that the worm never reaches.
const char* const loop_level =
    "scene name LOOP time 100 charges 3 growth 0\n"
    "plane xy 0 0 0 4 1\nstart 1 0 1\nteleport b 0 0 x 0\nteleport a 3 0 b 0\n"
    "plane xy 10 0 0 3 3\n";
// A corridor that a worm that does not stop growing fills behind itself, so the charge
// and then the exit can only lie ahead of it.
const char* const corridor_level =
    "scene name CORRIDOR time 20 charges 1 growth 50\nplane xy 0 0 0 40 1\nstart 0 0 1\n";
const char* const field_level =
    "scene name FIELD time 60 charges 1 growth 0\nplane xy 0 0 0 40 40\nstart 5 20 1\n";

struct Play : Game {
    // Loading leaves the building cursor on the demonstration scene: a new game starts
    // from the first level.
    void load(const std::string& text) {
        Game::load(text);
        game_new();
    }
    static void press_every(uint32_t from, uint32_t every, int count, uint8_t scan) {
        for (int i = 0; i < count; i++) key_at(from + every * uint32_t(i), scan);
    }
    // Attempts begun: the worm's length goes from 0 to 2 at every set-up.
    static int attempts() {
        int n = 0;
        for (size_t i = 1; i < trace.size(); i++)
            n += trace[i - 1].worm_length == 0 && trace[i].worm_length == 2;
        return n;
    }
    static size_t first(const std::function<bool(const sample&)>& pred, size_t from = 0) {
        for (size_t i = from; i < trace.size(); i++)
            if (pred(trace[i])) return i;
        return trace.size();
    }
    // The values a field took, each run of equal values once.
    template <typename F>
    static std::vector<int> runs(F field, size_t from = 0, size_t to = SIZE_MAX) {
        std::vector<int> out;
        for (size_t i = from; i < std::min(to, trace.size()); i++) {
            int v = field(trace[i]);
            if (out.empty() || out.back() != v) out.push_back(v);
        }
        return out;
    }
    // The first sample of the first attempt's play (the start places the first charge).
    static size_t play_start(size_t from = 0) {
        return first([](const sample& s) { return s.charge_timer == 5; }, from);
    }
};

TEST_F(Play, TenLivesGiveElevenAttemptsThenGameOver) {
    load(crash_level);
    press_every(100, 20, 60, ENTER);
    play();
    EXPECT_EQ(attempts(), 11);
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(runs([](const sample& s) { return s.lives; }),
              (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(Play, TrainingKeepsScoreAndLivesAndTLeavesIt) {
    load(crash_level);
    step_delay = 20;
    gamefx::probe_x = 1;  // inside the training mark, left of its letter
    gamefx::probe_y = 8;
    key_at(100, ENTER);  // title
    key_at(150, SC_T);   // training
    key_at(170, SC_T);   // normal
    key_at(190, SC_T);   // training
    key_at(210, ENTER);  // a training attempt: it crashes
    key_at(260, ENTER);  // another
    key_at(265, SC_T);   // back to normal play: the attempt starts again
    key_at(300, ENTER);  // a normal attempt: it crashes too
    key_at(350, SC_ESC);
    play();
    auto at = [&](uint32_t after) {
        return first([&](const sample& s) { return s.tick >= trace[0].tick + after; });
    };
    EXPECT_EQ(trace[at(160)].probe, 61);
    EXPECT_EQ(trace[at(180)].probe, 0);
    EXPECT_EQ(trace[at(200)].probe, 61);
    EXPECT_EQ(attempts(), 3);  // T restarts without the worm shrinking first
    for (size_t i = 0; i < at(300); i++) {
        ASSERT_EQ(trace[i].lives, 10) << "tick " << i;
        ASSERT_EQ(trace[i].score, 0u);
    }
    EXPECT_EQ(trace[at(268)].scoring, 1);
    EXPECT_EQ(lives, 9);
}

TEST_F(Play, TimeOutComesAfterTimePlusOneSecond) {
    load("scene name LONG time 3 charges 0 growth 0\nplane xy 0 0 0 250 1\nstart 0 0 1\n");
    step_delay = 20;
    gamefx::probe_x = 193;  // the time-out box's frame
    gamefx::probe_y = 165;
    key_at(100, ENTER);
    key_at(150, ENTER);
    key_at(700, ENTER);  // ends the time-out box
    key_at(750, ENTER);  // starts the next attempt
    key_at(900, SC_ESC);
    play();
    size_t start = play_start();
    size_t death = first([](const sample& s) { return s.worm_length < 2; }, start);
    ASSERT_LT(death, trace.size());
    // Each second passes when the tick counter is beyond its boundary: 101 ticks.
    EXPECT_NEAR(double(trace[death].tick - trace[start].tick), 404.0, 2.0);
    EXPECT_EQ(trace[death].time_left, 0);
    EXPECT_EQ(trace[death + 10].probe, 163);
    EXPECT_EQ(lives, 9);
    // Scoring steps without a turn keep counting into the next attempt.
    uint16_t before = trace[death].straight_steps;
    EXPECT_GT(before, 15);
    EXPECT_GT(straight_steps, before);
    EXPECT_EQ(runs([](const sample& s) { return s.time_left; }, start, death + 1),
              (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(Play, PauseFreezesTheWormAndCostsOneSecondAtMost) {
    load(field_level);
    key_at(100, ENTER);
    key_at(150, ENTER);
    key_at(200, SC_T);   // in normal play T pauses like P
    key_at(600, ENTER);  // ends the pause, no other effect
    key_at(650, SC_P);
    key_at(800, SC_ESC);  // ends the pause and leaves at once
    play();
    auto at = [&](uint32_t after) {
        return first([&](const sample& s) { return s.tick >= trace[0].tick + after; });
    };
    EXPECT_EQ(trace[at(202)].head_col, trace[at(598)].head_col);
    EXPECT_LE(trace[at(202)].time_left - trace[at(603)].time_left, 1);
    EXPECT_EQ(trace[at(603)].worm_dir, 1);
    EXPECT_EQ(trace[at(652)].head_col, trace.back().head_col);
    EXPECT_LE(trace.back().tick, trace[0].tick + 802) << "Esc leaves at once";
}

TEST_F(Play, AbsoluteSteering) {
    load(field_level);
    step_delay = 20;
    key_at(100, ENTER);
    key_at(150, ENTER);
    key_at(153, SC_RIGHT);  // the current direction: nothing queued
    key_at(175, SC_LEFT);   // the opposite: queued, then dropped
    key_at(177, SC_DOWN);   // still taken, one step later
    key_at(300, SC_ESC);
    play();
    EXPECT_EQ(runs([](const sample& s) { return s.worm_dir; }, play_start()),
              (std::vector<int>{1, 2}));
    size_t turn = first([](const sample& s) { return s.worm_dir == 2; });
    size_t down = first([&](const sample& s) { return s.tick >= trace[0].tick + 177; });
    EXPECT_LE(trace[turn].tick - trace[down].tick, 2u * 20u);
}

TEST_F(Play, TurnQueueLimits) {
    struct queue_case {
        const char* what;
        uint8_t control;
        std::vector<uint8_t> keys;  // one a tick, all within one step
        std::vector<int> dirs;
    };
    const queue_case cases[] = {
        {"relative: slot 0 twice turns once", CONTROL_RELATIVE, {SC_UP, SC_UP}, {1, 2}},
        // The second turn is worked out from the old direction: opposite to the first, dropped.
        {"relative: slots 0 then 2", CONTROL_RELATIVE, {SC_UP, SC_DOWN}, {1, 2}},
        {"four turns read as none", CONTROL_ABSOLUTE, {SC_UP, SC_DOWN, SC_LEFT, SC_UP}, {1}},
    };
    for (const queue_case& c : cases) {
        fresh();
        load(field_level);
        control_type = c.control;
        step_delay = 20;
        key_at(100, ENTER);
        key_at(150, ENTER);
        for (size_t i = 0; i < c.keys.size(); i++) key_at(153 + 2 * uint32_t(i), c.keys[i]);
        key_at(300, SC_ESC);
        play();
        EXPECT_EQ(runs([](const sample& s) { return s.worm_dir; }, play_start()), c.dirs) << c.what;
    }
}

TEST_F(Play, SpeedKeysStayWithinOneAndTwenty) {
    load(loop_level);
    step_delay = 3;
    key_at(100, ENTER);
    key_at(150, ENTER);
    press_every(152, 2, 4, SC_A);
    press_every(170, 2, 25, SC_Z);
    press_every(222, 2, 3, SC_KP_PLUS);
    key_at(230, SC_KP_MINUS);
    key_at(240, SC_ESC);
    play();
    std::vector<int> expected{3, 2, 1};
    for (int d = 2; d <= 20; d++) expected.push_back(d);
    expected.insert(expected.end(), {19, 18, 17, 18});
    EXPECT_EQ(runs([](const sample& s) { return s.step_delay; }), expected);
}

TEST_F(Play, ExitsAddTheirBonusAndTheLastOneWins) {
    load(std::string(corridor_level) + corridor_level);
    step_delay = 1;
    gamefx::probe_x = 300;  // the victory screen's rule
    gamefx::probe_y = 184;
    press_every(100, 150, 6, ENTER);
    play();
    EXPECT_EQ(trace.back().probe, 163);
    EXPECT_EQ(levels_left, 0);
    // Within the first second of each level: time 20, the charge timer 5 + 5 for the
    // eaten charge, and the longest worm.
    size_t second = first([](const sample& s) { return s.level == &scene_table[1]; });
    int longest = 0;
    for (size_t i = second; i < trace.size(); i++)
        longest = std::max<int>(longest, trace[i].worm_length);
    // The step onto the exit still grows the worm, a tick before the trace would show it.
    EXPECT_EQ(exit_bonus, uint32_t(20 + 2 * (longest + 1) + 10));
    uint32_t before = 0;
    for (size_t i = 0; i < second; i++) before = std::max(before, trace[i].score);
    EXPECT_GT(score, before + exit_bonus);
    // No turn in either corridor: the steps without one count on into the second level.
    EXPECT_GT(trace.back().straight_steps, trace[second - 1].straight_steps);
    EXPECT_GT(trace[second - 1].straight_steps, 30);
}

TEST_F(Play, TrainingExitReplaysTheLevel) {
    load(std::string(corridor_level) + corridor_level);
    step_delay = 1;
    key_at(100, ENTER);
    key_at(150, SC_T);
    key_at(200, ENTER);  // a training attempt that reaches the exit
    key_at(400, SC_ESC);
    play();
    EXPECT_EQ(attempts(), 2) << "the same level again after the exit";
    for (const sample& s : trace) {
        ASSERT_EQ(s.level, &scene_table[0]);
        ASSERT_EQ(s.score, 0u);
    }
    EXPECT_GT(exit_bonus, 0u);
    EXPECT_EQ(levels_left, 1);
}

TEST_F(Play, NoRoomForTheExitClearsTheLevel) {
    // 31 teleports fill the top row; with the charge that is 32 objects, so once the charge
    // is eaten the exit has no object slot, and the level counts as cleared.
    std::string level =
        "scene name FULL time 60 charges 1 growth 0\nplane xy 0 0 0 31 2\n"
        "start 0 1 1\n";
    for (int c = 0; c < 31; c++) level += "teleport t " + std::to_string(c) + " 0 - 0\n";
    load(level);
    gamefx::probe_x = 300;  // the victory screen's rule
    gamefx::probe_y = 184;
    press_every(100, 100, 6, ENTER);
    play();
    EXPECT_EQ(trace.back().probe, 163) << "victory";
    EXPECT_EQ(lives, 10);
    EXPECT_GT(score, exit_bonus);
}

TEST_F(Play, ShiftShortensTheStep) {
    struct boost_case {
        uint16_t delay, interval;
    };
    for (boost_case c : {boost_case{7, 4}, boost_case{1, 1}, boost_case{20, 12}}) {
        fresh();
        load(loop_level);
        step_delay = c.delay;
        key_at(100, ENTER);
        key_at(150, ENTER);
        hl_queue_down(hl_virtual_ticks() + 152, SC_LSHIFT);
        key_at(400, SC_ESC);
        play();
        // On the loop the head alternates between two cells: one change a step.
        std::vector<uint32_t> steps;
        for (size_t i = play_start() + 1; i < trace.size(); i++)
            if (trace[i].head_col != trace[i - 1].head_col && trace[i].tick > trace[0].tick + 170)
                steps.push_back(trace[i].tick);
        ASSERT_GE(steps.size(), 6u) << c.delay;
        EXPECT_EQ((steps[5] - steps[1]) / 4, c.interval) << "step_delay " << c.delay;
    }
}

TEST_F(Play, NoChargesToEatNoExitAndEightPointsEach) {
    load("scene name OPEN time 60 charges 0 growth 0\nplane xy 0 0 0 40 1\nstart 0 0 1\n");
    step_delay = 1;
    key_at(100, ENTER);
    key_at(150, ENTER);
    key_at(240, SC_ESC);
    play();
    int nines = 0;
    for (size_t i = play_start() + 1; i < trace.size(); i++) {
        uint32_t gain = trace[i].score - trace[i - 1].score;
        ASSERT_TRUE(gain == 0 || gain == 1 || gain == 9) << gain;
        nines += gain == 9;
    }
    EXPECT_GE(nines, 1) << "the first charge always lies ahead in the corridor";
    for (uint16_t i = 0; i < cur_scene->obj_count; i++)
        EXPECT_NE(cur_scene->objs[i].kind, KIND_EXIT);
}

TEST_F(Play, ExtraLifeAfterScore5000) {
    load(field_level);
    score = 4990;
    key_at(100, ENTER);
    key_at(150, ENTER);
    key_at(300, SC_ESC);
    play();
    size_t extra = first([](const sample& s) { return s.lives == 11; });
    ASSERT_LT(extra, trace.size());
    EXPECT_EQ(trace[extra].score, 5001u);
    EXPECT_EQ(trace[extra - 1].score, 5000u);
    EXPECT_EQ(next_life, 10001u);
}

TEST_F(Play, TeleportLoopBringsTheChallenge) {
    load(loop_level);
    step_delay = 1;
    gamefx::probe_x = 620;  // a stripe of the panel, black on the challenge screen
    gamefx::probe_y = 300;
    key_at(100, ENTER);
    key_at(150, ENTER);
    key_at(4300, ENTER);  // leaves the challenge screen
    key_at(4400, SC_ESC);
    play();
    size_t start = play_start();
    // The charge timer runs 5 .. 1 and, with no charge eaten, starts again at 5.
    auto timer = runs([](const sample& s) { return s.charge_timer; }, start);
    ASSERT_GE(timer.size(), 7u);
    EXPECT_EQ(std::vector<int>(timer.begin(), timer.begin() + 7),
              (std::vector<int>{5, 4, 3, 2, 1, 5, 4}));
    // The 4000th step without a turn brings the challenge: six charges, 15 seconds.
    size_t shown = first([](const sample& s) { return s.time_left == 15; }, start);
    ASSERT_LT(shown, trace.size());
    EXPECT_EQ(trace[shown].score, 4000u);
    EXPECT_EQ(trace[shown].straight_steps, 0);
    EXPECT_EQ(trace[shown].charges_left, 6);
    EXPECT_EQ(trace[shown - 1].straight_steps, 3999);
    EXPECT_EQ(trace[shown + 5].probe, 0);
    EXPECT_EQ(trace.back().probe, 98);
}

// Set by the hook when a pixel right of the screen edge (the headless rows are wider) is
// written.
bool padding_written = false;
// Set when the briefing's last line that fits (row 452) shows.
bool last_line_shown = false;

void padding_hook() {
    gamefx::trace_hook();
    for (int y = 0; y < 480; y++)
        for (int x = 640; x < v_pitch; x++) padding_written |= v_target[y * v_pitch + x] != 0;
    for (int y = 452; y < 468; y++)
        for (int x = 256; x < 264; x++) last_line_shown |= v_target[y * v_pitch + x] == 163;
}

TEST_F(Play, LongBriefingStaysOnTheScreen) {
    // Lines wider than the screen, then more lines than the screen has rows for.
    std::string level = "scene name WORDY\nplane xy 0 0 0 4 4\n";
    for (int i = 0; i < 10; i++) level += "brief " + std::string(60, char('A' + i)) + "\n";
    for (int i = 0; i < 300; i++) level += "brief W\n";
    load(level);
    ASSERT_GT(v_pitch, 640);
    padding_written = last_line_shown = false;
    timer_hook.store(padding_hook);
    key_at(100, ENTER);  // ends the title
    key_at(150, SC_ESC);
    play();
    EXPECT_FALSE(padding_written);
    EXPECT_TRUE(last_line_shown);
}

TEST_F(Play, SameInputSamePlay) {
    std::vector<std::vector<int>> plays;
    std::vector<std::vector<uint8_t>> screens;
    for (int run = 0; run < 2; run++) {
        fresh();
        load(field_level);
        key_at(100, ENTER);
        key_at(150, ENTER);
        key_at(170, SC_DOWN);
        key_at(190, SC_RIGHT);
        key_at(230, SC_UP);
        key_at(400, SC_ESC);
        play();
        std::vector<int> t;
        size_t start = play_start();
        for (const sample& s : std::vector<sample>(trace.begin() + start, trace.end()))
            t.insert(t.end(), {int(s.tick - trace[start].tick), int(s.score), s.head_col,
                               s.head_row, s.worm_length, s.charge_timer});
        plays.push_back(t);
        std::vector<uint8_t> screen;
        for (int y = 0; y < 480; y++)
            screen.insert(screen.end(), v_target + y * v_pitch, v_target + y * v_pitch + 640);
        screens.push_back(screen);
    }
    EXPECT_EQ(plays[0], plays[1]);
    EXPECT_TRUE(screens[0] == screens[1]);
}

}  // namespace
