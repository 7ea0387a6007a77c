// The 640 x 480 8-bit display, its palette, the screen-shaped buffers and the
// pen-driven drawing primitives with run-length (".HPX") images.
#pragma once

#include <cstdint>

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;

extern uint8_t* v_screen;   // the display's pixels
extern uint8_t* v_target;   // where the primitives draw: v_screen, or a copy while inactive
extern int32_t v_pitch;     // bytes per row of every buffer
extern uint32_t v_size;     // bytes of one whole screen (480 * v_pitch)
extern uint8_t* v_back;     // background picture, repaired from
extern uint8_t* v_save;     // spare copy of a screen (the teleport challenge keeps one)
extern uint8_t* v_palette;  // the game palette (768 bytes of 6-bit levels)
// The sound scope's 128 x 16 image (allocated at start-up with the screen buffers).
constexpr uint32_t SCOPE_BUF_SIZE = 2048;
extern uint8_t* scope_buf;  // the sound scope's image

// 1 once the palette has first been loaded.
extern uint8_t video_ready;

uint32_t v_init(void* window);
// Set when v_init failed because the display buffer could not be allocated.
extern uint8_t v_init_no_memory;
void v_done();
void v_restore();
// The window went to the background (0) or came back (1): in the background all
// drawing goes to a copy of the screen, which is shown again on return.
void v_activate(uint32_t active);
void v_clear();
void v_set_palette(const uint8_t* palette);

// The pen, set by the caller before each primitive.
extern int32_t pen_x, pen_y;
extern uint32_t pen_w, pen_h;  // size of a box or line
extern uint8_t pen_color;      // palette index

void v_rle(const uint8_t* image);
void v_rle_to(const uint8_t* image, uint8_t* buffer);
// Decodes a checked image (rle_valid) at the start of pixels, rows pitch bytes apart; the
// pixels it skips keep what they held.
void v_rle_unpack(const uint8_t* image, uint8_t* pixels, int32_t pitch);
void v_hline();
void v_hline_to(uint8_t* buffer);
void v_vline();
void v_box();
void v_frame();
void v_blit(const uint8_t* source, int32_t source_pitch);

// Checks that a run-length image of `size` bytes decodes inside its bytes, and that
// every row stays within its width and the image within the screen.
bool rle_valid(const uint8_t* image, uint32_t size);
