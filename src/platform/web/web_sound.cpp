// The web backend's sound device: the ring plays in a WebAudio worklet that keeps a copy
// of it (the blocks written here are posted to it, small ones two at a time); the play
// position follows the audio clock. Browsers start sound only on a key press, click or
// touch: until the first, the position stands at the ring's start.
#include <cstring>
#include <vector>

#include "platform/common/plat_common.h"
#include "platform/platform.h"
#include "platform/web/web_state.h"

constexpr uint32_t SND_RING_BYTES = PLAT_SOUND_RING_BYTES;

static bool snd_open = false;  // the page's sound is open
static uint32_t snd_last = 0;  // the position last reported: it never moves back
static uint32_t snd_volume = 0xFFFFFFFFu;  // the wave-out volume last set
static uint32_t snd_rate = 44100;          // samples per second the engine mixes at
static uint32_t snd_block = 1024;  // the engine's block: the size of its writes

static double volume_gain(uint32_t volume) {
    return double(plat_volume_gain(volume)) / 0xFFFF;
}

uint32_t plat_sound_open(uint32_t rate) {
    if (snd_open) return SND_RING_BYTES;
    if (rate == 0 || !web_sound_start(rate, SND_RING_BYTES)) return 0;
    snd_open = true;
    snd_last = 0;
    snd_rate = rate;
    if (snd_volume != 0xFFFFFFFFu) web_sound_gain(volume_gain(snd_volume));
    return SND_RING_BYTES;
}

void plat_sound_close() {
    if (!snd_open) return;
    snd_open = false;
    web_sound_stop();
}

int plat_sound_position(uint32_t* offset) {
    if (!snd_open) return 0;
    double played = web_sound_played();
    if (played < 0) return 0;
    uint32_t pos = uint32_t(uint64_t(played) % SND_RING_BYTES);
    // The audio clock is read in steps; within one block it must not seem to go back.
    uint32_t ahead = (pos - snd_last + SND_RING_BYTES) % SND_RING_BYTES;
    if (ahead > SND_RING_BYTES / 2) pos = snd_last;
    snd_last = pos;
    *offset = pos;
    return 1;
}

int plat_sound_write(uint32_t offset, const uint8_t* bytes, uint32_t n) {
    if (!snd_open || !plat_sound_block_fits(offset, n)) return 0;
    if (n >= 1024 && n <= 4096) snd_block = n;
    web_sound_write(offset, bytes, n);
    return 1;
}

uint32_t plat_wave_count() {
    return snd_open ? 1 : 0;
}

uint32_t plat_wave_volume_get() {
    return snd_volume;
}

void plat_wave_volume_set(uint32_t volume) {
    snd_volume = volume;
    if (snd_open) web_sound_gain(volume_gain(volume));
}

double web_sound_ms_to_refill() {
    uint32_t pos;
    if (!snd_open || !web_sound_running() || !plat_sound_position(&pos)) return 1e9;
    uint32_t left = snd_block - pos % snd_block;
    // Just past the boundary, so that the tick then sees the new block begun.
    return 1000.0 * left / snd_rate + 1;
}
