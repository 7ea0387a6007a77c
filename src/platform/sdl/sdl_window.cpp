// The SDL backend's window and messages: SDL events become the game's key, character,
// activation and close messages; Alt combinations stay here (Alt+Enter toggles full
// screen, Alt+F4 asks to close).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/plat_keys.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"

// The table is indexed by SDL's numbers; these pin it to the header's names.
static_assert(plat_usb_to_set1(SDL_SCANCODE_A) == 0x1E && plat_usb_to_set1(SDL_SCANCODE_Z) == 0x2C);
static_assert(plat_usb_to_set1(SDL_SCANCODE_UP) == 0x48 &&
              plat_usb_to_set1(SDL_SCANCODE_KP_8) == 0x48);
static_assert(plat_usb_to_set1(SDL_SCANCODE_KP_ENTER) == 0x1C);
static_assert(plat_usb_a == SDL_SCANCODE_A && plat_usb_z == SDL_SCANCODE_Z);
static_assert(plat_usb_return == SDL_SCANCODE_RETURN && plat_usb_escape == SDL_SCANCODE_ESCAPE);
static_assert(plat_usb_backspace == SDL_SCANCODE_BACKSPACE && plat_usb_tab == SDL_SCANCODE_TAB);
static_assert(plat_usb_f4 == SDL_SCANCODE_F4 && plat_usb_kp_enter == SDL_SCANCODE_KP_ENTER);
static_assert(plat_usb_lalt == SDL_SCANCODE_LALT && plat_usb_ralt == SDL_SCANCODE_RALT);
static_assert(plat_mod_ctrl == KMOD_CTRL && plat_mod_alt == KMOD_ALT && SDLK_a == 'a');
static_assert(plat_usb_to_set1(SDL_SCANCODE_RGUI) == 0x5C &&
              plat_usb_to_set1(SDL_SCANCODE_F24) == 0x76);

SDL_Window* sdl_window = nullptr;
SDL_Renderer* sdl_renderer = nullptr;

static bool video_up = false;          // SDL's video is started
static std::deque<plat_msg> messages;  // taken from SDL, not yet by the game
// Modifier state as the key events report it (pushed events do not touch SDL's own).
static uint16_t key_mods = 0;
static plat_typing typing;  // the key down that typed text follows
// Files and links dropped on the window, not yet taken; the one taken last.
static std::vector<std::string> dropped;
static std::string drop_taken;

// Whether the comma-separated list SDL_VIDEODRIVER names this driver.
static bool driver_asked(const char* asked, const char* driver) {
    size_t n = SDL_strlen(driver);
    for (const char* p = asked; p && *p;) {
        const char* end = SDL_strchr(p, ',');
        size_t len = end ? size_t(end - p) : SDL_strlen(p);
        if (len == n && !SDL_strncasecmp(p, driver, n)) return true;
        p = end ? end + 1 : nullptr;
    }
    return false;
}

static bool invisible_driver(const char* driver) {
    return driver && (!SDL_strcmp(driver, "dummy") || !SDL_strcmp(driver, "offscreen"));
}

bool sdl_video_init() {
    if (video_up) return true;
    SDL_SetMainReady();
    // Without a display SDL would settle on a driver that shows nothing, and the game would
    // run unseen: those drivers are for tests and benchmarks that ask for them by name.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* x_display = SDL_getenv("DISPLAY");
    const char* wl_display = SDL_getenv("WAYLAND_DISPLAY");
    bool any_asked = asked && *asked;
    if (!any_asked && !(x_display && *x_display) && !(wl_display && *wl_display)) {
        SDL_SetError("no X or Wayland display (DISPLAY and WAYLAND_DISPLAY are not set)");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (invisible_driver(driver) && !(any_asked && driver_asked(asked, driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display answers (DISPLAY=%s, WAYLAND_DISPLAY=%s)",
                     x_display ? x_display : "", wl_display ? wl_display : "");
        return false;
    }
    video_up = true;
    std::atexit(SDL_Quit);
    sdl_display_guard();
    sdl_pad_init();
    return true;
}

bool sdl_window_failed = false;

int plat_window_open(const char* title, int width, int height) {
    if (!sdl_video_init()) {
        std::fprintf(stderr, "tqworm: cannot open the window: %s\n", SDL_GetError());
        sdl_window_failed = true;
        return 0;
    }
    // As large as whole multiples of the asked size allow.
    int w = width, h = height;
    sdl_window_whole_size(&w, &h);
    sdl_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!sdl_window) {
        std::fprintf(stderr, "tqworm: cannot open the window: %s\n", SDL_GetError());
        sdl_window_failed = true;
        return 0;
    }
    sdl_renderer = sdl_renderer_create(sdl_window);
    if (!sdl_present_init()) {
        std::fprintf(stderr, "tqworm: cannot open the window: %s\n", SDL_GetError());
        if (sdl_renderer) SDL_DestroyRenderer(sdl_renderer);
        SDL_DestroyWindow(sdl_window);
        sdl_renderer = nullptr;
        sdl_window = nullptr;
        sdl_window_failed = true;
        return 0;
    }
    SDL_StartTextInput();
    sdl_present_if_due();
    return 1;
}

void plat_window_icon(const uint32_t* argb, int width, int height) {
    if (!sdl_window || !argb || width < 1 || height < 1) return;
    // SDL copies the pixels into the window system's own icon.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height,
                                                        32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(sdl_window, s);
    SDL_FreeSurface(s);
}

static int desktop_size(bool want_width) {
    SDL_DisplayMode mode;
    if (!sdl_video_init() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return want_width ? 640 : 480;
    return want_width ? mode.w : mode.h;
}

int plat_screen_width() {
    return desktop_size(true);
}
int plat_screen_height() {
    return desktop_size(false);
}

void plat_cursor_show(int show) {
    if (video_up) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// ---- Events to messages ------------------------------------------------------------------

static void push(uint8_t type, uint32_t value) {
    messages.push_back(plat_msg{type, value});
}

void sdl_push_msg(uint8_t type, uint32_t value) {
    push(type, value);
}

static void push_close() {
    // SDL reports a closed window twice (the window's close, then quit): one is enough.
    if (!messages.empty() && messages.back().type == PLAT_MSG_CLOSE) return;
    push(PLAT_MSG_CLOSE, 0);
}

static void toggle_full_screen() {
    sdl_set_full_screen(!sdl_full_screen());
}

static void translate_key(const SDL_KeyboardEvent& e) {
    key_mods = e.keysym.mod;
    plat_key_msgs k = plat_translate_key(e.type == SDL_KEYDOWN, e.keysym.scancode, e.keysym.sym,
                                         e.keysym.mod, e.repeat != 0);
    plat_typing_key(typing, e.type == SDL_KEYDOWN, k);
    if (k.toggle) toggle_full_screen();
    if (k.close) push_close();
    if (!k.scan) return;
    push(e.type == SDL_KEYDOWN ? PLAT_MSG_KEYDOWN : PLAT_MSG_KEYUP, k.scan);  // repeats too
    if (k.ch) push(PLAT_MSG_CHAR, k.ch);
}

static void translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            translate_key(e.key);
            break;
        case SDL_TEXTINPUT: {
            // Alt+letter is a system key, not typing (AltGr reports its own modifier).
            if (key_mods & KMOD_ALT) break;
            uint8_t bytes[sizeof e.text.text];
            size_t n = plat_utf8_to_cp1251(e.text.text, bytes, sizeof bytes);
            for (size_t i = 0; i < n; i++) plat_typing_char(typing, bytes[i], push);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    push(PLAT_MSG_ACTIVATE, 1);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    push(PLAT_MSG_ACTIVATE, 0);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    push_close();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    sdl_present_force();
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sdl_draw_reset();
            sdl_present_force();
            break;
        case SDL_QUIT:
            push_close();
            break;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            // A file from a file manager, or a link's text from a browser.
            if (e.drop.file) {
                dropped.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
                push(PLAT_MSG_DROP, 0);
            }
            break;
        default:
            sdl_pad_event(e);
            break;
    }
}

static void pump() {
    if (!video_up) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e);
}

const char* plat_drop_take() {
    if (dropped.empty()) return nullptr;
    drop_taken = std::move(dropped.front());
    dropped.erase(dropped.begin());
    return drop_taken.c_str();
}

int plat_msg_take(plat_msg* m) {
    if (messages.empty()) pump();
    if (messages.empty()) return 0;
    *m = messages.front();
    messages.pop_front();
    return 1;
}

void plat_msg_wait() {
    if (!messages.empty()) return;
    sdl_present_if_due();
    if (!video_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no window yet
        return;
    }
    // Input is taken at the tick: waking from SDL's own wait at every tick would need an
    // event sent through the window system (a round trip to the X server each time), and
    // the game acts on keys at ticks anyway. Without a timer this is the pace of presentation.
    sdl_wait_tick(sdl_timer_running() ? sdl_timer_period_ms() + 5 : sdl_present_interval_ms());
    pump();
}

void plat_msg_wait_input() {
    if (!messages.empty()) return;
    // Drivers that cannot block for events would have SDL poll every millisecond, and so
    // would SDL with a joystick attached: there the tick is as good as it gets.
    if (!video_up || invisible_driver(SDL_GetCurrentVideoDriver()) || SDL_NumJoysticks() > 0) {
        plat_msg_wait();
        return;
    }
    // Nothing the caller waits on changes at a tick, so the frame it leaves is the last one
    // to show until input comes; SDL then sleeps on the window system itself. The timeout
    // only bounds how late a signal's quit request is seen.
    sdl_present_settle();
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 250)) {
        translate(e);
        pump();
    }
}
