// The window procedure, the keyboard state it keeps, and the wait and poll routines:
// the only places where the program takes messages.
#pragma once

#include <cstdint>

// Messages as the window procedure sees them (numbered as the Windows ones are).
enum : uint32_t {
    TQ_WM_DESTROY = 0x0002,
    TQ_WM_ACTIVATEAPP = 0x001C,
    TQ_WM_CLOSE = 0x0010,
    TQ_WM_KEYDOWN = 0x0100,
    TQ_WM_KEYUP = 0x0101,
    TQ_WM_CHAR = 0x0102,
    TQ_WM_DROPFILES = 0x0233,
};

// Scan codes the program's own logic tests (PC set 1).
enum : uint8_t {
    SC_ESC = 0x01,
    SC_BACKSPACE = 0x0E,
    SC_T = 0x14,
    SC_P = 0x19,
    SC_ENTER = 0x1C,
    SC_A = 0x1E,
    SC_LSHIFT = 0x2A,
    SC_Z = 0x2C,
    SC_RSHIFT = 0x36,
    SC_UP = 0x48,
    SC_KP_MINUS = 0x4A,
    SC_LEFT = 0x4B,
    SC_RIGHT = 0x4D,
    SC_KP_PLUS = 0x4E,
    SC_DOWN = 0x50,
};

// Scan code of the most recent key-down.
extern uint8_t last_scan;
// Key-downs seen since the last clear (wraps at 256).
extern uint8_t key_count;
// 1 after a key-down of either shift key, 0 after a key-up of either.
extern uint8_t shift_down;
// Character code of the most recent character message; also the glyph register.
extern uint8_t text_char;

// Files or links dropped on the window that the program has not yet opened (each one is
// taken with plat_drop_take); the menu leaves for them.
extern uint8_t win_drops;

// The program's window (the backend has only one).
extern void* main_window;
// What the window procedure does on a close request (nothing set: the process ends)
// and on activation (active 0 or 1). The program's top sets them at start-up.
extern void (*win_close_hook)();                    // app/: app_close
extern void (*win_activate_hook)(uint32_t active);  // video/: v_activate

// lparam carries the scan code in bits 16..23, as a Windows key message does.
int32_t win_proc(void* window, uint32_t msg, uint32_t wparam, uint32_t lparam);

uint8_t key_wait();
uint8_t msg_poll();
// msg_poll for a loop that only waits for a key, animating meanwhile (the start of an
// attempt, a pause): a game record being watched shows such a wait for two seconds at most.
uint8_t msg_poll_idle();
void key_flush();
void key_flush_wait();
// Waits until the game clock has moved on from what the game last read of it, taking no
// message (the worm's retraction, the time-out box, a fade): in a recorded game a unit of
// its record, played back from it; outside a game, the tick counter's next tick.
void msg_wait_tick();
