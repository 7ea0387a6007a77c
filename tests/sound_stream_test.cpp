// The stream: which block the refill writes for each play position, how ticks fall on
// exact sample positions across blocks, the sound-off state and the device's start.
#include <cstring>
#include <set>
#include <vector>

#include "support/sound_fixture.h"

namespace {

using namespace soundfx;

// Advances the headless device by one virtual tick (441 samples).
void play_tick() {
    plat_msg_wait();
}

TEST_F(Sound, RefillWritesEachBlockOnceOneAheadAndWraps) {
    ASSERT_EQ(ds_init(44100, nullptr), 8192u);
    ASSERT_EQ(sound_off.load(), 0);
    module().end().load();
    tkm_start();
    std::vector<uint32_t> written;
    std::vector<uint32_t> play_at;
    for (int t = 0; t < 60; t++) {
        play_tick();
        uint32_t before = last_pos;
        ds_refill();
        uint32_t play = 0;
        plat_sound_position(&play);
        if (last_pos != before) {
            written.push_back(last_pos);
            play_at.push_back(play);
        }
    }
    // 60 ticks are 26460 samples: the play position passes blocks 0..7 three times.
    ASSERT_GE(written.size(), 20u);
    for (size_t i = 0; i < written.size(); i++) {
        EXPECT_EQ(written[i], (1024 * (i + 1)) % 8192) << i;
        // The block written is the one after the block under the play position.
        EXPECT_EQ(written[i], ((play_at[i] / 1024 + 1) * 1024) % 8192) << i;
    }
}

TEST_F(Sound, LateRefillsReplayTheSkippedBlocks) {
    hl_set_wav_path(temp_path("late.wav"));  // keeps what the device plays (never written)
    ASSERT_EQ(ds_init(44100, nullptr), 8192u);
    std::vector<uint8_t> noise;
    for (int i = 0; i < 4000; i++) noise.push_back(uint8_t(i * 73 + (i >> 4)));
    module m;
    m.inst(0, noise, 0, 4000).order({0}).pattern(0, {ev(0, note(5, 0), 1)}).end();
    ASSERT_EQ(m.load(), 1);
    tkm_start();
    for (int t = 0; t < 40; t++) {
        play_tick();
        ds_refill();
    }
    const size_t stall = hl_played().size();
    for (int t = 0; t < 40; t++) play_tick();  // 17640 samples without a refill
    const std::vector<uint8_t>& p = hl_played();
    // Past the block written ahead before the stall, the ring plays its old bytes again.
    size_t same = 0;
    for (size_t s = stall + 2048; s < p.size(); s++) same += p[s] == p[s - 8192];
    EXPECT_EQ(same, p.size() - stall - 2048);
    EXPECT_GT(std::set<uint8_t>(p.begin() + long(stall), p.end()).size(), 10u) << "not silence";
    // The first refill after it writes only the block after the play position.
    uint32_t play = 0;
    plat_sound_position(&play);
    ds_refill();
    EXPECT_EQ(last_pos, (play / 1024 + 1) * 1024 % 8192);
}

TEST_F(Sound, ABlockSizeChangeActsAtTheNextRefill) {
    ASSERT_EQ(ds_init(44100, nullptr), 8192u);
    module().end().load();
    tkm_start();
    for (int t = 0; t < 3; t++) play_tick();  // play position 1323
    mix_set_exp(12);
    EXPECT_EQ(mix_block, 4096u);
    ds_refill();
    EXPECT_EQ(last_pos, 4096u);
    for (int t = 0; t < 7; t++) play_tick();  // 4410: inside the block at 4096
    ds_refill();
    EXPECT_EQ(last_pos, 0u);
    mix_set_exp(13);  // refused: the sums hold 4096 samples
    EXPECT_EQ(mix_exp, 12u);
}

TEST_F(Sound, TicksCarryAcrossBlocksAndEndExactlyAtOne) {
    // No rows within these blocks (speed 100), so the tick counter counts started ticks.
    module().speed(100).end().load();
    tkm_start();  // one block: tick 1 whole (848), tick 2 begun with 176 samples
    EXPECT_EQ(tick_len, 848);
    EXPECT_EQ(tkm_tick_count, 98);
    EXPECT_EQ(tick_left, 672u);
    ds_fill();  // the 672 left first, then tick 3 with 352 of its samples
    EXPECT_EQ(tkm_tick_count, 97);
    EXPECT_EQ(tick_left, 496u);
    ds_fill();  // 496 + 528 of tick 4
    EXPECT_EQ(tkm_tick_count, 96);
    EXPECT_EQ(tick_left, 320u);

    // A tick as long as the rest of the block leaves nothing over; the next block starts
    // a new tick at its first sample.
    tick_len = 704;  // 320 + 704 = 1024
    ds_fill();
    EXPECT_EQ(tick_left, 0u);
    EXPECT_EQ(tkm_tick_count, 95);
    tick_len = 2500;  // longer than two blocks
    ds_fill();
    EXPECT_EQ(tkm_tick_count, 94);
    EXPECT_EQ(tick_left, 1476u);
    ds_fill();
    EXPECT_EQ(tkm_tick_count, 94);  // the whole block went on with the old tick
    EXPECT_EQ(tick_left, 452u);
}

TEST_F(Sound, TheTwoTickLengthFormulas) {
    // 132 at song start: 44100 / (3168 / 60) = 848; command 1 with 132:
    // 44100 / ((132 x 103) >> 8) = 44100 / 53 = 832.
    module m;  // kept: the player reads its patterns in place
    m.tempo(132).speed(1).order({0}).pattern(0, {ev(0, -1, 0, -1, 1, 132)}).end();
    ASSERT_EQ(m.load(), 1);
    tkm_start();
    EXPECT_EQ(tkm_tempo, 132);
    EXPECT_EQ(tick_len, 832);  // speed 1: the first tick of the block read row 0
    module().tempo(255).end().load();
    tkm_start();
    EXPECT_EQ(tick_len, 44100 / 102);
}

TEST_F(Sound, SoundOffIgnoresEverythingAndTheStageStaysSilent) {
    std::vector<uint8_t> noise(4000, 250);
    sound_off.store(1);
    ASSERT_EQ(std::vector<uint8_t>(mix_stage, mix_stage + 4096), std::vector<uint8_t>(4096, 127));
    sfx_play(noise.data(), 15, 4000);
    EXPECT_EQ(channels[15].data, nullptr);
    for (int i = 0; i < 50; i++) ds_refill();
    tkm_play("TQ_THEME");
    EXPECT_EQ(std::vector<uint8_t>(mix_stage, mix_stage + 4096), std::vector<uint8_t>(4096, 127));
    EXPECT_EQ(last_pos, 0u);
}

TEST_F(Sound, NoDeviceFailsInitAndKeepsSoundOff) {
    hl_set_sound_device(0);
    EXPECT_EQ(ds_init(44100, nullptr), 0u);
    EXPECT_EQ(sound_off.load(), 1);
    ds_refill();  // harmless
    EXPECT_EQ(last_pos, 0u);
}

TEST_F(Sound, SumsSaturateAtTheTableEnds) {
    // Sixteen channels at full level on sample bytes 255 (+127 each) or 0 (-128 each)
    // leave 0..2047: the top saturates at 255, the bottom (wrapped below 0) at 0.
    for (uint8_t level : {uint8_t(255), uint8_t(0)}) {
        static std::vector<uint8_t> sample;
        sample.assign(2048, level);
        module().end().load();
        tkm_start();
        for (int c = 0; c < MIX_CHANNELS; c++) {
            channels[c].data = sample.data();
            channels[c].length = channels[c].avail = 2048;
            channels[c].volume = 64;
            channels[c].step = 256;
        }
        ds_fill();
        for (int i = 0; i < 1024; i++) ASSERT_EQ(mix_stage[i], level == 255 ? 255 : 0) << i;
    }
}

}  // namespace
