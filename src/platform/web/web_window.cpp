// The web backend's window and messages: key and focus events become the game's messages
// (with the keyboard tables the SDL backend uses).
#include <emscripten.h>

#include <deque>

#include "platform/common/plat_keys.h"
#include "platform/platform.h"
#include "platform/web/web_state.h"

static bool window_open = false;       // the canvas is in use
static std::deque<plat_msg> messages;  // from the page, not yet taken by the game
static plat_typing typing;             // the key down that typed text follows

static void push(uint8_t type, uint32_t value) {
    messages.push_back(plat_msg{type, value});
}

void web_push_message(uint8_t type, uint32_t value) {
    push(type, value);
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
    if (on) web_present_force();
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

void plat_msg_wait() {
    if (!messages.empty()) return;
    web_timer_catch_up();
    web_present_if_changed();
    // Until the next tick (or an event), at most once a frame's time: the ticks due by
    // then run, and the browser has its turn for events and frames.
    web_sleep(web_frame_wait_ms());
    web_timer_catch_up();
}

// At a prompt nothing changes at a tick but the sound's refill: the wait lasts until an
// event, the next block the sound needs, or a quarter of a second, and the ticks due by
// then run together. Before the first key (sound standing still) only events wake it.
void plat_msg_wait_input() {
    if (!messages.empty()) return;
    web_timer_catch_up();
    web_present_if_changed(true);
    double ms = web_sound_ms_to_refill();
    web_sleep(ms < 250 ? ms : 250);
    web_timer_catch_up();
}

bool web_window_is_open() {
    return window_open;
}

void plat_text_entry(int on) {
    web_text_entry(on);
}

int plat_touch_only() {
    return web_touch_only();
}

void plat_menu_back() {
    web_menu_back();
}
