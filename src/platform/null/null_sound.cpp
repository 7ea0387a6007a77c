// The null backend's sound device: there is none, so sound is off; the wave-out volume is
// only kept and reported.
#include "platform/platform.h"

static uint32_t volume = 0xFFFFFFFFu;

uint32_t plat_sound_open(uint32_t) {
    return 0;
}
void plat_sound_close() {}
int plat_sound_position(uint32_t*) {
    return 0;
}
int plat_sound_write(uint32_t, const uint8_t*, uint32_t) {
    return 0;
}

uint32_t plat_wave_count() {
    return 0;
}
uint32_t plat_wave_volume_get() {
    return volume;
}
void plat_wave_volume_set(uint32_t v) {
    volume = v;
}
