// The sequencer: tick and row timing, the row reader and the commands with their per-tick
// work, and the pitch arithmetic. Widths, truncations and wrap-arounds shape how the music
// sounds and are kept as they are (8-bit slide amounts, 16-bit periods).
#include <cstring>

#include "sound/sound.h"

uint8_t tkm_tempo = 132;
uint8_t tkm_speed = 6;
uint8_t tkm_tick_count = 6;
// The length of a tick at tempo 132 and 44100 samples per second: 132 * 24 / 60 = 52 ticks a
// second, and 44100 / 52 = 848. tkm_start works it out again for the actual mix_rate.
uint16_t tick_len = 848;
uint8_t tkm_row_count = 0;
uint8_t tkm_order = 0;
uint8_t tkm_amp = 32;
uint8_t tkm_channels = MIX_CHANNELS;
uint32_t freq_factor[TKM_INSTRUMENTS];

const uint16_t note_periods[12] = {27392, 25856, 24384, 23040, 21696, 20480,
                                   19328, 18240, 17216, 16256, 15360, 14496};
const uint8_t vib_table[32] = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212,
                               225, 236, 244, 250, 254, 255, 254, 250, 244, 236, 225,
                               212, 197, 180, 162, 142, 120, 98,  74,  50,  25};

// The pattern cursor and the end of its pattern's bytes (none: no pattern).
static const uint8_t* pat_cur = nullptr;
static const uint8_t* pat_end = nullptr;  // the end of its pattern's bytes
// Set when playing reaches an order entry without a pattern: the song is silent and
// reads nothing more until the next tkm_start.
static bool tkm_halted = false;

void tkm_defaults() {
    tkm_amp = 32;
    tkm_channels = MIX_CHANNELS;
    tkm_tempo = 132;
    tkm_speed = 6;
    tkm_tick_count = 6;
    tick_len = 848;
    tkm_row_count = 0;
    tkm_order = 0;
    pat_cur = pat_end = nullptr;
    tkm_halted = false;
}

// Dividing this factor by a period gives the 8.8 step. Base rate 8000 at 44100: 8000 * 54784 /
// 5512 = 79512, and period 1712 (27392 >> 4) then gives step 46, about 0.18 source samples per
// output sample. The product fits in 32 bits even for base rate 65535.
uint32_t tkm_freq_factor(uint16_t base_rate, uint16_t rate) {
    uint32_t div = uint32_t(rate) >> 3;
    return div ? uint32_t(base_rate) * 54784u / div : 0;
}

// Scales slides to the sample's rate by a fixed-point division by about 30.77: 8000 gives 260. The
// product needs 64 bits.
uint16_t tkm_slide_unit(uint16_t base_rate) {
    return uint16_t(((uint64_t(base_rate) * 1116822375ull) >> 35) & 0xFFF);
}

// The step for a period; a period of 0 (a channel that never had a note) leaves it.
static void step_for(channel& ch, uint16_t period) {
    if (period == 0) return;
    ch.step = uint16_t(ch.freq_factor / period);
}

// Points the pattern cursor at the order entry's pattern, or halts the song when the
// entry names none.
static void pattern_enter(uint8_t entry) {
    // The range test comes first because an unused order entry holds 255, which is no index into
    // pattern_slot.
    if (entry < TKM_SLOTS && pattern_slot[entry]) {
        pat_cur = pattern_slot[entry];
        pat_end = pattern_end[entry];
        return;
    }
    pat_cur = pat_end = nullptr;
    tkm_halted = true;
    // With flags at 0, tkm_tick does nothing on any channel. Only the music channels lose their
    // volume, so an effect already playing on 14 or 15 runs on.
    for (int c = 0; c < MIX_CHANNELS; c++) {
        channels[c].flags = 0;
        if (c < MIX_MUSIC_CHANNELS) channels[c].volume = 0;
    }
}

void tkm_start() {
    ds_lock();
    tkm_tick_count = tkm_speed;
    uint32_t per_sec = (uint32_t(tkm_tempo) * 24) / 60;
    // A tempo below 3 gives 0 ticks a second; the old tick_len then stays and nothing is divided
    // by 0.
    if (per_sec) tick_len = uint16_t(mix_rate / per_sec);
    tkm_row_count = 0;
    // This clears the effect channels too, so a running effect stops here.
    std::memset(channels, 0, sizeof(channel) * MIX_CHANNELS);
    for (int i = 0; i < TKM_INSTRUMENTS; i++)
        if (instruments[i].length != 0)
            freq_factor[i] = tkm_freq_factor(instruments[i].base_rate, mix_rate);
    mix_tables();
    tkm_order = 0;
    tkm_halted = false;
    pattern_enter(order_list[0]);
    // Comes last, since ds_fill may already run ticks and rows from the state set above. It relies
    // on the lock held here and does not take it itself.
    ds_fill();
    ds_unlock();
}

void tkm_next_row() {
    tkm_tick_count = tkm_speed;
    if (tkm_halted) return;
    if (tkm_row_count > 63) {
        tkm_order++;
        tkm_row_count = 0;
        // Going back to entry 0 makes the song repeat. The range test guards the read, as a jump
        // to the last entry steps one past the list.
        if (tkm_order >= TKM_SLOTS || order_list[tkm_order] >= 254) tkm_order = 0;
        pattern_enter(order_list[tkm_order]);
        if (tkm_halted) return;
    }
    tkm_row();
    tkm_row_count++;
}

// The next byte of the pattern; a pattern cut short reads as empty rows.
static uint8_t pat_byte() {
    if (pat_cur >= pat_end) return 0;
    return *pat_cur++;
}

static void row_command(channel& ch, uint8_t cmd, uint8_t x) {
    const uint8_t hi = x >> 4, lo = x & 0x0F;
    switch (cmd) {
        case 1:
            if (x == 0) break;
            if (x < 48) {
                tkm_speed = x;
                // tkm_next_row has already loaded the old speed into the counter, so without this
                // the new speed would start one row late.
                tkm_tick_count = x;
            } else {
                tkm_tempo = x;
                // x is at least 48 here, so the divisor is at least 19. The scale differs slightly
                // from tkm_start's: tempo 132 gives 53 ticks a second and 832 samples, not 848.
                tick_len = uint16_t(mix_rate / ((uint32_t(x) * 103) >> 8));
            }
            break;
        case 2:
            // A jump beyond the order list is ignored.
            if (x >= TKM_SLOTS) break;
            tkm_row_count = 64;
            // tkm_next_row adds one before it looks up the entry, so x = 4 goes on at entry 5. The
            // rest of this row is still read.
            tkm_order = x;
            break;
        case 3:
            tkm_row_count = 64;
            break;
        case 4:
            // The flag is set even for x = 0, which repeats the channel's last slide. 0xF3 takes 3
            // off now and on each later tick, 0x3F adds 3 in the same way, and 0x25 changes
            // nothing now but takes 3 off per tick.
            ch.flags |= 0x01;
            if (x > 0xF0) {
                ch.vol_slide = int16_t(-lo);
                ch.volume = uint8_t(ch.volume > lo ? ch.volume - lo : 0);
            } else if (lo == 0x0F && hi != 0) {
                ch.vol_slide = hi;
                ch.volume = uint8_t(ch.volume + hi > 63 ? 63 : ch.volume + hi);
            } else if (x != 0) {
                ch.vol_slide = int16_t(hi - lo);
            }
            break;
        case 5:
        case 6: {
            ch.flags |= cmd == 5 ? 0x02 : 0x04;
            // Only 8 bits are kept and then read as signed: unit 260 with x = 16 gives 65, but x =
            // 40 gives 162, held as -94. A result of 0 keeps the previous amount.
            uint8_t a = uint8_t((uint32_t(ch.slide_unit) * x) >> 6);
            if (a != 0) (cmd == 5 ? ch.slide_down : ch.slide_up) = int8_t(a);
            break;
        }
        case 7:
        case 12:
            // Without a period at the row start there is nothing to glide from.
            if (ch.row_period == 0) break;
            ch.flags |= 0x20;
            // The row's note and instrument have already moved position and period. Putting back
            // the values from the row start lets the old sample sound on while tkm_tick glides to
            // target_period.
            ch.pos = ch.row_pos;
            ch.period = ch.row_period;
            step_for(ch, ch.period);
            if (x != 0) ch.porta_speed = uint16_t((uint32_t(ch.slide_unit) * x) >> 6);
            break;
        case 8:
            ch.flags |= 0x08;
            if (hi) ch.vib_speed = hi;
            if (lo) ch.vib_depth = lo;
            ch.vib_pos = 0;
            break;
        case 15:
            ch.pos = uint32_t(x) * 256;
            break;
        default:
            break;
    }
}

void tkm_row() {
    for (int c = 0; c < MIX_CHANNELS; c++) {
        channel& ch = channels[c];
        ch.flags = 0;
        ch.row_period = ch.period;
        ch.row_pos = ch.pos;
    }
    for (;;) {
        // The low 5 bits are the channel; 0x20 announces note and instrument, 0x40 a volume, 0x80
        // a command and its parameter. 0xA3 is channel 3 with four bytes to follow.
        uint8_t c = pat_byte();
        if (c == 0) return;
        uint8_t note = 0, inst = 0, vol = 0, cmd = 0, info = 0;
        bool has_vol = false, has_cmd = false;
        if (c & 0x20) {
            note = pat_byte();
            inst = pat_byte();
        }
        if (c & 0x40) {
            vol = pat_byte();
            has_vol = true;
        }
        if (c & 0x80) {
            cmd = pat_byte();
            info = pat_byte();
            has_cmd = true;
        }
        // The channel table has 16 records: events for 16..31 are read and dropped.
        if ((c & 0x1F) >= MIX_CHANNELS) continue;
        channel& ch = channels[c & 0x1F];
        // Instruments count from 1. Only an instrument restarts the sample; a note alone changes
        // the pitch. This precedes the note because step_for needs the new freq_factor.
        if (inst != 0 && inst <= TKM_INSTRUMENTS) {
            const instrument& ins = instruments[inst - 1];
            ch.volume = ins.volume;
            ch.length = ins.length;
            ch.loop_start = ins.loop_start;
            ch.loop_len = ins.loop_end - ins.loop_start;
            ch.data = ins.data;
            ch.avail = ins.avail;
            ch.pos = 0;
            ch.freq_factor = freq_factor[inst - 1];
            ch.slide_unit = tkm_slide_unit(ins.base_rate);
        }
        if (note == 254) {
            ch.volume = 0;
        } else if (note != 0 && note < 0x90 && (note & 0x0F) < 12) {
            // High nibble octave, low nibble semitone: 0x49 gives 16256 >> 4 = 1016.
            uint16_t p = uint16_t(note_periods[note & 0x0F] >> (note >> 4));
            if (ch.period == 0) ch.row_period = p;
            ch.target_period = p;
            ch.period = p;
            step_for(ch, p);
        }
        if (has_vol) ch.volume = vol;
        if (has_cmd && cmd <= 15) {
            row_command(ch, cmd, info);
            // The unread rest of the row does not matter: the next row starts in a newly entered
            // pattern.
            if (cmd == 3) return;
        }
    }
}

// Runs on the ticks between rows. Vibrato comes last because its step must replace the one set by
// the slides; it leaves ch.period itself unchanged.
void tkm_tick(channel& ch) {
    if (ch.flags & 0x01) {
        int v = ch.volume + int8_t(uint8_t(ch.vol_slide));
        ch.volume = uint8_t(v < 0 ? 0 : v > 63 ? 63 : v);
    }
    if (ch.flags & 0x02) {
        uint16_t p = uint16_t(ch.period + ch.slide_down);
        ch.period = p > PERIOD_MAX ? PERIOD_MAX : p;
        step_for(ch, ch.period);
    }
    if (ch.flags & 0x04) {
        uint16_t p = uint16_t(ch.period - ch.slide_up);
        ch.period = p < PERIOD_MIN ? PERIOD_MIN : p;
        step_for(ch, ch.period);
    }
    if (ch.flags & 0x20) {
        uint32_t p = ch.period, t = ch.target_period;
        // Stops exactly at the target: from 1000 to 1016 at speed 10 the period goes 1010, then
        // 1016.
        if (p < t)
            p = p + ch.porta_speed > t ? t : p + ch.porta_speed;
        else if (p > t)
            p = p < t + ch.porta_speed ? t : p - ch.porta_speed;
        ch.period = uint16_t(p);
        step_for(ch, ch.period);
    }
    if (ch.flags & 0x08) {
        ch.vib_pos = uint8_t(ch.vib_pos + ch.vib_speed);
        // Position 16, depth 4 and unit 260 give (255 * 4 >> 7) * 4 = 28. A unit below 64 gives no
        // vibrato.
        uint16_t d =
            uint16_t(((vib_table[ch.vib_pos & 31] * ch.vib_depth) >> 7) * (ch.slide_unit >> 6));
        if (ch.vib_pos > 31) {
            // The negation wraps in 16 bits and the addition below wraps back: 1000 with 28
            // negated gives 972.
            d = uint16_t(-d);
            ch.vib_pos = uint8_t(ch.vib_pos - 31);
        }
        uint16_t v = uint16_t(ch.period + d);
        ch.vib_period = v < PERIOD_MIN ? PERIOD_MIN : v > PERIOD_MAX ? PERIOD_MAX : v;
        step_for(ch, ch.vib_period);
    }
}
