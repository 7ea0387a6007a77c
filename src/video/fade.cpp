// The palette fade that ends a screen.
#include "video/fade.h"

#include <cstring>

#include "shell/keyboard.h"
#include "shell/settings.h"
#include "video/video.h"

void v_fade(uint8_t music_step) {
    uint8_t work[768];
    if (v_palette)
        std::memcpy(work, v_palette, sizeof work);
    else
        std::memset(work, 0, sizeof work);
    std::memset(work, 0, 128 * 3);
    uint8_t volume = music_volume.load();
    for (int n = 63; n >= 1; n--) {
        uint8_t v = music_volume.load();
        if (v > 0) music_volume.store(uint8_t(v - music_step));
        std::memset(work + 128 * 3, n, 128 * 3);
        v_set_palette(work);
        // The next tick (of the game clock during a game, so that its record has it).
        msg_wait_tick();
    }
    v_clear();
    if (v_palette) v_set_palette(v_palette);
    music_volume.store(volume);
}
