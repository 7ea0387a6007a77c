// Keyboard state, the wait and poll routines, activation, the tick timer and the random
// generator, driven through the headless backend's virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/keyboard.h"
#include "shell/random.h"
#include "shell/timer.h"
#include "video/video.h"

namespace {

constexpr uint8_t SC_Q = 0x10, SC_W = 0x11;

void poll_until(uint32_t vtick) {
    while (hl_virtual_ticks() < vtick) msg_poll();
}

TEST(ShellKeyboard, TwoKeysBetweenPollsCountTwoAndKeepTheSecond) {
    hl_reset();
    hl_queue_down(3, SC_Q);
    hl_queue_down(3, SC_W);
    poll_until(2);
    EXPECT_EQ(msg_poll(), 2);
    EXPECT_EQ(key_count, 2);
    EXPECT_EQ(last_scan, SC_W);
    // A poll without keys reports none but keeps the old scan code.
    EXPECT_EQ(msg_poll(), 0);
    EXPECT_EQ(last_scan, SC_W);
}

TEST(ShellKeyboard, KeyCountWrapsAt256) {
    hl_reset();
    for (int i = 0; i < 257; ++i) hl_queue_down(1, SC_Q);
    EXPECT_EQ(msg_poll(), 1);
}

TEST(ShellKeyboard, EitherShiftKeySetsAndEitherReleaseClears) {
    hl_reset();
    shift_down = 0;
    hl_queue_down(1, SC_LSHIFT);
    hl_queue_down(2, SC_RSHIFT);
    hl_queue_up(3, SC_RSHIFT);
    hl_queue_down(4, SC_RSHIFT);
    hl_queue_up(5, SC_Q);
    hl_queue_up(6, SC_LSHIFT);
    const uint8_t expect[] = {1, 1, 0, 1, 1, 0};
    for (int t = 1; t <= 6; ++t) {
        poll_until(static_cast<uint32_t>(t));
        EXPECT_EQ(shift_down, expect[t - 1]) << "tick " << t;
    }
}

TEST(ShellKeyboard, CharacterMessageSetsTextChar) {
    hl_reset();
    hl_queue_char(1, 0xE9);
    poll_until(1);
    EXPECT_EQ(text_char, 0xE9);
    EXPECT_EQ(key_count, 0);
}

TEST(ShellKeyboard, KeyWaitIgnoresAKeyAlreadyProcessed) {
    hl_reset();
    hl_queue_key(1, SC_Q);
    hl_queue_key(5, SC_W);
    poll_until(1);
    EXPECT_EQ(last_scan, SC_Q);
    EXPECT_EQ(key_wait(), 1);
    EXPECT_EQ(last_scan, SC_W);
    EXPECT_EQ(hl_virtual_ticks(), 5u);
}

TEST(ShellKeyboard, KeyWaitEndsAtOnceOnAKeyStillQueued) {
    hl_reset();
    hl_queue_key(0, SC_Q);
    EXPECT_EQ(key_wait(), 1);
    EXPECT_EQ(last_scan, SC_Q);
    EXPECT_EQ(hl_virtual_ticks(), 0u);
}

TEST(ShellKeyboard, KeyFlushWaitEndsOnlyOnAKeyPressedAfterTheCall) {
    hl_reset();
    hl_queue_key(0, SC_Q);
    hl_queue_key(0, SC_Q);
    hl_queue_key(10, SC_W);
    key_flush_wait();
    EXPECT_EQ(last_scan, SC_W);
    EXPECT_EQ(hl_virtual_ticks(), 10u);
}

TEST(ShellKeyboard, ActivationRedirectsDrawingAndRestoresTheScreen) {
    hl_reset();
    std::vector<uint8_t> screen(64, 1), back(64, 2), save(64, 3), palette(768, 0);
    v_screen = screen.data();
    v_back = back.data();
    v_save = save.data();
    v_palette = palette.data();
    v_size = 64;
    v_target = v_screen;
    // The program's top hands activation to the display, as start-up does.
    win_activate_hook = v_activate;

    // Before the palette is first loaded, activation changes are ignored.
    video_ready = 0;
    win_proc(main_window, TQ_WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(v_target, v_screen);

    video_ready = 1;
    screen[5] = 7;  // the picture shown as the window goes to the background
    hl_queue_activate(1, 0);
    poll_until(1);
    ASSERT_NE(v_target, v_screen);
    EXPECT_NE(v_target, v_save) << "the spare copy the teleport challenge keeps";
    // Drawing in the background leaves the screen alone and lands in a copy of it, which
    // comes back whole on return: the picture as it was, with what was drawn meanwhile.
    v_target[6] = 8;
    EXPECT_EQ(screen[6], 1);
    hl_queue_activate(2, 1);
    poll_until(2);
    EXPECT_EQ(v_target, v_screen);
    std::vector<uint8_t> expected(64, 1);
    expected[5] = 7;
    expected[6] = 8;
    EXPECT_EQ(screen, expected);
    EXPECT_EQ(save, std::vector<uint8_t>(64, 3));
    EXPECT_EQ(back, std::vector<uint8_t>(64, 2));
    // A second activation does nothing more.
    std::memset(screen.data(), 9, screen.size());
    win_proc(main_window, TQ_WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(screen[0], 9);
    video_ready = 0;
    win_activate_hook = nullptr;
}

// ---- Timer ----------------------------------------------------------------------------

int hook_calls = 0;
void count_hook() {
    ++hook_calls;
}

TEST(ShellTimer, StartCountsTicksAndCallsTheHook) {
    hl_reset();
    timer_hook.store(count_hook);
    timer_start(0, 0);
    EXPECT_EQ(ticks_per_sec, 62u);  // period 16 ms
    EXPECT_EQ(timer_running, 1);
    EXPECT_EQ(timer_hook.load(), nullptr);  // cleared by the start

    timer_hook.store(count_hook);
    hook_calls = 0;
    uint32_t t0 = ticks.load();
    timer_wait_next();
    EXPECT_EQ(ticks.load(), t0 + 1);
    timer_wait_change(t0);  // already changed: returns at once
    EXPECT_EQ(ticks.load(), t0 + 1);
    timer_wait_next();
    EXPECT_EQ(ticks.load(), t0 + 2);
    EXPECT_EQ(hook_calls, 2);
    timer_stop();
    EXPECT_EQ(timer_running, 0);

    timer_start(32, 10);
    EXPECT_EQ(ticks_per_sec, 100u);
    timer_start(32, 3);
    EXPECT_EQ(ticks_per_sec, 333u);
    timer_start_game();  // the game's 10 ms, replacing the running source
    EXPECT_EQ(ticks_per_sec, 100u);
    EXPECT_EQ(timer_running, 1);
    timer_stop();
}

// ---- Random generator --------------------------------------------------------------

TEST(ShellRandom, SequenceRangeAndSeed) {
    rnd_state = 1;
    EXPECT_EQ(rnd(100), 25u);
    EXPECT_EQ(rnd(100), 58u);
    uint32_t max_seen = 0;
    for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(rnd(1), 0u);
        uint32_t v = rnd(65536);
        max_seen = v > max_seen ? v : max_seen;
        ASSERT_LT(rnd(7), 7u);
    }
    EXPECT_LT(max_seen, 65536u);
    EXPECT_GT(max_seen, 65000u);

    hl_reset();
    hl_set_calendar_time(1234567890);
    rnd_seed();
    EXPECT_EQ(rnd_state, 1234567890u);
}

}  // namespace
