// The SDL backend's sound device: a ring of 8-bit mono samples that SDL's audio callback
// plays from the play position on, wrapping at its end; the wave-out volume is a gain on
// the way out. Everything the callback shares is guarded by SDL_LockAudioDevice.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/common/plat_common.h"
#include "platform/platform.h"

constexpr uint32_t SND_RING_BYTES = PLAT_SOUND_RING_BYTES;
// Samples per callback: small, so that the play position moves in small steps and a new
// block is due well before the callback reaches it (256 samples are 5.8 ms at 44100; the
// shortest block, 1024 samples, lasts 23 ms and the refill looks every 10 ms).
constexpr uint16_t SND_CALLBACK_SAMPLES = 256;

static SDL_AudioDeviceID snd_dev = 0;  // the open audio device (0: none)
static std::vector<uint8_t> snd_ring;  // the ring the callback plays from
static uint32_t snd_read = 0;       // next byte the callback takes
static uint32_t snd_gain = 0xFFFF;  // 0..0xFFFF, mean of the two volume halves
static uint32_t snd_volume = 0xFFFFFFFFu;  // the wave-out volume last set

static void snd_callback(void*, Uint8* out, int len) {
    const uint8_t* ring = snd_ring.data();
    uint32_t pos = snd_read;
    if (snd_gain == 0xFFFF) {
        for (int i = 0; i < len; i++) {
            out[i] = ring[pos];
            if (++pos == SND_RING_BYTES) pos = 0;
        }
    } else {
        int32_t g = int32_t(snd_gain);
        for (int i = 0; i < len; i++) {
            out[i] = uint8_t(128 + (int32_t(ring[pos]) - 128) * g / 0xFFFF);
            if (++pos == SND_RING_BYTES) pos = 0;
        }
    }
    snd_read = pos;
}

uint32_t plat_sound_open(uint32_t rate) {
    if (snd_dev) return SND_RING_BYTES;
    if (rate == 0) return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "tqworm: no sound device: %s\n", SDL_GetError());
        return 0;
    }
    snd_ring.assign(SND_RING_BYTES, 128);
    snd_read = 0;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = SND_CALLBACK_SAMPLES;
    want.callback = snd_callback;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware takes.
    snd_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!snd_dev) {
        std::fprintf(stderr, "tqworm: no sound device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(snd_dev, 0);
    return SND_RING_BYTES;
}

void plat_sound_close() {
    if (!snd_dev) return;
    SDL_CloseAudioDevice(snd_dev);
    snd_dev = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int plat_sound_position(uint32_t* offset) {
    if (!snd_dev) return 0;
    SDL_LockAudioDevice(snd_dev);
    *offset = snd_read;
    SDL_UnlockAudioDevice(snd_dev);
    return 1;
}

int plat_sound_write(uint32_t offset, const uint8_t* bytes, uint32_t n) {
    if (!snd_dev || !plat_sound_block_fits(offset, n)) return 0;
    SDL_LockAudioDevice(snd_dev);
    std::memcpy(snd_ring.data() + offset, bytes, n);
    SDL_UnlockAudioDevice(snd_dev);
    return 1;
}

uint32_t plat_wave_count() {
    return snd_dev ? 1 : 0;
}

uint32_t plat_wave_volume_get() {
    return snd_volume;
}

void plat_wave_volume_set(uint32_t volume) {
    snd_volume = volume;
    uint32_t gain = plat_volume_gain(volume);
    if (!snd_dev) {
        snd_gain = gain;
        return;
    }
    SDL_LockAudioDevice(snd_dev);
    snd_gain = gain;
    SDL_UnlockAudioDevice(snd_dev);
}
