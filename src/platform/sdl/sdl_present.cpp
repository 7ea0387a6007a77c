// What the SDL window shows: the start-up console until the display opens, then the
// 8-bit display converted through its palette (sdl_display.cpp opens and closes it). Frames are
// presented from the wait points, at most once per refresh and only when pixels or palette
// changed. A graphics card scales the whole frame (sdl_renderer); without one the backend
// draws only the changed rectangles into the window's own image (sdl_surface.cpp).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/common/plat_common.h"
#include "platform/common/plat_convert.h"
#include "platform/common/plat_frame.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_scale.h"
#include "platform/sdl/sdl_state.h"

constexpr int DISP_W = PLAT_DISP_W, DISP_H = PLAT_DISP_H;

plat_con_surface sdl_con;
bool sdl_disp_open = false;
plat_frame sdl_frame;

// The renderer's textures: the console, the display, and the display enlarged by whole
// numbers (big_w x big_h), which is then scaled smoothly down to the picture's box.
static SDL_Texture* con_texture = nullptr;  // the start-up console's pixels on the GPU
static SDL_Texture* disp_texture = nullptr;
static SDL_Texture* big_texture = nullptr;
static int big_w = 0, big_h = 0;

static bool present_forced = true;  // the next presentation draws everything
static int64_t last_present_ns = INT64_MIN / 2;  // when a frame was last presented
static uint32_t refresh_hz = 60;  // the display's refresh, which paces frames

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

static SDL_Texture* make_texture(int w, int h, SDL_TextureAccess access, SDL_ScaleMode scale) {
    SDL_Texture* t = SDL_CreateTexture(sdl_renderer, sdl_texture_format(), access, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(t, scale);
    return t;
}

static void destroy(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

bool sdl_present_init() {
    present_forced = true;
    sdl_present_read_refresh();
    if (!sdl_renderer) return sdl_surface_ready();
    con_texture = make_texture(DISP_W, DISP_H, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest);
    return con_texture != nullptr;
}

bool sdl_present_open_display() {
    if (!sdl_renderer) return sdl_surface_ready();
    disp_texture = make_texture(DISP_W, DISP_H, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest);
    return disp_texture != nullptr;
}

void sdl_present_close_display() {
    destroy(disp_texture);
    destroy(big_texture);
    big_w = big_h = 0;
}

uint32_t sdl_present_interval_ms() {
    return (1000 + refresh_hz - 1) / refresh_hz;
}

void sdl_present_force() {
    present_forced = true;
}

// The texture t drawn into the picture's box: directly where the box is a whole multiple
// of it, otherwise through the enlarged copy (without render targets: directly, unsmoothed).
static void render(SDL_Texture* t) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_renderer, &w, &h);
    sdl_box b = sdl_scale_box(plat_scaling_mode, w, h, DISP_W, DISP_H);
    SDL_Rect dst{b.x, b.y, b.w, b.h};
    SDL_SetRenderDrawColor(sdl_renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl_renderer);
    int nx = (b.w + DISP_W - 1) / DISP_W, ny = (b.h + DISP_H - 1) / DISP_H;
    bool exact = b.w == nx * DISP_W && b.h == ny * DISP_H;
    if (!exact && SDL_RenderTargetSupported(sdl_renderer)) {
        if (!big_texture || big_w != nx * DISP_W || big_h != ny * DISP_H) {
            destroy(big_texture);
            big_w = nx * DISP_W;
            big_h = ny * DISP_H;
            big_texture = make_texture(big_w, big_h, SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear);
        }
        if (big_texture && SDL_SetRenderTarget(sdl_renderer, big_texture) == 0) {
            SDL_RenderCopy(sdl_renderer, t, nullptr, nullptr);
            SDL_SetRenderTarget(sdl_renderer, nullptr);
            t = big_texture;
        }
    }
    SDL_RenderCopy(sdl_renderer, t, nullptr, &dst);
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

// The display is compared in bands of rows; a changed band is narrowed to the columns that
// changed in it, and neighbouring changed bands make one rectangle.
constexpr int BAND_H = 8, BANDS = DISP_H / BAND_H;
static_assert(DISP_H % BAND_H == 0 && BANDS <= SDL_SURFACE_RECTS);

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
    bool ok = true;
    if (sdl_renderer) {
        for (int i = 0; i < count && ok; i++)
            ok = upload(disp_texture, rects[i].y, rects[i].y + rects[i].h, sdl_frame.shown.get(),
                        argb);
        if (ok) render(disp_texture);
    } else {
        ok = sdl_surface_show_display(sdl_frame.shown.get(), argb, rects, count, all);
    }
    if (!ok) present_forced = true;  // the next attempt starts from the whole frame
    return ok;
}

static bool present_console() {
    if (!present_forced && !sdl_con.dirty) return false;
    sdl_con.dirty = false;
    plat_con_surface_size(sdl_con);
    if (!sdl_renderer) return sdl_surface_show_console(sdl_con.px.data());
    if (!upload(con_texture, 0, DISP_H, nullptr, sdl_con.px.data())) return false;
    render(con_texture);
    return true;
}

void sdl_present_settle() {
    int64_t wait = last_present_ns + int64_t(1000000000) / refresh_hz - now_ns();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    sdl_present_if_due();
}

void sdl_present_if_due() {
    if (!sdl_window || (sdl_renderer ? !con_texture : false)) return;
    int64_t now = now_ns();
    if (now - last_present_ns < int64_t(1000000000) / refresh_hz) return;
    bool shown =
        sdl_disp_open && (disp_texture || !sdl_renderer) ? present_display() : present_console();
    if (!shown) return;
    present_forced = false;
    last_present_ns = now;
}
