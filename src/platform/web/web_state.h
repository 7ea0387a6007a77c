// What the web backend's files share: the calls into the page's script (web_lib.js),
// the presentation, and the tick timer that the wait points drive.
#pragma once

#include <cstdint>

// The page's side (web_lib.js). web_sleep, web_halt and web_sound_start give the browser
// its turn: the program's stack is put aside and taken up again when they return.
extern "C" {
void web_install();                    // key, focus and resize handlers; the canvas
void web_sleep(double ms);             // until ms have passed or an event has come in
[[noreturn]] void web_halt(int code);  // the program has ended: show it, never return
void web_request_frame();              // present at the next animation frame
// The part x, y, w, h of the width x height RGBA image goes to the canvas.
void web_show_rgba(const uint8_t* rgba, int width, int height, int x, int y, int w, int h);
void web_toggle_full_screen();
void web_cursor(int show);
int web_screen_size(int want_width);
void web_persist(const char* path);  // a saved file, then the folder, to browser storage
// Text entry begins (1) or ends (0): on a touch screen the page's text field takes the
// focus, which brings up the device's keyboard, and gives it back afterwards.
void web_text_entry(int on);
void web_menu_back();  // the page goes back to the level editor if that started it
int web_touch_only();  // 1: a touch screen and no fine pointer (likely no keyboard)
// Sound: start makes the ring's worklet in an audio context that waits, suspended, for the
// first key, click or touch (browsers allow sound only after one); gives 1 once the worklet
// is in place, 0 when the page cannot play sound.
int web_sound_start(uint32_t rate, uint32_t ring_bytes);
void web_sound_stop();
double web_sound_played();  // samples played since the start; -1 before it
void web_sound_write(uint32_t offset, const uint8_t* bytes, uint32_t n);
void web_sound_gain(double gain);
int web_sound_running();  // 1 once the context runs and the worklet has begun
}

// Milliseconds until the play position reaches the next block (when the engine has one to
// mix); a large value while no sound plays or the position stands still.
double web_sound_ms_to_refill();

// Asks for a presentation at the next animation frame when the display or the console
// changed since the last one. The wait points look at most once every 8 ms; one about
// to sleep longer (a prompt) asks for the look to be made now.
void web_present_if_changed(bool now_or_never = false);
// The next presentation shows the whole frame, changed or not.
void web_present_force();
// The page's share panel, file button and drop handling (web_share.cpp), before the program.
void web_share_start();
// A message for the program (web_share.cpp's drops come this way).
void web_push_message(uint8_t type, uint32_t value);
// Whether plat_window_open has installed the page's handlers.
bool web_window_is_open();

// Runs the timer's ticks that are due by now.
void web_timer_catch_up();
// Milliseconds until the next tick is due (a large value when no timer runs).
double web_timer_ms_to_next();
// How long a wait for the next tick sleeps: until that tick, but no sooner than a frame's
// time (16 ms) after the last such wake: the browser shows no more frames than that, and
// the ticks due meanwhile run together.
double web_frame_wait_ms();
