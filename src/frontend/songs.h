// The songs of the TEST MUSIC page: the menu label, the module that plays and the
// one-line credit shown as the item's help line, in page order.
#pragma once

#include <cstdint>

struct song_info {
    const char* label;   // big-font menu text
    const char* module;  // base name for tkm_play (archive entry without ".TKM")
    const char* credit;  // help line, plain ASCII (a subset of code page 1251)
};

constexpr int SONG_COUNT = 10;
extern const song_info song_table[SONG_COUNT];  // in the music test's row order
