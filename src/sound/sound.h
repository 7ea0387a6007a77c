// The sound engine: the looping device buffer kept filled one block ahead, the module
// loader and sequencer, the 16 channel mixers and the sound effects. Everything the
// rest of the program uses of it is declared here.
#pragma once

#include <atomic>
#include <cstdint>

// The volumes (music_volume, sfx_volume, master_volume), mix_exp and sound_off (0 while
// sound runs: no refill, no effects and no music starts otherwise) live with the settings,
// which the command line and "tq.cfg" set before the engine starts.
#include "shell/settings.h"

// ---- Stream and refill -------------------------------------------------------------

// Block size, 1 << mix_exp: 1024, 2048 or 4096 samples (one byte each).
extern uint32_t mix_block;
// Size of the device buffer in bytes (0 until ds_init succeeds).
extern uint32_t dev_bytes;
// Offset in the device buffer where ds_fill copies the next block.
extern uint32_t write_pos;
// Offset of the block that ds_refill wrote last.
extern uint32_t last_pos;
// Samples of the current player tick still to be mixed.
extern uint32_t tick_left;
// One 16-bit sum per sample of the block being mixed (the first mix_block are used).
extern uint16_t* mix_acc;
// The last mixed block as output samples, 4096 bytes; 127 (silence) until the first
// block. The timer thread rewrites it: readers on the main thread copy it under ds_lock.
extern uint8_t* mix_stage;
// The sample rate given to mix_prepare.
extern uint16_t mix_rate;

// The one sound lock. The refill holds it for a whole block; every main-thread change of
// the module, the channels, the player's counters or mix_exp with mix_block holds it too.
// Not recursive: ds_fill and the procedures below that take it must not be called with it
// held (tkm_load, tkm_start, sfx_play, tkm_play, mix_set_exp).
void ds_lock();
void ds_unlock();

// Allocates every buffer of the sound engine and sets the player defaults; mix_exp 0
// becomes 10. Run once at start-up whether or not sound will run.
void mix_prepare(uint16_t rate);
// Opens the sound device; dev_bytes, or 0 on failure (sound_off stays raised then).
uint32_t ds_init(uint16_t rate, void* window);
// Stops and releases the device; sets sound_off to 1.
void ds_done();
// The timer hook: when the play position has entered a new block, mixes the next one.
void ds_refill();
// Mixes one block into mix_stage and copies it to write_pos (caller holds ds_lock).
void ds_fill();
// Sets mix_exp (10..12) and mix_block together under the lock; used from the next refill.
void mix_set_exp(uint32_t exp);
// Wave-out volume of device 0 from master_volume: master_volume x 4096 on both halves.
void ds_set_master_volume();

// ---- Module loader -----------------------------------------------------------------

#ifdef TQ_V110
constexpr int TKM_SLOTS = 128;  // pattern slots and order entries
#else
constexpr int TKM_SLOTS = 64;
#endif
constexpr int TKM_INSTRUMENTS = 64;

// One instrument slot: the 36-byte header's fields and where its sample lives.
struct instrument {
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_end;
    const uint8_t* data;  // first sample byte inside an archive entry, or none
    uint16_t base_rate;   // samples per second of note C of octave 4
    uint8_t volume;       // default volume 0..64
    uint32_t avail;       // sample bytes that really exist at data (the mixers read no more)
};

// First byte of each pattern's packed rows, or none; and the end of its data, so that
// a damaged pattern is never read past.
extern const uint8_t* pattern_slot[TKM_SLOTS];
extern const uint8_t* pattern_end[TKM_SLOTS];  // one past the last byte of each pattern
// Pattern numbers in playing order; 254 and 255 mark the end.
extern uint8_t order_list[TKM_SLOTS];
// Kept across modules: a later module may only re-parameterise the library's samples.
extern instrument* instruments;

// Loads the module at data (size bytes, the archive entry) under the lock; 1 on
// success, 0 on failure. data may be null (fails, leaving no pattern loaded).
uint16_t tkm_load(const uint8_t* data, uint32_t size);
// Loads and starts the song of archive entry NAME + ".TKM" (nothing while sound is off).
void tkm_play(const char* name);

// ---- Sequencer ------------------------------------------------------------------------

// Player state.
extern uint8_t tkm_tempo;
extern uint8_t tkm_speed;       // ticks per row
extern uint8_t tkm_tick_count;  // counts down the ticks of the current row
extern uint16_t tick_len;       // samples per tick
extern uint8_t tkm_row_count;   // next row of the current pattern; 64 or more: finished
extern uint8_t tkm_order;       // current entry of order_list
extern uint8_t tkm_amp;         // amplification of the clip table (32)
extern uint8_t tkm_channels;    // channel count (16)
// Each instrument's step per output sample at the mixing rate.
extern uint32_t freq_factor[TKM_INSTRUMENTS];

// Period of each semitone in octave 0; a note's period is this >> octave.
extern const uint16_t note_periods[12];
// Half a sine wave, 0..255: the vibrato's depth at each position.
extern const uint8_t vib_table[32];
constexpr uint16_t PERIOD_MIN = 344;
constexpr uint16_t PERIOD_MAX = 27392;

// Resets the player and channels for the loaded module and re-mixes the upcoming block
// (takes the lock).
void tkm_start();
void tkm_next_row();
void tkm_row();
struct channel;
void tkm_tick(channel& ch);
// Pitch arithmetic of the sequencer.
uint32_t tkm_freq_factor(uint16_t base_rate, uint16_t rate);
uint16_t tkm_slide_unit(uint16_t base_rate);

// ---- Mixers and effects ------------------------------------------------------------

constexpr int MIX_CHANNELS = 16;
constexpr int MIX_MUSIC_CHANNELS = 14;  // 14 and 15 are the effect channels

struct channel {
    uint32_t pos;  // whole-sample position in the sample data
    uint32_t row_pos;
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_len;  // below 3: no loop
    uint32_t freq_factor;
    const uint8_t* data;
    uint16_t step;  // 8.8 fixed point samples per output sample
    uint16_t period;
    uint16_t row_period;
    uint16_t vib_period;
    uint16_t slide_unit;
    uint16_t target_period;
    uint16_t porta_speed;
    int16_t vol_slide;
    uint8_t frac;
    uint8_t volume;
    uint8_t flags;
    int8_t slide_up;
    int8_t slide_down;
    uint8_t vib_pos, vib_speed, vib_depth;
    uint32_t avail;  // sample bytes that really exist at data: reads stay below this
};

extern channel* channels;  // MIX_CHANNELS records
// vol_table[v * 256 + k] = ((k - 128) * v) >> 6 for volume v 0..64.
extern int8_t* vol_table;
// Output sample for each block sum 0..2047 (1024 is silence, 127).
extern uint8_t* clip_table;
// Sample offset in mix_acc where the channel mixers add next.
extern uint32_t mix_cursor;
// music_volume as ds_fill read it for the block being mixed (0..64): a change is heard
// from the next block on.
extern uint8_t mix_music_volume;

void mix_tables();
void mix_voice(channel& ch, uint32_t n);
void mix_voice_fx(channel& ch, uint32_t n);
// Starts an effect sample on channel 14 or 15; length in bytes (takes the lock).
void sfx_play(const uint8_t* sample, uint8_t channel, uint32_t length);

// ---- Between the engine's own files ---------------------------------------------------

// mix_prepare's parts: the mixer's tables and channels, the player's tables and defaults.
void mix_tables_alloc();
void tkm_alloc();
void tkm_defaults();
