// What the rest of the program asks of the sound engine.
#pragma once

#include <cstdint>

// Starts an effect sample on a channel; length in bytes.
void sfx_play(const uint8_t* sample, uint8_t channel, uint32_t length);
// Starts the song of archive entry NAME + ".TKM".
void tkm_play(const char* name);
