// The display device over the platform layer: the 640 x 480 8-bit buffer with its row
// pitch, the 256-entry palette loaded from 6-bit levels, and clearing the target.
#include "video/video.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/platform.h"

uint8_t* v_screen = nullptr;
uint8_t* v_target = nullptr;
int32_t v_pitch = 0;
uint32_t v_size = 0;
uint8_t* v_back = nullptr;
uint8_t* v_save = nullptr;
uint8_t video_ready = 0;
uint8_t* v_palette = nullptr;
uint8_t* scope_buf = nullptr;
uint8_t v_init_no_memory = 0;

// 256 entries of red, green, blue, flags in 8-bit levels; the flags stay 0.
static uint8_t v_entries[1024];
static bool v_open = false;  // the display is open

uint32_t v_init(void* window) {
    (void)window;  // the platform layer has the one window already
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t height = 0;
    int opened = plat_display_open(&pixels, &pitch, &height);
    v_init_no_memory = opened < 0;
    if (opened != 1) return 0;
    // A buffer narrower than the screen would make every primitive write past it.
    if (!pixels || pitch < SCREEN_W || height < SCREEN_H) {
        plat_display_close();
        return 0;
    }
    v_open = true;
    v_screen = pixels;
    v_target = pixels;
    // The entry array is still all black: nothing shows until the first palette.
    plat_display_palette(v_entries);
    v_pitch = pitch;
    v_size = uint32_t(height) * uint32_t(pitch);
    return v_size;
}

void v_done() {
    if (!v_open) return;
    plat_display_close();
    v_open = false;
    // A display opened again starts black, as the first one did.
    std::memset(v_entries, 0, sizeof v_entries);
}

void v_restore() {
    plat_display_restore();
}

// The picture while the window is in the background: drawing goes on into a copy of the
// screen, and the copy is shown on return, so that nothing drawn meanwhile is lost. It is
// a buffer of its own, not v_save: switched away while the teleport challenge's text is
// up, a copy into v_save would replace the play screen the challenge brings back.
static std::unique_ptr<uint8_t[]> v_away;
static uint32_t v_away_size = 0;  // bytes in v_away

void v_activate(uint32_t active) {
    if (!video_ready) return;
    if (active == 0) {
        if (!v_screen || v_target != v_screen) return;
        if (v_away_size != v_size) {
            v_away.reset(new (std::nothrow) uint8_t[v_size]);
            v_away_size = v_away ? v_size : 0;
        }
        // Without the memory for a copy, drawing simply stays on the screen.
        if (!v_away) return;
        std::memcpy(v_away.get(), v_screen, v_size);
        v_target = v_away.get();
    } else if (v_away && v_target == v_away.get()) {
        v_restore();
        v_set_palette(v_palette);
        v_target = v_screen;
        std::memcpy(v_screen, v_away.get(), v_size);
    }
}

void v_clear() {
    if (v_target) std::memset(v_target, 0, v_size);
}

void v_set_palette(const uint8_t* palette) {
    for (int i = 0; i < 256; i++) {
        v_entries[4 * i + 0] = uint8_t(palette[3 * i + 0] * 4);
        v_entries[4 * i + 1] = uint8_t(palette[3 * i + 1] * 4);
        v_entries[4 * i + 2] = uint8_t(palette[3 * i + 2] * 4);
        v_entries[4 * i + 3] = 0;
    }
    if (v_open) plat_display_palette(v_entries);
}
