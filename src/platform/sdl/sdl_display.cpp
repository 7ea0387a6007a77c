// The SDL backend's display: the 8-bit display opens full screen (sdl_present.cpp shows it),
// and the start-up console surface before it.
#include <cstring>

#include "platform/common/plat_frame.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"

// ---- Start-up console surface --------------------------------------------------------

plat_con_surface& plat_con_target() {
    return sdl_con;
}

// The window shows the log itself (the text is kept only by the headless backend);
// printing is a good moment to show what start-up has drawn so far.
void plat_con_log(const char*) {
    if (!sdl_disp_open) sdl_present_if_due();
}

// ---- Display ---------------------------------------------------------------------------

int plat_display_open(uint8_t** pixels, int32_t* pitch, int32_t* height) {
    if (!sdl_window) return 0;
    if (!sdl_disp_open) {
        if (!plat_frame_open(sdl_frame)) return -1;
        sdl_set_full_screen(true);
        sdl_present_read_refresh();
        sdl_disp_open = true;
        sdl_present_force();
    }
    *pixels = sdl_frame.pixels.get();
    *pitch = PLAT_DISP_W;
    *height = PLAT_DISP_H;
    return 1;
}

void plat_display_close() {
    if (!sdl_disp_open) return;
    sdl_disp_open = false;
    sdl_set_full_screen(false);
}

void plat_display_palette(const uint8_t entries[1024]) {
    std::memcpy(sdl_frame.palette, entries, sizeof sdl_frame.palette);
}

// The texture keeps nothing that can be lost; show the whole frame again.
void plat_display_restore() {
    sdl_present_force();
}
