// What the SDL backend's files share: the window and renderer, presentation, and the
// tick timer's wait for the main thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/common/plat_common.h"
#include "platform/common/plat_frame.h"

extern SDL_Window* sdl_window;  // the one window, null until plat_window_open
// The graphics card's renderer; null where the backend draws into the window's own image
// (sdl_draw.cpp), and while there is no window.
extern SDL_Renderer* sdl_renderer;
// Set when plat_window_open could not open the window (its reason is on standard error).
extern bool sdl_window_failed;

// What the window shows (sdl_present.cpp presents it, sdl_display.cpp opens the display).
extern plat_con_surface sdl_con;  // the start-up console's pixels
extern plat_frame sdl_frame;      // the display's pixels, palette and last shown frame
extern bool sdl_disp_open;        // between plat_display_open and plat_display_close

// Starts SDL's video part once; false with SDL's reason in SDL_GetError().
bool sdl_video_init();
// On X11: a broken connection to the server ends the program at once.
void sdl_display_guard();
// Queues one message for plat_msg_take.
void sdl_push_msg(uint8_t type, uint32_t value);

// Gamepads: starts SDL's game controller part (pads come and go as events); takes one
// SDL event if it is a gamepad's, turning it into key messages.
void sdl_pad_init();
bool sdl_pad_event(const SDL_Event& e);

// The renderer of a graphics card where there is one, or null: the backend then draws into
// the window's own image (SDL_RENDER_DRIVER overrides the choice; "software" asks for that).
SDL_Renderer* sdl_renderer_create(SDL_Window* window);
// The streaming textures' pixel layout: 32-bit, 0xXXRRGGBB in memory order of a uint32_t.
uint32_t sdl_texture_format();

// The picture scaled into the window (sdl_draw.cpp): whether the window can be drawn into;
// the display's changed rectangles of the picture (whole: everything, the bars around the
// picture too) or the console drawn, scaled by plat_scaling_mode, and shown (false when that
// failed); and the renderer's textures given up after the renderer lost them.
constexpr int SDL_DRAW_RECTS = 64;  // changed rectangles a frame may have, at most
bool sdl_draw_ready();
bool sdl_draw_display(const uint8_t* pixels, const uint32_t pal[256], const SDL_Rect* rects,
                      int count, bool whole);
bool sdl_draw_console(const uint32_t* rgb);
void sdl_draw_reset();

// Readies presentation once the window and its renderer (if any) exist.
bool sdl_present_init();
// Reads the refresh rate of the window's display (60 where it is unknown or unlikely).
void sdl_present_read_refresh();
// Presents the console (before the display opens) or the display when a frame is due:
// at most once per refresh, and only when something changed (or after force).
void sdl_present_if_due();
void sdl_present_force();
// Presents what is due now or, with the last presentation less than a refresh ago, as soon
// as the refresh allows: afterwards the window shows the frame as it stands.
void sdl_present_settle();
// Time between presentations, in milliseconds (one display refresh).
uint32_t sdl_present_interval_ms();
// Desktop full screen, or a window (Alt+Enter switches).
bool sdl_full_screen();
void sdl_set_full_screen(bool on);
// The largest whole multiple of 640 x 480 that fits the usable part of the window's
// screen, its frame included (at least 640 x 480).
void sdl_window_whole_size(int* w, int* h);

bool sdl_timer_running();
// Sleeps until the next tick or the timeout, whichever is first.
void sdl_wait_tick(uint32_t timeout_ms);
uint32_t sdl_timer_period_ms();
