// Plays a song by its base name: the archive entry NAME + ".TKM" is loaded and started.
// (Alone in its file so that a test program can put its own recorder in its place.)
#include <cstdio>

#include "archive/rhf.h"
#include "sound/sound.h"

void tkm_play(const char* name) {
    if (sound_off.load() != 0) return;
    char entry[64];
    std::snprintf(entry, sizeof entry, "%s.TKM", name ? name : "");
    uint32_t size = 0;
    const uint8_t* data = rhf_find_sized(entry, &size);
    tkm_load(data, size);
    tkm_start();
}
