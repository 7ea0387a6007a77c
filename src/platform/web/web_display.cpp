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

static plat_con_surface con;    // the start-up console's pixels
static bool disp_open = false;  // the display is open
// The program's pixels and palette, and the frame last shown.
static plat_frame frame;
// The canvas's RGBA image.
static std::vector<uint8_t> rgba(size_t(DISP_W) * DISP_H * 4);
static bool present_forced = true;  // the next look shows the whole frame
static bool frame_pending = false;  // a frame waits for the page to draw it
static double last_look_ms = -1e9;  // when the wait points last looked for a change
// The part of the display that differs from the frame shown, found by the last look
// (columns x0..x1, rows y0..y1, ends excluded); the whole frame when everything is shown.
struct change_box {
    int x0, y0, x1, y1;
};
static change_box changed_box{0, 0, DISP_W, DISP_H};  // what the last look found changed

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

// The box around the pixels that differ between two frames; empty (x0 == x1) when none.
// Rows are compared eight bytes at a time; only a row that differs is looked into for its
// first and last differing columns.
static change_box find_changes(const uint8_t* now, const uint8_t* shown) {
    change_box b{DISP_W, DISP_H, 0, 0};
    for (int y = 0; y < DISP_H; y++) {
        const uint8_t* a = now + size_t(y) * DISP_W;
        const uint8_t* c = shown + size_t(y) * DISP_W;
        if (same_bytes(a, c, DISP_W)) continue;
        int left = 0, right = DISP_W;
        while (a[left] == c[left]) left++;
        while (a[right - 1] == c[right - 1]) right--;
        b.x0 = std::min(b.x0, left);
        b.x1 = std::max(b.x1, right);
        b.y0 = std::min(b.y0, y);
        b.y1 = y + 1;
    }
    if (b.x1 <= b.x0) return change_box{0, 0, 0, 0};
    return b;
}

void web_present_if_changed(bool now_or_never) {
    if (frame_pending || !web_window_is_open()) return;
    // Frames are shown at most once per animation frame: no need to look much more often,
    // unless the caller is about to sleep for longer than that.
    double now = emscripten_get_now();
    if (!now_or_never && now - last_look_ms < 8) return;
    last_look_ms = now;
    bool changed;
    if (disp_open) {
        // A new palette or a forced presentation shows the whole frame; otherwise only the
        // box that changed is converted and handed to the canvas.
        if (present_forced || !same_bytes(frame.palette, frame.shown_palette, sizeof frame.palette))
            changed_box = change_box{0, 0, DISP_W, DISP_H};
        else
            changed_box = find_changes(frame.pixels.get(), frame.shown.get());
        changed = changed_box.x1 > changed_box.x0;
    } else {
        changed = present_forced || con.dirty;
        changed_box = change_box{0, 0, DISP_W, DISP_H};
    }
    if (!changed) return;
    frame_pending = true;
    web_request_frame();
}

// Called at the animation frame that web_request_frame asked for.
extern "C" EMSCRIPTEN_KEEPALIVE void web_frame() {
    frame_pending = false;
    uint32_t* out = reinterpret_cast<uint32_t*>(rgba.data());
    change_box b = changed_box;
    if (disp_open) {
        // A palette set since the look changes every pixel's colour.
        if (!same_bytes(frame.palette, frame.shown_palette, sizeof frame.palette))
            b = change_box{0, 0, DISP_W, DISP_H};
        // The pixels may have changed again since the look: the rows of the box are taken
        // as they are now, and whatever else changed is found by the next look.
        size_t at = size_t(b.y0) * DISP_W + size_t(b.x0);
        for (int y = b.y0; y < b.y1; y++)
            std::memcpy(frame.shown.get() + size_t(y) * DISP_W + b.x0,
                        frame.pixels.get() + size_t(y) * DISP_W + b.x0, size_t(b.x1 - b.x0));
        std::memcpy(frame.shown_palette, frame.palette, sizeof frame.palette);
        uint32_t table[256];
        plat_palette_rgba(frame.shown_palette, table);
        plat_convert_frame(frame.shown.get() + at, DISP_W, table, rgba.data() + 4 * at, DISP_W * 4,
                           b.x1 - b.x0, b.y1 - b.y0);
    } else {
        con.dirty = false;
        plat_con_surface_size(con);
        for (size_t i = 0; i < con.px.size(); i++) {
            uint32_t c = con.px[i];
            out[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    }
    present_forced = false;
    web_show_rgba(rgba.data(), DISP_W, DISP_H, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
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
