// Entry points of the sound engine that the game already calls. The engine itself
// (device, mixer, module player) is not built yet, so for now they play nothing.
#include "sound/sound.h"

void sfx_play(const uint8_t*, uint8_t, uint32_t) {}

void tkm_play(const char*) {}
