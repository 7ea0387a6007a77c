// The SDL backend's quirks of X11 (a broken connection to the server, full screen on a server
// without a window manager) and the window's size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/common/plat_frame.h"
#include "platform/sdl/sdl_state.h"

#if defined(TQ_HAVE_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#endif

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
        int w = PLAT_DISP_W, h = PLAT_DISP_H;
        sdl_window_whole_size(&w, &h);
        SDL_SetWindowSize(sdl_window, w, h);
        SDL_SetWindowBordered(sdl_window, SDL_TRUE);
        SDL_SetWindowPosition(sdl_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        emulated_full = false;
    } else if (SDL_SetWindowFullscreen(sdl_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        // Staying in a window is no reason to fail.
        std::fprintf(stderr, "tqworm: staying in a window: %s\n", SDL_GetError());
    } else if (!on) {
        // Back in a window, at the largest whole-number size, whatever it was before.
        int w = PLAT_DISP_W, h = PLAT_DISP_H;
        sdl_window_whole_size(&w, &h);
        SDL_SetWindowSize(sdl_window, w, h);
        SDL_SetWindowPosition(sdl_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    sdl_present_force();
}

// ---- The window's size -----------------------------------------------------------------

void sdl_window_whole_size(int* w, int* h) {
    int index = sdl_window ? SDL_GetWindowDisplayIndex(sdl_window) : 0;
    SDL_Rect usable;
    if (*w <= 0 || *h <= 0 || SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &usable) != 0)
        return;
    // The window manager's frame, where it says; a title bar and thin sides otherwise.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!sdl_window || SDL_GetWindowBordersSize(sdl_window, &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right == 0) {
        top = 32;
        left = right = bottom = 4;
        if (x11_without_wm()) top = left = right = bottom = 0;
    }
    int k = std::min((usable.w - left - right) / *w, (usable.h - top - bottom) / *h);
    if (k < 1) k = 1;
    *w *= k;
    *h *= k;
}
