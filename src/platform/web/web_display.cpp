// The web backend's display: the start-up console and the 8-bit display, shown on the
// page's canvas through the palette at the animation frame after a change.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/common/plat_common.h"
#include "platform/common/plat_convert.h"
#include "platform/common/plat_frame.h"
#include "platform/platform.h"
#include "platform/web/web_state.h"

constexpr int DISP_W = PLAT_DISP_W, DISP_H = PLAT_DISP_H;

static plat_con_surface con;
static bool disp_open = false;
// The program's pixels and palette, and the frame last shown.
static plat_frame frame;
// The canvas's RGBA image.
static std::vector<uint8_t> rgba(size_t(DISP_W) * DISP_H * 4);
static bool present_forced = true;
static bool frame_pending = false;
static double last_look_ms = -1e9;  // when the wait points last looked for a change

void web_present_force() {
    present_forced = true;
}

// The canvas must be drawn again whole (it changed size or left full screen).
extern "C" EMSCRIPTEN_KEEPALIVE void web_redraw() {
    present_forced = true;
    web_present_if_changed();
}

// ---- Presentation ----------------------------------------------------------------------------

// The library's memcmp goes byte by byte here; eight at a time is what the wait points,
// which look a hundred times a second, can afford.
static bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
}

void web_present_if_changed(bool now_or_never) {
    if (frame_pending || !web_window_is_open()) return;
    // Frames are shown at most once per animation frame: no need to look much more often,
    // unless the caller is about to sleep for longer than that.
    double now = emscripten_get_now();
    if (!now_or_never && now - last_look_ms < 8) return;
    last_look_ms = now;
    bool changed;
    if (disp_open)
        changed = present_forced ||
                  !same_bytes(frame.pixels.get(), frame.shown.get(), PLAT_DISP_SIZE) ||
                  !same_bytes(frame.palette, frame.shown_palette, sizeof frame.palette);
    else
        changed = present_forced || con.dirty;
    if (!changed) return;
    frame_pending = true;
    web_request_frame();
}

// Called at the animation frame that web_request_frame asked for.
extern "C" EMSCRIPTEN_KEEPALIVE void web_frame() {
    frame_pending = false;
    uint32_t* out = reinterpret_cast<uint32_t*>(rgba.data());
    if (disp_open) {
        std::memcpy(frame.shown.get(), frame.pixels.get(), PLAT_DISP_SIZE);
        std::memcpy(frame.shown_palette, frame.palette, sizeof frame.palette);
        uint32_t table[256];
        plat_palette_rgba(frame.shown_palette, table);
        plat_convert_frame(frame.shown.get(), DISP_W, table, rgba.data(), DISP_W * 4, DISP_W,
                           DISP_H);
    } else {
        con.dirty = false;
        for (size_t i = 0; i < con.px.size(); i++) {
            uint32_t c = con.px[i];
            out[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    }
    present_forced = false;
    web_show_rgba(rgba.data(), DISP_W, DISP_H);
}

// ---- Start-up console surface --------------------------------------------------------

plat_con_surface& plat_con_target() {
    return con;
}

void plat_con_log(const char*) {
    if (!disp_open) web_present_if_changed();
}

// ---- Display ---------------------------------------------------------------------------

int plat_display_open(uint8_t** pixels, int32_t* pitch, int32_t* height) {
    if (!disp_open) {
        if (!plat_frame_open(frame)) return -1;
        disp_open = true;
        present_forced = true;
    }
    *pixels = frame.pixels.get();
    *pitch = DISP_W;
    *height = DISP_H;
    return 1;
}

void plat_display_close() {
    if (!disp_open) return;
    disp_open = false;
    // The canvas goes black rather than back to the start-up log.
    std::fill(con.px.begin(), con.px.end(), 0);
    con.dirty = true;
}

void plat_display_palette(const uint8_t entries[1024]) {
    std::memcpy(frame.palette, entries, sizeof frame.palette);
}

void plat_display_restore() {
    present_forced = true;
}
