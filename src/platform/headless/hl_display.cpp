// The headless backend's display: the start-up console surface and the 8-bit display,
// both kept in memory for the captures.
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/headless/headless.h"
#include "platform/headless/hl_state.h"

// ---- Start-up console surface --------------------------------------------------------

plat_con_surface& plat_con_target() {
    return hl.console;
}

void plat_con_log(const char* text) {
    // The log is a capture: without the memory for more of it the game goes on, and the
    // runner says at the end that the log is cut short.
    if (!text || hl.log_short) return;
    try {
        hl.log += text;
    } catch (const std::bad_alloc&) {
        hl.log_short = true;
    }
}

// ---- Display ---------------------------------------------------------------------------

int plat_display_open(uint8_t** pixels, int32_t* pitch, int32_t* height) {
    if (!hl.display_open) {
        try {
            hl.display.assign(size_t(HL_PITCH) * PLAT_DISP_H, 0);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        std::memset(hl.palette, 0, sizeof hl.palette);
        hl.display_open = true;
        // The console is no longer visible from here on: this is its final picture.
        if (!hl.console_path.empty() && !hl_write_console_png(hl.console_path))
            std::fprintf(stderr, "tqworm-headless: cannot write %s\n", hl.console_path.c_str());
    }
    *pixels = hl.display.data();
    *pitch = HL_PITCH;
    *height = PLAT_DISP_H;
    return 1;
}

void plat_display_close() {
    hl.display_open = false;
    hl.display.clear();
    hl.display.shrink_to_fit();
}

void plat_display_palette(const uint8_t entries[1024]) {
    std::memcpy(hl.palette, entries, 1024);
}

const uint8_t* hl_display_pixels() {
    return hl.display_open ? hl.display.data() : nullptr;
}
int32_t hl_display_pitch() {
    return HL_PITCH;
}
const uint8_t* hl_display_palette() {
    return hl.palette;
}
const std::string& hl_log() {
    return hl.log;
}
