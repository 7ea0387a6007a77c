// What the SDL backend's files share: the window and renderer, presentation, and the
// tick timer's wait for the main thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

extern SDL_Window* sdl_window;
extern SDL_Renderer* sdl_renderer;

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

// Creates the renderer that is cheapest here (SDL_RENDER_DRIVER overrides the choice).
SDL_Renderer* sdl_renderer_create(SDL_Window* window);
bool sdl_renderer_is_software();
// The streaming textures' pixel layout: 32-bit, 0xXXRRGGBB in memory order of a uint32_t.
uint32_t sdl_texture_format();

// Creates the console texture and sets up scaling (after the renderer exists).
bool sdl_present_init();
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
// Whole-number scaling only where the output holds at least one 640 x 480 frame.
void sdl_present_update_scale();

bool sdl_timer_running();
// Sleeps until the next tick or the timeout, whichever is first.
void sdl_wait_tick(uint32_t timeout_ms);
uint32_t sdl_timer_period_ms();
