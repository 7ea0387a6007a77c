// The web backend's window: key and focus events become the game's messages (with the
// keyboard tables the SDL backend uses), the start-up console and the 8-bit display are
// shown on the page's canvas through the palette, and the process services.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/common/plat_frame.h"
#include "platform/common/plat_keys.h"
#include "platform/common/plat_common.h"
#include "platform/platform.h"
#include "platform/common/plat_convert.h"
#include "platform/web/web_state.h"

constexpr int DISP_W = PLAT_DISP_W, DISP_H = PLAT_DISP_H;

static bool window_open = false;
static std::deque<plat_msg> messages;
static plat_typing typing;

static plat_con_surface con;
static bool disp_open = false;
// The program's pixels and palette, and the frame last shown.
static plat_frame frame;
// The canvas's RGBA image.
static std::vector<uint8_t> rgba(size_t(DISP_W) * DISP_H * 4);
static bool present_forced = true;
static bool frame_pending = false;
static double last_look_ms = -1e9;  // when the wait points last looked for a change

static void push(uint8_t type, uint32_t value) {
    messages.push_back(plat_msg{type, value});
}

// ---- Events from the page ---------------------------------------------------------------

// The page writes the key's position name ("KeyA") here before it calls web_key.
static char key_name[32];

extern "C" EMSCRIPTEN_KEEPALIVE char* web_key_name() {
    return key_name;
}

// mods: bit 0 Ctrl, bit 1 Alt (AltGr counts as neither); cp: the character the key
// types (0: none).
extern "C" EMSCRIPTEN_KEEPALIVE void web_key(int down, int repeat, int mods, uint32_t cp) {
    key_name[sizeof key_name - 1] = 0;
    plat_web_msgs k = plat_web_key(down != 0, key_name, cp, mods & 1, mods & 2, repeat != 0);
    plat_typing_key(typing, down != 0, k.key);
    if (k.key.toggle) web_toggle_full_screen();
    if (k.key.close && (messages.empty() || messages.back().type != PLAT_MSG_CLOSE))
        push(PLAT_MSG_CLOSE, 0);
    if (k.key.scan) push(down ? PLAT_MSG_KEYDOWN : PLAT_MSG_KEYUP, k.key.scan);
    if (k.key.ch) push(PLAT_MSG_CHAR, k.key.ch);
    // A key the table does not know (an on-screen keyboard's, say) types all the same.
    if (k.text) plat_typing_char(typing, k.text, push);
}

// Messages the program has not taken yet (the browser test presses its next key only
// when the last one has been taken, as a player's keys are, one poll apart).
extern "C" EMSCRIPTEN_KEEPALIVE int web_queued() {
    return int(messages.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_activate(int on) {
    push(PLAT_MSG_ACTIVATE, on ? 1 : 0);
    if (on) present_forced = true;
}

// The canvas must be drawn again whole (it changed size or left full screen).
extern "C" EMSCRIPTEN_KEEPALIVE void web_redraw() {
    present_forced = true;
    web_present_if_changed();
}

// ---- Window and messages ---------------------------------------------------------------

int plat_window_open(const char*, int, int) {
    if (!window_open) web_install();
    window_open = true;
    web_present_if_changed();
    return 1;
}

int plat_screen_width() {
    return web_screen_size(1);
}
int plat_screen_height() {
    return web_screen_size(0);
}

void plat_cursor_show(int show) {
    web_cursor(show);
}

int plat_msg_take(plat_msg* m) {
    web_timer_catch_up();
    if (messages.empty()) return 0;
    *m = messages.front();
    messages.pop_front();
    return 1;
}

void plat_msg_wait_input() {
    plat_msg_wait();
}

void plat_msg_wait() {
    if (!messages.empty()) return;
    web_timer_catch_up();
    web_present_if_changed();
    // Always a turn for the browser, however short: its events and frames come then.
    web_sleep(web_timer_ms_to_next() < 16 ? web_timer_ms_to_next() : 16);
    web_timer_catch_up();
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

void web_present_if_changed() {
    if (frame_pending || !window_open) return;
    // Frames are shown at most once per animation frame: no need to look more often.
    double now = emscripten_get_now();
    if (now - last_look_ms < 15) return;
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

// Opaque canvas pixels (bytes red, green, blue, alpha) of the palette entries.
static void palette_rgba(const uint8_t entries[1024], uint32_t out[256]) {
    for (int i = 0; i < 256; i++)
        out[i] = 0xFF000000u | uint32_t(entries[4 * i + 2]) << 16 |
                 uint32_t(entries[4 * i + 1]) << 8 | entries[4 * i];
}

// Called at the animation frame that web_request_frame asked for.
extern "C" EMSCRIPTEN_KEEPALIVE void web_frame() {
    frame_pending = false;
    uint32_t* out = reinterpret_cast<uint32_t*>(rgba.data());
    if (disp_open) {
        std::memcpy(frame.shown.get(), frame.pixels.get(), PLAT_DISP_SIZE);
        std::memcpy(frame.shown_palette, frame.palette, sizeof frame.palette);
        uint32_t table[256];
        palette_rgba(frame.shown_palette, table);
        sdl_convert_frame(frame.shown.get(), DISP_W, table, rgba.data(), DISP_W * 4, DISP_W,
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

// ---- Process ----------------------------------------------------------------------------

uint32_t plat_calendar_time() {
    return uint32_t(std::time(nullptr));
}

// The page loads the archive into this folder.
const char* plat_exe_dir() {
    return "/game/";
}

void plat_file_saved(const char*) {
    web_persist();
}

void plat_exit(int code) {
    plat_timer_stop();
    std::fflush(stdout);
    std::fflush(stderr);
    web_halt(code);
}
