// What the SDL window shows: the start-up console until the display opens, then the
// 8-bit display converted through its palette (sdl_display.cpp opens and closes it). Frames are
// presented from the wait points, at most once per refresh and only when pixels or palette
// changed; sdl_draw.cpp scales what changed into the window.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/common/plat_common.h"
#include "platform/common/plat_convert.h"
#include "platform/common/plat_frame.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"

constexpr int DISP_W = PLAT_DISP_W, DISP_H = PLAT_DISP_H;

plat_con_surface sdl_con;
bool sdl_disp_open = false;
plat_frame sdl_frame;

static bool present_forced = true;               // the next presentation draws everything
static int64_t last_present_ns = INT64_MIN / 2;  // when a frame was last presented
static uint32_t refresh_hz = 60;                 // the display's refresh, which paces frames

static int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sdl_present_read_refresh() {
    SDL_DisplayMode mode;
    int index = sdl_window ? SDL_GetWindowDisplayIndex(sdl_window) : 0;
    refresh_hz = 60;
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate >= 24 &&
        mode.refresh_rate <= 500)
        refresh_hz = uint32_t(mode.refresh_rate);
}

bool sdl_present_init() {
    present_forced = true;
    sdl_present_read_refresh();
    return sdl_draw_ready();
}

uint32_t sdl_present_interval_ms() {
    return (1000 + refresh_hz - 1) / refresh_hz;
}

void sdl_present_force() {
    present_forced = true;
}

// The display is compared in bands of rows; a changed band is narrowed to the columns that
// changed in it, and neighbouring changed bands make one rectangle.
constexpr int BAND_H = 8, BANDS = DISP_H / BAND_H;
static_assert(DISP_H % BAND_H == 0 && BANDS <= SDL_DRAW_RECTS);

// The columns [*x0, *x1) in which the rows [y0, y0 + BAND_H) differ from the shown frame.
static void changed_columns(int y0, int* x0, int* x1) {
    int lo = DISP_W, hi = 0;
    for (int y = y0; y < y0 + BAND_H; y++) {
        const uint8_t* a = sdl_frame.pixels.get() + size_t(y) * DISP_W;
        const uint8_t* b = sdl_frame.shown.get() + size_t(y) * DISP_W;
        int l = 0;
        while (l < lo && a[l] == b[l]) l++;
        if (l == DISP_W) continue;
        lo = std::min(lo, l);
        int r = DISP_W;
        while (r > hi && a[r - 1] == b[r - 1]) r--;
        hi = std::max(hi, r);
    }
    *x0 = lo;
    *x1 = std::max(hi, lo);
}

// Takes what changed since the last presentation into the shown frame and returns it as
// rectangles (at most BANDS); whole: everything is to be drawn again.
static int take_changes(bool whole, SDL_Rect* rects) {
    if (whole) {
        std::memcpy(sdl_frame.shown.get(), sdl_frame.pixels.get(), PLAT_DISP_SIZE);
        rects[0] = SDL_Rect{0, 0, DISP_W, DISP_H};
        return 1;
    }
    int count = 0;
    bool joined = false;  // the last band changed: the next one joins its rectangle
    for (int b = 0; b < BANDS; b++) {
        size_t at = size_t(b) * BAND_H * DISP_W;
        if (!std::memcmp(sdl_frame.pixels.get() + at, sdl_frame.shown.get() + at,
                         size_t(BAND_H) * DISP_W)) {
            joined = false;
            continue;
        }
        int x0, x1;
        changed_columns(b * BAND_H, &x0, &x1);
        std::memcpy(sdl_frame.shown.get() + at, sdl_frame.pixels.get() + at,
                    size_t(BAND_H) * DISP_W);
        if (joined) {
            SDL_Rect& r = rects[count - 1];
            int l = std::min(r.x, x0), e = std::max(r.x + r.w, x1);
            r.x = l;
            r.w = e - l;
            r.h += BAND_H;
        } else {
            rects[count++] = SDL_Rect{x0, b * BAND_H, x1 - x0, BAND_H};
        }
        joined = true;
    }
    return count;
}

// Presents the display if it changed. Returns false when nothing was presented.
static bool present_display() {
    bool all = present_forced ||
               std::memcmp(sdl_frame.palette, sdl_frame.shown_palette, sizeof sdl_frame.palette);
    static uint32_t argb[256];
    if (all) {
        std::memcpy(sdl_frame.shown_palette, sdl_frame.palette, sizeof sdl_frame.palette);
        plat_palette_argb(sdl_frame.shown_palette, argb);
    }
    SDL_Rect rects[BANDS];
    int count = take_changes(all, rects);
    if (count == 0) return false;
    bool ok = sdl_draw_display(sdl_frame.shown.get(), argb, rects, count, all);
    if (!ok) present_forced = true;  // the next attempt starts from the whole frame
    return ok;
}

static bool present_console() {
    if (!present_forced && !sdl_con.dirty) return false;
    sdl_con.dirty = false;
    plat_con_surface_size(sdl_con);
    return sdl_draw_console(sdl_con.px.data());
}

void sdl_present_settle() {
    int64_t wait = last_present_ns + int64_t(1000000000) / refresh_hz - now_ns();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    sdl_present_if_due();
}

void sdl_present_if_due() {
    if (!sdl_window) return;
    int64_t now = now_ns();
    if (now - last_present_ns < int64_t(1000000000) / refresh_hz) return;
    bool shown = sdl_disp_open ? present_display() : present_console();
    if (!shown) return;
    present_forced = false;
    last_present_ns = now;
}
