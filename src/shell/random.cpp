// The game's random numbers (shell/random.h).
#include "shell/random.h"

#include "platform/platform.h"

uint32_t rnd_state = 1;

uint32_t rnd(uint32_t n) {
    rnd_state = rnd_state * 1103515245u + 12345u;
    // Scales the upper 16 bits to the range: 0x8000 with n = 6 gives 3.
    return ((rnd_state >> 16) * n) >> 16;
}

void rnd_seed() {
    rnd_state = plat_calendar_time();
}
