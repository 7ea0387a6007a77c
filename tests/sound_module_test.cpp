// The module loader: what each chunk records, what survives from module to module, and
// damaged modules that must fail without reading outside their bytes.
#include <cstring>
#include <string>

#include "archive/rhf.h"
#include "support/rhf_writer.h"
#include "support/sound_fixture.h"

namespace {

using namespace soundfx;

bool order_empty() {
    for (uint8_t e : order_list)
        if (e != 255) return false;
    return true;
}
bool no_patterns() {
    for (const uint8_t* p : pattern_slot)
        if (p) return false;
    return true;
}

TEST_F(Sound, ChunksRecordPatternsOrderInstrumentsTempoAndSpeed) {
    std::vector<uint8_t> samp{1, 2, 3, 4, 5};
    module m;
    m.tempo(150).speed(3).word(0, 7).inst(5, samp, 1, 4, 11025, 40).order({2, 0, 254});
    m.pattern(2, {ev(0, note(4, 0), 6)}).end();
    ASSERT_EQ(m.load(), 1);
    EXPECT_EQ(tkm_tempo, 150);
    EXPECT_EQ(tkm_speed, 3);
    const instrument& ins = instruments[5];
    EXPECT_EQ(ins.length, 5u);
    EXPECT_EQ(ins.loop_start, 1u);
    EXPECT_EQ(ins.loop_end, 4u);
    EXPECT_EQ(ins.base_rate, 11025);
    EXPECT_EQ(ins.volume, 40);
    ASSERT_NE(ins.data, nullptr);
    EXPECT_EQ(std::memcmp(ins.data, samp.data(), 5), 0);
    EXPECT_EQ(order_list[0], 2);
    EXPECT_EQ(order_list[2], 254);
    EXPECT_EQ(order_list[3], 255);  // entries the chunk leaves hold 255
    ASSERT_NE(pattern_slot[2], nullptr);
    EXPECT_EQ(pattern_slot[2][0], 0x20);  // the event's control byte
    EXPECT_EQ(pattern_slot[0], nullptr);

    // The next module: only the signature and the end word. Tempo, speed and the
    // instruments stay; the patterns and the order list are emptied.
    module bare;
    ASSERT_EQ(bare.end().load(), 1);
    EXPECT_TRUE(order_empty());
    EXPECT_TRUE(no_patterns());
    EXPECT_EQ(tkm_tempo, 150);
    EXPECT_EQ(tkm_speed, 3);
    EXPECT_EQ(instruments[5].data, ins.data);

    // "F" re-parameterises the earlier sample.
    module f;
    f.word('F', 5).header(3, 0, 3, 22050, 64).end();
    ASSERT_EQ(f.load(), 1);
    EXPECT_EQ(instruments[5].length, 3u);
    EXPECT_EQ(instruments[5].base_rate, 22050);
    EXPECT_EQ(instruments[5].data, ins.data);
}

TEST_F(Sound, DamagedModulesFailInsideTheirBytes) {
    std::vector<uint8_t> samp(16, 128);
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"bad signature", {'T', 'K', 'X', 0, 0, 0}},
        {"signature cut short", {'T', 'K'}},
        {"no end word", module().tempo(100).b},
        {"half an end word", module().bytes({0}).b},
        {"unknown tag", module().word('Q', 0).end().b},
        {"tag above 0x7F", module().word(0xC2, 1).end().b},
        {"order longer than the list",
         module().word('O', TKM_SLOTS + 1).bytes(std::vector<uint8_t>(TKM_SLOTS + 1, 0)).end().b},
        {"order cut short", module().word('O', 10).bytes({0, 1}).b},
        {"pattern beyond the slots", module().word('P', TKM_SLOTS).u16(1).bytes({0}).end().b},
        {"pattern longer than the module", module().word('P', 1).u16(500).bytes({0, 0}).b},
        {"pattern without its length", module().word('P', 1).bytes({5}).b},
        {"instrument slot 64", module().inst(64, samp).end().b},
        {"F slot 64", module().word('F', 64).header(1, 0, 0, 8000, 64).end().b},
        {"sample beyond the end",
         module().word('I', 1).header(1000, 0, 0, 8000, 64).bytes({1, 2}).b},
        {"header cut short", module().word('I', 1).bytes({1, 2, 3}).b},
    };
    for (const auto& c : cases) {
        music_volume.store(40);
        // A copy of exactly the module's bytes: any read past them is outside the buffer.
        std::vector<uint8_t> exact(c.bytes);
        EXPECT_EQ(tkm_load(exact.data(), uint32_t(exact.size())), 0) << c.what;
        EXPECT_EQ(music_volume.load(), 40) << c.what;
    }
    EXPECT_EQ(tkm_load(nullptr, 0), 0);
    EXPECT_TRUE(no_patterns());
    EXPECT_TRUE(order_empty());
    // Chunks before the bad one keep their effect.
    module m;
    m.inst(3, samp).order({1}).word('Z', 0).end();
    EXPECT_EQ(m.load(), 0);
    EXPECT_EQ(instruments[3].length, 16u);
    EXPECT_EQ(order_list[0], 1);
}

TEST_F(Sound, TempoBelowThreeIsIgnored) {
    module().tempo(2).end().load();
    EXPECT_EQ(tkm_tempo, 132);
    tkm_start();
    EXPECT_EQ(tick_len, 848);
}

TEST_F(Sound, PlayByNameLoadsTheEntryOrStopsTheMusic) {
    std::vector<uint8_t> samp(64, 200);
    module song;
    song.inst(0, samp, 0, 64).order({0}).pattern(0, {ev(0, note(4, 0), 1)}).end();
    std::string path = temp_path("play.rhf");
    ASSERT_TRUE(rhf_write_file(path, {{"TQ_SONG.TKM", song.b}}));
    ASSERT_NE(rhf_open(path.c_str()), 0u);
    ASSERT_EQ(rhf_load(), 0u);
    rhf_close();
    std::remove(path.c_str());

    tkm_play("TQ_SONG");
    EXPECT_NE(pattern_slot[0], nullptr);
    EXPECT_EQ(channels[0].data, nullptr);  // the first row comes on the speed-th tick
    next_row();
    EXPECT_NE(channels[0].data, nullptr);

    tkm_play("TQ_NONE");
    EXPECT_TRUE(no_patterns());
    EXPECT_EQ(channels[0].data, nullptr);  // the song start cleared the channels
    for (int i = 0; i < 20; i++) ds_fill();
    EXPECT_EQ(std::vector<uint8_t>(mix_stage, mix_stage + 1024), std::vector<uint8_t>(1024, 127));

    // While sound is off nothing changes.
    tkm_play("TQ_SONG");
    sound_off.store(1);
    tkm_play("TQ_NONE");
    EXPECT_NE(pattern_slot[0], nullptr);
}

}  // namespace
