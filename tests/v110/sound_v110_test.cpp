// The earlier build's sound: fixed 4096-byte blocks whatever mix_exp holds, 128 pattern
// slots, and an effects mixer that honours loops.
#include "support/sound_fixture.h"

namespace {

using namespace soundfx;

TEST_F(Sound, V110MixesFixedBlocksAndLoopsOnEffectChannels) {
    mix_exp = 0;
    mix_prepare(44100);
    EXPECT_EQ(mix_block, 4096u);
    ASSERT_EQ(ds_init(44100, nullptr), 8192u);
    module().end().load();
    tkm_start();
    plat_msg_wait();  // the device plays 441 samples
    ds_refill();
    EXPECT_EQ(last_pos, 4096u);
    mix_set_exp(10);  // no block-size setting in this build
    EXPECT_EQ(mix_block, 4096u);

    // Pattern numbers up to 127.
    module m;
    m.order({100}).pattern(127, {}).end();
    EXPECT_EQ(m.load(), 1);
    EXPECT_NE(pattern_slot[127], nullptr);
    EXPECT_EQ(order_list[0], 100);

    // A looping note on an effect channel keeps playing.
    mix_tables();
    std::vector<uint8_t> s{228, 228, 228, 228};
    channel ch{};
    ch.data = s.data();
    ch.length = ch.avail = 4;
    ch.loop_len = 4;
    ch.step = 256;
    ch.volume = 64;
    for (uint32_t i = 0; i < 16; i++) mix_acc[i] = 1024;
    mix_cursor = 0;
    mix_voice_fx(ch, 16);
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(mix_acc[i], 1124) << i;
}

}  // namespace
