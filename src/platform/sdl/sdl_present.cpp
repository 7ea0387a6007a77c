// What the SDL window shows: the start-up console until the display opens, then the
// 8-bit display converted through its palette (sdl_display.cpp opens and closes it). Frames are
// presented from the wait points, at most once per refresh and only when pixels or palette changed;
// only the changed rows are converted, and on the software renderer only they are drawn.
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
static SDL_Texture* con_texture = nullptr;

bool sdl_disp_open = false;
SDL_Texture* sdl_disp_texture = nullptr;
plat_frame sdl_frame;

// The software renderer draws into an image that keeps what was drawn, so a frame can be
// drawn over the last one where it changed. Other renderers start each frame afresh.
static bool software = false;
static bool present_forced = true;
static int64_t last_present_ns = INT64_MIN / 2;
static uint32_t refresh_hz = 60;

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

SDL_Texture* sdl_make_texture() {
    SDL_Texture* t = SDL_CreateTexture(sdl_renderer, sdl_texture_format(),
                                       SDL_TEXTUREACCESS_STREAMING, DISP_W, DISP_H);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

bool sdl_present_init() {
    software = sdl_renderer_is_software();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(sdl_renderer, DISP_W, DISP_H);
    sdl_present_update_scale();
    sdl_present_read_refresh();
    con_texture = sdl_make_texture();
    present_forced = true;
    return con_texture != nullptr;
}

void sdl_present_update_scale() {
    if (!sdl_renderer) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_renderer, &w, &h);
    SDL_RenderSetIntegerScale(sdl_renderer, w >= DISP_W && h >= DISP_H ? SDL_TRUE : SDL_FALSE);
}

uint32_t sdl_present_interval_ms() {
    return (1000 + refresh_hz - 1) / refresh_hz;
}

void sdl_present_force() {
    present_forced = true;
}

static void show(SDL_Texture* t) {
    SDL_SetRenderDrawColor(sdl_renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl_renderer);
    SDL_RenderCopy(sdl_renderer, t, nullptr, nullptr);
    SDL_RenderPresent(sdl_renderer);
}

// Converts rows [y0, y1) into the texture: the console's 0xRRGGBB pixels (pixels null),
// or 8-bit pixels through the palette.
static bool upload(SDL_Texture* t, int y0, int y1, const uint8_t* pixels, const uint32_t* argb) {
    SDL_Rect rows{0, y0, DISP_W, y1 - y0};
    void* dst;
    int dst_pitch;
    if (SDL_LockTexture(t, &rows, &dst, &dst_pitch) != 0) return false;
    if (pixels) {
        plat_convert_frame(pixels + y0 * DISP_W, DISP_W, argb, static_cast<uint8_t*>(dst),
                           dst_pitch, DISP_W, y1 - y0);
    } else {
        for (int y = y0; y < y1; y++) {
            uint32_t* d =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst) + (y - y0) * dst_pitch);
            for (int x = 0; x < DISP_W; x++) d[x] = 0xFF000000u | argb[y * DISP_W + x];
        }
    }
    SDL_UnlockTexture(t);
    return true;
}

// The display is compared, converted and drawn in bands of rows.
constexpr int BAND_H = 8, BANDS = DISP_H / BAND_H;
static_assert(DISP_H % BAND_H == 0);

// Presents the display if it changed: takes the changed bands into the shown frame and the
// texture. Returns false when nothing was presented.
static bool present_display() {
    bool all = present_forced ||
               std::memcmp(sdl_frame.palette, sdl_frame.shown_palette, sizeof sdl_frame.palette);
    bool changed[BANDS];
    int count = 0;
    for (int b = 0; b < BANDS; b++) {
        size_t at = size_t(b) * BAND_H * DISP_W;
        changed[b] = all || std::memcmp(sdl_frame.pixels.get() + at, sdl_frame.shown.get() + at,
                                        size_t(BAND_H) * DISP_W);
        count += changed[b];
    }
    if (count == 0) return false;
    static uint32_t argb[256];
    if (all) {
        std::memcpy(sdl_frame.shown_palette, sdl_frame.palette, sizeof sdl_frame.palette);
        plat_palette_argb(sdl_frame.shown_palette, argb);
    }
    // Drawing only the changed bands needs whole output pixels per display pixel, or the
    // bands' edges would round differently from the whole frame's.
    bool partial = software && !all && SDL_RenderGetIntegerScale(sdl_renderer);
    if (!partial) {
        SDL_SetRenderDrawColor(sdl_renderer, 0, 0, 0, 255);
        SDL_RenderClear(sdl_renderer);
    }
    for (int b = 0; b < BANDS;) {
        if (!changed[b]) {
            b++;
            continue;
        }
        int end = b;
        while (end < BANDS && changed[end]) end++;
        int y0 = b * BAND_H, y1 = end * BAND_H;
        size_t at = size_t(y0) * DISP_W, n = size_t(y1 - y0) * DISP_W;
        std::memcpy(sdl_frame.shown.get() + at, sdl_frame.pixels.get() + at, n);
        if (!upload(sdl_disp_texture, y0, y1, sdl_frame.shown.get(), argb)) {
            present_forced = true;  // the next attempt starts from the whole frame
            return false;
        }
        if (partial) {
            SDL_Rect rows{0, y0, DISP_W, y1 - y0};
            SDL_RenderCopy(sdl_renderer, sdl_disp_texture, &rows, &rows);
        }
        b = end;
    }
    if (!partial) SDL_RenderCopy(sdl_renderer, sdl_disp_texture, nullptr, nullptr);
    SDL_RenderPresent(sdl_renderer);
    return true;
}

void sdl_present_settle() {
    int64_t wait = last_present_ns + int64_t(1000000000) / refresh_hz - now_ns();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    sdl_present_if_due();
}

void sdl_present_if_due() {
    if (!sdl_renderer) return;
    int64_t now = now_ns();
    if (now - last_present_ns < int64_t(1000000000) / refresh_hz) return;
    if (sdl_disp_open && sdl_disp_texture) {
        if (!present_display()) return;
    } else if (con_texture) {
        if (!present_forced && !sdl_con.dirty) return;
        sdl_con.dirty = false;
        plat_con_surface_size(sdl_con);
        if (!upload(con_texture, 0, DISP_H, nullptr, sdl_con.px.data())) return;
        show(con_texture);
    } else {
        return;
    }
    present_forced = false;
    last_present_ns = now;
}
