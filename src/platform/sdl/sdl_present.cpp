// What the SDL window shows: the start-up console until the display opens, then the
// 8-bit display converted through its palette. Frames are presented from the wait
// points, at most once per refresh and only when pixels or palette changed; only the
// changed rows are converted, and on the software renderer only they are drawn.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/common/plat_frame.h"
#include "platform/common/plat_common.h"
#include "platform/platform.h"
#include "platform/common/plat_convert.h"
#include "platform/sdl/sdl_state.h"

#if defined(TQ_HAVE_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#endif

constexpr int DISP_W = PLAT_DISP_W, DISP_H = PLAT_DISP_H;

static plat_con_surface con;
static SDL_Texture* con_texture = nullptr;

static bool disp_open = false;
static SDL_Texture* disp_texture = nullptr;
// The program's pixels and palette, and the frame last shown.
static plat_frame frame;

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

static void read_refresh_rate() {
    SDL_DisplayMode mode;
    int index = sdl_window ? SDL_GetWindowDisplayIndex(sdl_window) : 0;
    refresh_hz = 60;
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate >= 24 &&
        mode.refresh_rate <= 500)
        refresh_hz = uint32_t(mode.refresh_rate);
}

static SDL_Texture* make_texture() {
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
    read_refresh_rate();
    con_texture = make_texture();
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
        sdl_convert_frame(pixels + y0 * DISP_W, DISP_W, argb, static_cast<uint8_t*>(dst), dst_pitch,
                          DISP_W, y1 - y0);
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
    bool all =
        present_forced || std::memcmp(frame.palette, frame.shown_palette, sizeof frame.palette);
    bool changed[BANDS];
    int count = 0;
    for (int b = 0; b < BANDS; b++) {
        size_t at = size_t(b) * BAND_H * DISP_W;
        changed[b] = all || std::memcmp(frame.pixels.get() + at, frame.shown.get() + at,
                                        size_t(BAND_H) * DISP_W);
        count += changed[b];
    }
    if (count == 0) return false;
    static uint32_t argb[256];
    if (all) {
        std::memcpy(frame.shown_palette, frame.palette, sizeof frame.palette);
        sdl_palette_argb(frame.shown_palette, argb);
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
        std::memcpy(frame.shown.get() + at, frame.pixels.get() + at, n);
        if (!upload(disp_texture, y0, y1, frame.shown.get(), argb)) {
            present_forced = true;  // the next attempt starts from the whole frame
            return false;
        }
        if (partial) {
            SDL_Rect rows{0, y0, DISP_W, y1 - y0};
            SDL_RenderCopy(sdl_renderer, disp_texture, &rows, &rows);
        }
        b = end;
    }
    if (!partial) SDL_RenderCopy(sdl_renderer, disp_texture, nullptr, nullptr);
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
    if (disp_open && disp_texture) {
        if (!present_display()) return;
    } else if (con_texture) {
        if (!present_forced && !con.dirty) return;
        con.dirty = false;
        if (!upload(con_texture, 0, DISP_H, nullptr, con.px.data())) return;
        show(con_texture);
    } else {
        return;
    }
    present_forced = false;
    last_present_ns = now;
}

// ---- Start-up console surface --------------------------------------------------------

plat_con_surface& plat_con_target() {
    return con;
}

// The window shows the log itself (the text is kept only by the headless backend);
// printing is a good moment to show what start-up has drawn so far.
void plat_con_log(const char*) {
    if (!disp_open) sdl_present_if_due();
}

// ---- A display that goes away ------------------------------------------------------------

#if defined(TQ_HAVE_X11)
// Xlib ends the process when its connection breaks (the server stopped, the session ended);
// the exit handlers would then have SDL close its windows over that dead connection and wait
// for a reply forever. Nothing unsaved is lost by leaving at once, as after a close request.
[[noreturn]] static int x_connection_lost(Display*) {
    std::fputs("tqworm: the display went away\n", stderr);
    std::_Exit(1);
}
#endif

void sdl_display_guard() {
#if defined(TQ_HAVE_X11)
    const char* d = SDL_GetCurrentVideoDriver();
    if (d && !SDL_strcmp(d, "x11")) XSetIOErrorHandler(x_connection_lost);
#endif
}

// ---- Full screen -------------------------------------------------------------------------

// An X server with no window manager (a bare Xvfb, a kiosk) ignores SDL's desktop full-screen
// request while SDL believes it succeeded, so the picture is scaled for a window that never
// grew. There the window itself is made borderless and as large as the desktop.
static bool x11_without_wm() {
#if defined(TQ_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl_window || !SDL_GetWindowWMInfo(sdl_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* d = info.info.x11.display;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    int rc = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                &format, &n, &after, &data);
    bool found = rc == Success && data && n == 1;
    if (data) XFree(data);
    return !found;
#else
    return false;
#endif
}

static bool emulated_full = false;

bool sdl_full_screen() {
    return emulated_full || (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN);
}

void sdl_set_full_screen(bool on) {
    if (!sdl_window) return;
    if (on && x11_without_wm()) {
        SDL_DisplayMode mode;
        int index = SDL_GetWindowDisplayIndex(sdl_window);
        if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) == 0) {
            SDL_SetWindowBordered(sdl_window, SDL_FALSE);
            SDL_SetWindowPosition(sdl_window, 0, 0);
            SDL_SetWindowSize(sdl_window, mode.w, mode.h);
            emulated_full = true;
        }
    } else if (!on && emulated_full) {
        SDL_SetWindowSize(sdl_window, DISP_W, DISP_H);
        SDL_SetWindowBordered(sdl_window, SDL_TRUE);
        SDL_SetWindowPosition(sdl_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        emulated_full = false;
    } else if (SDL_SetWindowFullscreen(sdl_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        // Staying in a window is no reason to fail.
        std::fprintf(stderr, "tqworm: staying in a window: %s\n", SDL_GetError());
    }
    sdl_present_update_scale();
    present_forced = true;
}

// ---- Display ---------------------------------------------------------------------------

int plat_display_open(uint8_t** pixels, int32_t* pitch, int32_t* height) {
    if (!sdl_renderer) return 0;
    if (!disp_open) {
        disp_texture = make_texture();
        if (!disp_texture) {
            std::fprintf(stderr, "tqworm: cannot create the display: %s\n", SDL_GetError());
            return 0;
        }
        if (!plat_frame_open(frame)) {
            SDL_DestroyTexture(disp_texture);
            disp_texture = nullptr;
            return -1;
        }
        sdl_set_full_screen(true);
        read_refresh_rate();
        sdl_present_update_scale();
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
    if (disp_texture) SDL_DestroyTexture(disp_texture);
    disp_texture = nullptr;
    sdl_set_full_screen(false);
}

void plat_display_palette(const uint8_t entries[1024]) {
    std::memcpy(frame.palette, entries, sizeof frame.palette);
}

// The texture keeps nothing that can be lost; show the whole frame again.
void plat_display_restore() {
    present_forced = true;
}
