// The sequencer: pitch arithmetic, the row reader, the commands and their per-tick work,
// order jumps, and damaged patterns that must be played safely.
#include "support/sound_fixture.h"

namespace {

using namespace soundfx;

const uint8_t C4 = note(4, 0), D4 = note(4, 2), E4 = note(4, 4), G4 = note(4, 7);

// A plain non-looping instrument in slot 0 (base rate 8000, default volume 50).
module with_inst(uint8_t speed = 6) {
    module m;
    m.speed(speed).inst(0, std::vector<uint8_t>(2000, 200), 0, 0, 8000, 50);
    return m;
}

// Loads and starts the module, then reads its first row.
void start(module& m) {
    ASSERT_EQ(m.end().load(), 1);
    tkm_start();
    next_row();
}

TEST(SoundPitch, TheNumbersOfTheArithmetic) {
    EXPECT_EQ(tkm_freq_factor(8000, 44100), 79512u);
    EXPECT_EQ(79512u / (note_periods[0] >> 4), 46u);  // C of octave 4
    EXPECT_EQ(note_periods[0] >> 4, 1712);
    EXPECT_EQ(tkm_slide_unit(8000), 260);
    for (uint32_t r = 0; r < 65536; r++)
        ASSERT_EQ(tkm_slide_unit(uint16_t(r)), (r * 256 / 7876) & 0xFFF) << r;
}

TEST_F(Sound, SlideAmountsAreEightBitsWide) {
    const struct {
        uint8_t x;
        int8_t amount;
    } cases[] = {{1, 4}, {4, 16}, {32, -126}};
    for (const auto& c : cases) {
        module m = with_inst();
        m.order({0}).pattern(0, {cat({ev(0, C4, 1, -1, 6, c.x), ev(1, C4, 1, -1, 5, c.x)})});
        start(m);
        EXPECT_EQ(channels[0].slide_up, c.amount) << int(c.x);
        EXPECT_EQ(channels[1].slide_down, c.amount) << int(c.x);
        tick();
        EXPECT_EQ(channels[0].period, 1712 - c.amount) << int(c.x);
        EXPECT_EQ(channels[1].period, 1712 + c.amount) << int(c.x);
        EXPECT_EQ(channels[0].step, 79512 / (1712 - c.amount));
    }
}

TEST_F(Sound, SpeedOneReadsARowOnEveryTick) {
    module m = with_inst(1);
    m.order({0}).pattern(0, {ev(0, C4, 1, 60, 4, 0x50), {}, ev(1, D4, 1)}).end();
    ASSERT_EQ(m.load(), 1);
    tkm_start();  // the block held two ticks, and each read a row
    EXPECT_EQ(tkm_row_count, 2);
    EXPECT_EQ(channels[0].volume, 60);  // the slide never acted
    EXPECT_EQ(channels[1].data, nullptr);
    EXPECT_TRUE(tick());
    EXPECT_NE(channels[1].data, nullptr);
    EXPECT_EQ(channels[0].volume, 60);
}

TEST_F(Sound, NotesAndInstrumentBytes) {
    module m = with_inst();
    m.order({0}).pattern(0, {ev(0, C4, 1), ev(0, D4), ev(0, 0, 1), ev(0, E4)});
    start(m);
    EXPECT_EQ(channels[0].step, 46);
    EXPECT_EQ(channels[0].volume, 50);
    channels[0].pos = 500;  // played on
    channels[0].volume = 20;
    next_row();  // a note alone: new pitch, same sample position
    EXPECT_EQ(channels[0].pos, 500u);
    EXPECT_EQ(channels[0].period, 24384 >> 4);
    EXPECT_EQ(channels[0].step, 79512 / (24384 >> 4));
    EXPECT_EQ(channels[0].volume, 20);
    channels[0].pos = 2500;  // the sample has finished
    next_row();              // an instrument alone restarts it and keeps the step
    EXPECT_EQ(channels[0].pos, 0u);
    EXPECT_EQ(channels[0].volume, 50);
    EXPECT_EQ(channels[0].step, 79512 / (24384 >> 4));
    channels[0].pos = 2500;
    next_row();  // a note on a finished sample does not restart it
    EXPECT_EQ(channels[0].pos, 2500u);
}

TEST_F(Sound, PortamentoWithNoteAndInstrumentGlidesFromTheRowStart) {
    module m = with_inst();
    m.order({0}).pattern(0, {ev(0, C4, 1, 30), ev(0, G4, 1, -1, 7, 8)});
    start(m);
    channels[0].pos = 300;
    next_row();
    const channel& ch = channels[0];
    EXPECT_EQ(ch.volume, 50);  // the instrument's default
    EXPECT_EQ(ch.pos, 300u);   // where it was at the row start
    EXPECT_EQ(ch.period, 1712);
    EXPECT_EQ(ch.target_period, 18240 >> 4);
    EXPECT_EQ(ch.porta_speed, (260 * 8) >> 6);
    uint16_t expect = 1712;
    for (int t = 0; t < 5; t++) {
        tick();
        expect = uint16_t(expect - 32);  // towards 1140
        EXPECT_EQ(ch.period, expect) << t;
        EXPECT_EQ(ch.step, 79512 / expect) << t;
    }
    // A glide stops at its target.
    module fast = with_inst(20);
    fast.order({0}).pattern(0, {ev(0, C4, 1), ev(0, D4, 0, -1, 7, 255)});
    start(fast);
    next_row();
    tick();
    EXPECT_EQ(channels[0].period, 24384 >> 4);
    tick();
    EXPECT_EQ(channels[0].period, 24384 >> 4);
}

TEST_F(Sound, VolumeSlides) {
    const struct {
        uint8_t start, x;
        uint8_t at_row;                 // volume right after the row is read
        std::vector<uint8_t> per_tick;  // after each following tick
    } cases[] = {
        {60, 0x50, 60, {63, 63, 63}},  // up by 5 stops at 63
        {10, 0x04, 10, {6, 2, 0}},     // down by 4 stops at 0
        {30, 0xF3, 27, {24, 21, 18}},  // fine down: at once, then again every tick
        {30, 0x2F, 32, {34, 36, 38}},  // fine up
        {62, 0x1F, 63, {63, 63, 63}},
    };
    for (const auto& c : cases) {
        module m = with_inst(4);
        m.order({0}).pattern(0, {ev(0, C4, 1, c.start, 4, c.x)});
        start(m);
        EXPECT_EQ(channels[0].volume, c.at_row) << int(c.x);
        for (uint8_t v : c.per_tick) {
            tick();
            EXPECT_EQ(channels[0].volume, v) << int(c.x);
        }
    }
}

TEST_F(Sound, ASpeedCommandSetsTheLengthOfItsOwnRow) {
    module m = with_inst(6);
    m.order({0}).pattern(0, {ev(0, C4, 1, -1, 1, 2), ev(0, D4), ev(0, E4)});
    start(m);
    EXPECT_EQ(tkm_speed, 2);
    EXPECT_FALSE(tick());
    EXPECT_TRUE(tick());  // the row with the command lasted 2 ticks, not 6
    EXPECT_EQ(channels[0].period, 24384 >> 4);
    EXPECT_FALSE(tick());
    EXPECT_TRUE(tick());
}

TEST_F(Sound, SeveralCommandsOnOneChannelActInTheirTickOrder) {
    // Per tick: the slides first, then the glide, then vibrato, whose step is the one heard.
    // Slide up by (260 x 16) >> 6 = 65 with vibrato speed 8 depth 4 (+20): 1712 - 65 + 20.
    module m = with_inst(3);
    m.order({0}).pattern(
        0, {cat({ev(0, C4, 1), ev(0, -1, 0, -1, 6, 16), ev(0, -1, 0, -1, 8, 0x84)}),
            cat({ev(0, -1, 0, -1, 5, 16), ev(0, G4, 0, -1, 12, 255), ev(0, -1, 0, -1, 8, 0)})});
    start(m);
    tick();
    EXPECT_EQ(channels[0].period, 1647);
    EXPECT_EQ(channels[0].vib_period, 1667);
    EXPECT_EQ(channels[0].step, 79512 / 1667);
    // Slide down by 65, then a glide of (260 x 255) >> 6 = 1035 that ends at its target,
    // then the vibrato from its phase 0 again.
    tick();
    EXPECT_TRUE(tick());
    EXPECT_EQ(channels[0].period, 1582);  // command 12 starts from the row's period
    tick();
    EXPECT_EQ(channels[0].period, 18240 >> 4);
    EXPECT_EQ(channels[0].vib_period, (18240 >> 4) + 20);
    EXPECT_EQ(channels[0].step, 79512 / ((18240 >> 4) + 20));
}

TEST_F(Sound, VibratoPhaseRisesAndTurnsOncePast31) {
    const struct {
        uint8_t x;
        std::vector<uint16_t> periods;
        std::vector<uint8_t> phases;
    } cases[] = {
        // speed 8, depth 4: d = ((vib_table[i] x 4) >> 7) x (260 >> 6)
        {0x84, {1732, 1740, 1732, 1712, 1736}, {8, 16, 24, 1, 9}},
        // speed 12: the third tick passes 31 (36: i = 4, d = 12 negated, phase 5)
        {0xC4, {1740, 1732, 1700, 1740, 1720}, {12, 24, 5, 17, 29}},
    };
    for (const auto& c : cases) {
        module m = with_inst();
        m.order({0}).pattern(0, {ev(0, C4, 1, -1, 8, c.x), {}});
        start(m);
        for (size_t t = 0; t < c.periods.size(); t++) {
            tick();
            EXPECT_EQ(channels[0].vib_period, c.periods[t]) << int(c.x) << " " << t;
            EXPECT_EQ(channels[0].vib_pos, c.phases[t]) << int(c.x) << " " << t;
            EXPECT_EQ(channels[0].step, 79512 / c.periods[t]);
            EXPECT_EQ(channels[0].period, 1712);
        }
        next_row();  // a plain row keeps the vibrato's last step
        EXPECT_EQ(channels[0].step, 79512 / c.periods.back());
    }
}

TEST_F(Sound, OrderJumpsAndBreaks) {
    // Entry 0 jumps or breaks; each pattern's first row tells which one plays next.
    const struct {
        const char* what;
        std::vector<uint8_t> row;
        uint8_t next_note;
    } cases[] = {
        {"jump to 0 continues with entry 1", ev(0, -1, 0, -1, 2, 0), D4},
        {"jump to 1 continues with entry 2", ev(0, -1, 0, -1, 2, 1), E4},
        {"break continues with entry 1", ev(0, -1, 0, -1, 3, 0), D4},
        {"a jump past the list is ignored", ev(0, -1, 0, -1, 2, 200), G4},
    };
    for (const auto& c : cases) {
        module m = with_inst();
        m.order({0, 1, 2, 255});
        m.pattern(0, {cat({c.row, ev(1, C4, 1)}), ev(0, G4, 1)});
        m.pattern(1, {ev(0, D4, 1)});
        m.pattern(2, {ev(0, E4, 1)});
        start(m);
        EXPECT_EQ(channels[1].data != nullptr, c.row[1] != 3) << c.what;  // a break ends the row
        next_row();
        EXPECT_EQ(channels[0].target_period, note_periods[c.next_note & 15] >> 4) << c.what;
    }
}

TEST_F(Sound, TheOrderListLoopsAtItsEnd) {
    module m = with_inst(1);
    m.order({1, 0}).pattern(0, {ev(0, D4, 1)}).pattern(1, {ev(0, C4, 1)});
    start(m);
    for (int r = 0; r < 64; r++) next_row();  // pattern 0
    for (int r = 0; r < 64; r++) next_row();  // the list has ended: back to entry 0
    EXPECT_EQ(channels[0].target_period, 1712);
    EXPECT_EQ(tkm_order, 0);
}

TEST_F(Sound, SampleOffsetBeyondTheEndSilences) {
    module m = with_inst();
    m.order({0}).pattern(0, {ev(0, C4, 1, 64, 15, 10)});
    start(m);
    EXPECT_EQ(channels[0].pos, 2560u);
    for (int i = 0; i < 8; i++) ds_fill();
    EXPECT_EQ(std::vector<uint8_t>(mix_stage, mix_stage + 1024), std::vector<uint8_t>(1024, 127));
}

TEST_F(Sound, DamagedEventsArePlayedSafely) {
    module m = with_inst();
    m.order({0, 7});                                                // entry 1 names an empty slot
    m.pattern(0, {cat({ev(20, C4, 1, 30, 4, 0x11), ev(1, C4, 1)}),  // channel 20: dropped
                  ev(2, C4, 65),                                    // instrument 65
                  ev(3, note(4, 13), 1),                            // semitone 13
                  ev(4, -1, 0, -1, 7, 8),                           // glide with no period
                  ev(5, note(9, 0), 1, -1, 16, 3)});                // octave 9, command 16
    start(m);
    EXPECT_NE(channels[1].data, nullptr);
    next_row();
    EXPECT_EQ(channels[2].data, nullptr);
    EXPECT_EQ(channels[2].period, 1712);
    next_row();
    EXPECT_NE(channels[3].data, nullptr);
    EXPECT_EQ(channels[3].period, 0);
    next_row();
    EXPECT_EQ(channels[4].flags, 0);
    EXPECT_EQ(channels[4].step, 0);
    for (int t = 0; t < 5; t++) tick();  // no division by a zero period
    next_row();
    EXPECT_EQ(channels[5].period, 0);
    EXPECT_NE(channels[5].data, nullptr);

    // The empty slot in the order list: silence, and no more rows, until the next song.
    for (int r = 5; r < 64; r++) next_row();
    channels[1].volume = 64;
    next_row();
    EXPECT_EQ(channels[1].volume, 0);
    EXPECT_EQ(channels[1].flags, 0);
    for (int i = 0; i < 10; i++) ds_fill();
    EXPECT_EQ(std::vector<uint8_t>(mix_stage, mix_stage + 1024), std::vector<uint8_t>(1024, 127));
    tkm_start();
    next_row();
    EXPECT_EQ(channels[1].volume, 50);
}

TEST_F(Sound, APatternCutShortReadsAsEmptyRows) {
    module m = with_inst(1);
    m.order({0}).word('P', 0).u16(4).bytes({0x21, C4, 1, 0});  // one row of 64
    start(m);
    EXPECT_NE(channels[1].data, nullptr);
    for (int r = 0; r < 200; r++) next_row();
    EXPECT_EQ(channels[1].target_period, 1712);
}

}  // namespace
