// The channel mixers and the effects: the two tables, loops, levels, the music volume,
// effect starts, and positions or lengths that must never read outside a sample.
#include <string>

#include "archive/rhf.h"
#include "support/rhf_writer.h"
#include "support/sound_fixture.h"

namespace {

using namespace soundfx;

// Sums of one mixer run over n samples from a fresh block (1024 each).
std::vector<int> run(channel& ch, uint32_t n, bool fx = false) {
    for (uint32_t i = 0; i < 4096; i++) mix_acc[i] = 1024;
    mix_cursor = 0;
    mix_music_volume = music_volume.load();  // as ds_fill reads it for a block
    if (fx)
        mix_voice_fx(ch, n);
    else
        mix_voice(ch, n);
    std::vector<int> out;
    for (uint32_t i = 0; i < n; i++) out.push_back(int(mix_acc[i]) - 1024);
    return out;
}

channel voice(const std::vector<uint8_t>& s, uint16_t step, uint8_t volume = 64) {
    channel ch{};
    ch.data = s.data();
    ch.length = ch.avail = uint32_t(s.size());
    ch.step = step;
    ch.volume = volume;
    return ch;
}

TEST_F(Sound, TheTwoTables) {
    mix_tables();
    for (int k = 0; k < 256; k++) {
        EXPECT_EQ(vol_table[64 * 256 + k], k - 128);
        EXPECT_EQ(vol_table[k], 0);
    }
    EXPECT_EQ(vol_table[1 * 256 + 127], -1);  // the shift rounds towards minus infinity
    EXPECT_EQ(vol_table[32 * 256 + 255], 63);
    EXPECT_EQ(vol_table[32 * 256 + 0], -64);
    const struct {
        int sum, out;
    } clip[] = {{0, 0}, {511, 0}, {512, 0}, {1024, 127}, {1535, 254}, {1536, 255}, {2047, 255}};
    for (const auto& c : clip) EXPECT_EQ(clip_table[c.sum], c.out) << c.sum;
    // One channel at full level gives 95..159.
    int lo = 255, hi = 0;
    for (int k = 0; k < 256; k++) {
        int v = clip_table[1024 + k - 128];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 95);
    EXPECT_EQ(hi, 159);
}

TEST_F(Sound, StepsLoopsAndTheSampleEnd) {
    mix_tables();
    std::vector<uint8_t> s{128, 129, 130, 131, 132, 133, 134, 135, 136, 137};
    // Half a sample per output sample: each byte twice; the end adds nothing more.
    channel a = voice(s, 128);
    std::vector<int> sums = run(a, 24);
    for (int i = 0; i < 20; i++) EXPECT_EQ(sums[i], i / 2) << i;
    for (int i = 20; i < 24; i++) EXPECT_EQ(sums[i], 0) << i;
    EXPECT_GE(a.pos, 10u);
    // A loop over bytes 4..7 keeps playing it.
    channel b = voice(s, 256);
    b.loop_start = 4;
    b.loop_len = 4;
    sums = run(b, 16);
    const int looped[] = {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7};
    for (int i = 0; i < 16; i++) EXPECT_EQ(sums[i], looped[i]) << i;
    // Loops of length 1 or 2 play once.
    for (uint32_t len : {1u, 2u}) {
        channel c = voice(s, 256);
        c.loop_start = 5;
        c.loop_len = len;
        sums = run(c, 14);
        for (int i = 10; i < 14; i++) EXPECT_EQ(sums[i], 0) << len;
    }
    // Carry of the fraction: step 1.5 takes 0, 1, 3, 4, 6 ...
    channel d = voice(s, 0x180);
    sums = run(d, 5);
    EXPECT_EQ(sums, (std::vector<int>{0, 1, 3, 4, 6}));
}

TEST_F(Sound, MusicVolumeScalesOnlyTheMusicChannels) {
    mix_tables();
    std::vector<uint8_t> s(64, 228);  // +100
    for (const auto& c : {std::pair{64, 100}, {32, 50}, {0, 0}, {200, 100}}) {
        music_volume.store(uint8_t(c.first));
        channel m = voice(s, 256);
        EXPECT_EQ(run(m, 1)[0], c.second) << c.first;
        channel fx = voice(s, 256);
        EXPECT_EQ(run(fx, 1, true)[0], 100) << c.first;  // effects ignore it
    }
    // A damaged volume above 64 plays as 64.
    music_volume.store(64);
    channel loud = voice(s, 256, 200);
    EXPECT_EQ(run(loud, 1)[0], 100);
    EXPECT_EQ(run(loud, 1, true)[0], 100);
}

TEST_F(Sound, EffectsStartAndRestartOnTheirChannel) {
    std::vector<uint8_t> a(3000, 150), b(3000, 100);
    sfx_volume.store(40);
    sfx_play(a.data(), 15, 3000);
    channel& ch = channels[15];
    EXPECT_EQ(ch.data, a.data());
    EXPECT_EQ(ch.step, 128);
    EXPECT_EQ(ch.volume, 40);
    EXPECT_EQ(ch.length, 3000u);
    ch.pos = 1200;
    ch.frac = 77;
    ch.period = 999;
    sfx_play(b.data(), 15, 2000);
    EXPECT_EQ(ch.data, b.data());
    EXPECT_EQ(ch.pos, 0u);
    EXPECT_EQ(ch.length, 2000u);
    EXPECT_EQ(ch.frac, 77);  // left as it was
    EXPECT_EQ(ch.period, 999);
    sfx_play(a.data(), 14, 2205);  // the alarm tick's channel
    EXPECT_EQ(channels[14].data, a.data());
    sfx_play(a.data(), 40, 10);  // no such channel: nothing happens
}

TEST_F(Sound, NothingIsReadOutsideASample) {
    mix_tables();
    // Exactly sized samples: the sanitizer build catches any read past them.
    std::vector<uint8_t> s(300, 200);
    // A sample offset far beyond a loop comes back one loop length per sample.
    channel far = voice(s, 256);
    far.loop_start = 0;
    far.loop_len = 100;
    far.pos = 255 * 256;
    std::vector<int> sums = run(far, 4096);
    EXPECT_EQ(sums[0], 0);
    EXPECT_EQ(sums[4095], 72);  // back inside the loop by then
    // A loop that a damaged header puts past the sample's end.
    channel past = voice(s, 256);
    past.loop_start = 250;
    past.loop_len = 500;
    sums = run(past, 1000);
    EXPECT_EQ(sums[299], 72);
    EXPECT_EQ(sums[300], 0);
    // A length beyond the bytes that exist ("F" over a shorter sample).
    channel longer = voice(s, 256);
    longer.length = 100000;
    sums = run(longer, 400);
    EXPECT_EQ(sums[299], 72);
    EXPECT_EQ(sums[300], 0);
}

TEST_F(Sound, AnEffectStopsAtTheEndOfItsArchiveEntry) {
    std::string path = temp_path("sfx.rhf");
    ASSERT_TRUE(rhf_write_file(path, {{"A.PCM", std::vector<uint8_t>(100, 228)},
                                      {"B.PCM", std::vector<uint8_t>(100, 28)}}));
    ASSERT_NE(rhf_open(path.c_str()), 0u);
    ASSERT_EQ(rhf_load(), 0u);
    rhf_close();
    std::remove(path.c_str());
    mix_tables();
    sfx_play(rhf_find("A.PCM"), 15, 22100);
    EXPECT_EQ(channels[15].avail, 100u);
    std::vector<int> sums = run(channels[15], 400, true);
    EXPECT_EQ(sums[199], 100);  // 100 bytes at half speed
    EXPECT_EQ(sums[200], 0);    // not the next entry's bytes
}

}  // namespace
