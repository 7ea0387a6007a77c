// The headless backend's own controls, for the runner, tqtool and in-process tests:
// scripted input, the virtual clock, captures. Nothing in the game core includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Puts the backend back to its start state (no window, no display, tick 0, empty queue,
// no script) so a test can start from scratch.
void hl_reset();

// Queue input at a virtual tick (events for a tick are delivered when the clock reaches
// it, in the order queued). hl_queue_key is a press: key down with its US-keyboard
// character, key up one tick later.
void hl_queue_key(uint32_t tick, uint8_t scan);
void hl_queue_down(uint32_t tick, uint8_t scan);
void hl_queue_up(uint32_t tick, uint8_t scan);
void hl_queue_char(uint32_t tick, uint8_t code);
void hl_queue_activate(uint32_t tick, int active);
void hl_queue_close(uint32_t tick);
void hl_queue_shot(uint32_t tick, const std::string& png_path);
// A file's path or a link's text dropped on the window (PLAT_MSG_DROP, then plat_drop_take).
void hl_queue_drop(uint32_t tick, const std::string& what);
// Reads a runner script (see the README; quoted strings know \" \\ \n \r \t \xHH);
// false with a message in err ("FILE:LINE: what") on a bad line, and then queues nothing.
bool hl_load_script(const std::string& path, std::string& err);

// When set, a wait for input with nothing queued gets an Enter key press at once
// (tqtool uses it so that a loader's "press a key" never blocks).
void hl_set_autokey(int on);
// What plat_touch_only reports (0 at start): 1 plays a device with a touch screen only.
void hl_set_touch_only(int on);
// After this many virtual ticks the backend sends a close request (0 = never); a program
// still running 6000 ticks after it is ended with code 3 and a message, never left to hang.
void hl_set_max_ticks(uint32_t n);
void hl_set_calendar_time(uint32_t seconds);
// 0: the machine has no audio device (plat_sound_open fails). 1 at start.
void hl_set_sound_device(int present);
// 0: the periodic timer cannot be started (plat_timer_start fails). 1 at start.
void hl_set_timer_device(int present);
uint32_t hl_virtual_ticks();

// Display state as the program left it.
const uint8_t* hl_display_pixels();  // 480 rows of hl_display_pitch() bytes; null if closed
int32_t hl_display_pitch();
const uint8_t* hl_display_palette();  // 256 x (r, g, b, flags), 8-bit levels

// Captures.
// Every wave-out volume the program set, in order (the volume starts at 0xFFFFFFFF).
const std::vector<uint32_t>& hl_wave_volume_sets();
// Every sample the sound device played, kept while a WAV path is set (hl_set_wav_path).
const std::vector<uint8_t>& hl_played();
const std::string& hl_log();                         // every byte the start-up console printed
bool hl_write_screen_png(const std::string& path);   // display with its palette
bool hl_write_console_png(const std::string& path);  // the start-up console window
// The one PNG writer, for the captures and the tools: width x height pixels, rows `stride`
// bytes apart; indexed when a palette (256 r, g, b triples) is given, the first alpha_count
// entries see-through by the levels in alpha; otherwise RGB (channels 3) or RGBA with
// straight alpha (4). False on any error, with no partial file left.
struct hl_png_out {
    int width = 0, height = 0;
    const uint8_t* rows = nullptr;
    size_t stride = 0;
    const uint8_t* palette = nullptr;
    const uint8_t* alpha = nullptr;
    int alpha_count = 0;
    int channels = 4;
};
bool hl_png_write_image(const std::string& path, const hl_png_out& img);
// Writes an 8-bit indexed image as PNG; palette is 256 x (r, g, b) in 8-bit levels.
bool hl_png_write(const std::string& path, const uint8_t* pixels, int32_t pitch, int width,
                  int height, const uint8_t* palette_rgb);
// Reads a PNG; indexed images keep their indices (palette returned in 8-bit r, g, b).
struct hl_png_image {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> pixels;   // indexed: 1 byte a pixel; otherwise RGBA, 4 bytes
    std::vector<uint8_t> palette;  // indexed only: 3 bytes an entry
    std::vector<uint8_t> alpha;    // indexed only: transparency per entry (tRNS), may be short
};
bool hl_png_read(const std::string& path, hl_png_image& out, std::string& err);

// Writes 8-bit mono samples as a WAV file at the given rate; false when it cannot.
bool hl_wav_write(const std::string& path, const std::vector<uint8_t>& samples, uint32_t rate);

// Where captures go when the process ends through plat_exit (the runner's options).
void hl_set_log_path(const std::string& path);
void hl_set_console_path(const std::string& path);
void hl_set_wav_path(const std::string& path);
// Writes the captures that have paths set (also done by plat_exit).
void hl_flush_captures();
