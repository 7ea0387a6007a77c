// The narrow platform layer between the game and the machine: window and messages,
// the start-up console surface, the 8-bit display, the tick timer, the sound device and
// the process. This header is the whole interface: the game core calls nothing else of a
// backend, and backends never call into the game core.
//
// Every backend (sdl/ the real window, headless/ tests and tools, web/ a page in a
// browser, null/ the least that links) defines every call below, except those marked
// OPTIONAL: a backend that leaves one out links its default from platform/common/defaults/
// (named in the backend's DEFAULTS in src/CMakeLists.txt). Each backend keeps the calls of
// one section in a file of the same name: <prefix>_window.cpp, _display.cpp, _timer.cpp,
// _sound.cpp, _process.cpp, and its entry in main.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- Messages ---------------------------------------------------------------------
// What the window procedure of the game receives. Key messages carry the PC set-1
// scan code (extended flag dropped); a key down is followed by its character
// (one Windows-1251 byte, control characters 13, 27, 8, 9 and 1..26 included).
enum plat_msg_type : uint8_t {
    PLAT_MSG_KEYDOWN = 1,
    PLAT_MSG_KEYUP = 2,
    PLAT_MSG_CHAR = 3,
    PLAT_MSG_ACTIVATE = 4,  // value 0: the program lost the foreground, 1: got it back
    PLAT_MSG_CLOSE = 5,     // close request (window button, Alt+F4, runner's close)
    PLAT_MSG_DESTROY = 6,
    PLAT_MSG_DROP = 7,  // a file or a link was dropped on the window: plat_drop_take gives it
};

struct plat_msg {
    uint8_t type;
    uint32_t value;  // scan code, character byte or activation flag
};

// Opens the 640 x 480 window with its title, centred; shows it. Returns 0 on failure
// (the SDL backend also writes SDL's reason to standard error).
int plat_window_open(const char* title, int width, int height);
// OPTIONAL (default: nothing). Gives the open window an icon: width x height pixels
// 0xAARRGGBB, row by row (copied; a backend without window icons ignores it). Without a
// call the window has none.
void plat_window_icon(const uint32_t* argb, int width, int height);
// Desktop size in pixels (the metrics the window is centred with).
int plat_screen_width();
int plat_screen_height();
void plat_cursor_show(int show);
// OPTIONAL (default: nothing). The game's text entry (the hall of fame's name) begins
// (on = 1) or has ended (on = 0). A backend whose device may lack a keyboard (a touch
// screen) brings up its on-screen one meanwhile; the characters come as PLAT_MSG_CHAR.
void plat_text_entry(int on);
// OPTIONAL (default: 0). 1 when the only input is likely a touch screen, so that a page
// that cannot do without keys (the key redefinition) says so.
int plat_touch_only();

// OPTIONAL (default: none ever). What was dropped on the window, oldest first, one for each
// PLAT_MSG_DROP: a file's path (a backend without files of its own writes the bytes to one
// first) or a link's text. The text stays valid until the next call; null when none is left.
const char* plat_drop_take();
// OPTIONAL (default: nothing). One line for the player beside the game's picture (the web
// page shows it under the canvas): why a file or link given to the game was refused. The
// game also writes it to standard error and shows it on its own screen.
void plat_notice(const char* line);
// OPTIONAL (default: nothing). The player is done with the game where a page that started it
// would take him back: Esc at the main menu, or a game of the level script given at start has
// ended (lost or won, not left) and the menu comes back. A backend started by another page to
// play a script (the web level editor's Play) returns to that page; elsewhere the game goes on
// (its menu ignores Esc).
void plat_menu_back();

// Takes one pending message; returns 0 when the queue is empty. Never waits.
int plat_msg_take(plat_msg* m);
// Waits until a message is pending or the next timer tick has come, whichever is
// first; presents the display meanwhile when a frame is due. The only place where
// the program waits for input.
void plat_msg_wait();
// OPTIONAL (default: plat_msg_wait). For a caller that waits for input alone (a prompt:
// nothing it waits on changes at a tick): waits until a message is pending, with the
// display presented first. A backend may return at the next tick instead, as plat_msg_wait
// does (the headless one does, so that its virtual clock runs as before); the caller loops
// either way.
void plat_msg_wait_input();
// Sleeps until *ticks differs from seen (the timer thread changes it). Presents the
// display when a frame is due, as plat_msg_wait does.
void plat_wait_ticks(const std::atomic<uint32_t>* ticks, uint32_t seen);

// ---- Start-up console surface ------------------------------------------------------
// The client area of the ordinary window, shown until the display mode is set.
// Colours are 0xRRGGBB.
void plat_con_client(int* left, int* top, int* right, int* bottom);
void plat_con_pixel(int x, int y, uint32_t rgb);
// Fills [left, right) x [top, bottom) with the light-grey background.
void plat_con_fill_bg(int left, int top, int right, int bottom);
// Copies a width x height block from (sx, sy) to (dx, dy) within the surface.
void plat_con_copy(int sx, int sy, int width, int height, int dx, int dy);
// OPTIONAL (default: nothing). Every byte that the console printed, for the headless log
// capture; the windowed backends show what start-up has drawn so far.
void plat_con_log(const char* text);
// The backend's side of the console surface: the pixels of its window that
// platform/common/plat_console.cpp draws on for the four calls above (plat_common.h).
// Called only from platform/common/, never by the game core.
struct plat_con_surface;
plat_con_surface& plat_con_target();

// ---- Display -------------------------------------------------------------------------
// Switches to the 640 x 480 8-bit display. *pixels stays valid until plat_display_close.
// Returns 0 on failure, -1 when the memory for the buffer could not be had. The palette is
// all black until the first plat_display_palette.
int plat_display_open(uint8_t** pixels, int32_t* pitch, int32_t* height);
void plat_display_close();
// 256 entries of red, green, blue, flags (8-bit levels); shows at the next presentation.
void plat_display_palette(const uint8_t entries[1024]);
// OPTIONAL (default: nothing). Restores a lost display surface (nothing to do on most
// backends).
void plat_display_restore();
// How a backend that scales the picture fits it to its window or screen: the largest 4:3
// box, its pixels kept sharp (the default); whole-number factors only (-integer); or the
// whole output, the shape given up (-stretch). Nothing inside the 640 x 480 picture changes.
// Defined once in platform/common/ for every backend: it records the choice in
// plat_scaling_mode, which a backend of a fixed size ignores.
enum plat_scaling : uint8_t {
    PLAT_SCALE_SHARP = 0,
    PLAT_SCALE_INTEGER = 1,
    PLAT_SCALE_STRETCH = 2,
};
void plat_display_scaling(int mode);
extern uint8_t plat_scaling_mode;  // a plat_scaling, PLAT_SCALE_SHARP until chosen

// ---- Tick timer ---------------------------------------------------------------------
// Calls tick every period_ms on a thread of its own (headless: on the main thread at
// each virtual tick). Returns 0 when no periodic source could be started.
int plat_timer_start(uint32_t period_ms, void (*tick)());
void plat_timer_stop();

// ---- Sound device ---------------------------------------------------------------------
// One looping ring of unsigned 8-bit mono samples (128 is the zero line) that plays at
// the given rate from plat_sound_open until plat_sound_close, wrapping from its end to
// its start. The engine never asks the device to start or stop on the way: it keeps the
// ring filled one block ahead of the play position by itself, and whatever the ring holds
// where the device plays is heard (stale bytes replay, nothing is marked as consumed).
//
// Opens the default output for unsigned 8-bit mono at rate samples per second (a backend
// converts when the hardware wants another format). Returns the ring size in bytes, a
// multiple of 4096 of at least 8192, with every byte 128 (silence); or 0 when there is no
// device (then the other calls do nothing and the position query fails).
uint32_t plat_sound_open(uint32_t rate);
void plat_sound_close();
// Play position: the offset in the ring of the first byte the device has not yet taken,
// 0..size-1. It moves forward only (modulo the ring size). Returns 0 when unknown.
// May be called from any thread (the engine calls it from the timer's thread).
int plat_sound_position(uint32_t* offset);
// Copies n bytes into the ring at offset (offset + n <= size); any thread. Returns 0 on
// failure. Bytes ahead of the play position are heard when the position reaches them.
int plat_sound_write(uint32_t offset, const uint8_t* bytes, uint32_t n);
// Wave-out devices whose volume can be set (the open sound device counts as one).
uint32_t plat_wave_count();
// Wave-out volume of device 0: low 16 bits left, high 16 bits right, 0xFFFF each is
// unchanged level. The backend applies it as a gain on output (their mean, for mono) and
// reports back the value last set; 0xFFFFFFFF before any set.
uint32_t plat_wave_volume_get();
void plat_wave_volume_set(uint32_t volume);

// ---- Process ----------------------------------------------------------------------------
// Calendar time in seconds (the headless runner's --time).
uint32_t plat_calendar_time();
// Directory of the running executable, with a trailing separator ("" if unknown): '/', or
// on Windows a backslash as the system gives it (both separate there).
const char* plat_exe_dir();
// The folder where an installed game keeps what it writes for the user (settings and hall of
// fame), with a trailing separator; not made here. "" when the system names none, and then
// *missing (when given) says why in a few words. Defined once for every backend, in
// platform/common/plat_user_dir.cpp.
const char* plat_user_dir(const char** missing);
// Replaces the file at path (UTF-8; its folder must exist) with n bytes so that a crash at
// any moment leaves the old file or the new one whole: written to path + ".new", flushed to
// the disk, renamed over the old file and the rename flushed too (on Windows, a write-through
// move). false when it cannot, with the system's reason in why (a few English words).
// Defined once for every backend, in platform/common/plat_file_replace.cpp.
bool plat_file_replace(const char* path, const uint8_t* bytes, size_t n, char* why,
                       size_t why_size);
// OPTIONAL (default: nothing). A file that the program keeps between runs ("tq.cfg") has
// just been written in full. A backend whose files live elsewhere than on a disk (the web
// page's browser storage) stores it there now; the others have nothing to do.
void plat_file_saved(const char* path);
// OPTIONAL (default: zlib). Deflate for links: n bytes compressed into a zlib stream
// (RFC 1950) in out; returns its length, 0 when it would pass cap or the backend has no
// compressor (the web page compresses its links itself).
size_t plat_deflate(const uint8_t* in, size_t n, uint8_t* out, size_t cap);
// OPTIONAL (default: zlib). A whole zlib stream inflated into out: 1 with *got bytes; 0 when
// it is damaged, cut short or followed by other bytes; 2 when it holds more than cap bytes.
int plat_inflate(const uint8_t* in, size_t n, uint8_t* out, size_t cap, size_t* got);
// OPTIONAL (default: cannot send). One HTTP POST of n bytes of body, of type content_type,
// to url (http:// or https://, with its path and query), waiting at most timeout_s seconds
// for each step (connecting, sending, the answer). The answer's body goes to answer (at most
// cap bytes, the rest dropped; *got its length). Returns the answer's status (200, 503, ...),
// 0 when none came (no server there, refused, timed out, not an address), or -1 when this
// backend cannot send at all (a call with a null url only asks that). It blocks: the game
// calls it from a thread of its own, never from the game's.
int plat_http_post(const char* url, const char* content_type, const uint8_t* body, size_t n,
                   uint32_t timeout_s, char* answer, size_t cap, size_t* got);
// The answer to --help or --version, UTF-8 text: on standard output; from a Windows program
// that has no standard output and no console to show it in (started from Explorer or a
// shortcut), in a message box. Defined once for every backend, in
// platform/common/plat_info_text.cpp.
void plat_info_text(const char* text);
// Ends the process (captures are flushed first).
[[noreturn]] void plat_exit(int code);
