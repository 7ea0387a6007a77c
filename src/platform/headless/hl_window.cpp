// The headless backend: no window, a virtual clock that moves only while the program
// waits with nothing to do, scripted input and an 8-bit display kept in memory.
// A run with the same script and calendar time is repeatable to the byte.
#include "platform/headless/headless.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/headless/hl_state.h"

hl_state hl;

// Virtual ticks the program gets to end after the runner's close request before the
// runner gives up on it (a program that never takes messages again would hang).
constexpr uint32_t HL_CLOSE_GRACE = 6000;
static uint32_t hl_close_tick = 0;

void hl_reset() {
    hl = hl_state();
    hl_close_tick = 0;
}

static void hl_push(uint8_t type, uint32_t value) {
    hl.queue.push_back(plat_msg{type, value});
}

// One virtual tick: the timer's callback, then the input of that tick, then the
// runner's close request once the tick limit is reached.
static void hl_sound_play(uint32_t n) {
    if (!hl.sound_open) return;
    // Only a run that writes the capture keeps it (a long run would hold megabytes).
    bool keep = !hl.wav_path.empty();
    for (uint32_t i = 0; i < n; i++) {
        if (keep) hl.played.push_back(hl.ring[hl.play_pos]);
        hl.play_pos = (hl.play_pos + 1) % HL_RING_BYTES;
    }
}

static void hl_advance() {
    hl.vticks++;
    // The device plays the tick's samples before the timer's callback looks at it.
    hl_sound_play(HL_SAMPLES_PER_TICK);
    if (hl.timer_running && hl.timer_tick) hl.timer_tick();
    hl_deliver_due();
    if (hl.max_ticks && !hl.close_sent && hl.vticks >= hl.max_ticks) {
        hl_push(PLAT_MSG_CLOSE, 0);
        hl.close_sent = true;
        hl_close_tick = hl.vticks;
    }
    if (hl.close_sent && hl.vticks - hl_close_tick >= HL_CLOSE_GRACE) {
        std::fprintf(stderr,
                     "tqworm-headless: the program did not end within %u ticks of the "
                     "close request\n",
                     HL_CLOSE_GRACE);
        plat_exit(3);
    }
}

// ---- Window and messages -----------------------------------------------------------

int plat_window_open(const char* title, int, int) {
    hl.window_open = true;
    hl.title = title ? title : "";
    return 1;
}

void plat_window_icon(const uint32_t*, int, int) {}  // nothing shows it

int plat_screen_width() {
    return 1024;
}
int plat_screen_height() {
    return 768;
}
void plat_cursor_show(int show) {
    hl.cursor_shown = show ? 1 : 0;
}

int plat_msg_take(plat_msg* m) {
    hl_deliver_due();
    if (hl.queue.empty()) return 0;
    *m = hl.queue.front();
    hl.queue.pop_front();
    return 1;
}

void plat_msg_wait_input() {
    plat_msg_wait();
}

void plat_msg_wait() {
    hl_deliver_due();
    if (!hl.queue.empty()) return;
    hl_advance();
    if (hl.queue.empty() && hl.autokey) {
        hl_push(PLAT_MSG_KEYDOWN, 0x1C);
        hl_push(PLAT_MSG_CHAR, 13);
        hl_push(PLAT_MSG_KEYUP, 0x1C);
    }
}

void plat_wait_ticks(const std::atomic<uint32_t>* ticks, uint32_t seen) {
    // Without a running timer nothing would ever change the counter: one tick, then
    // back to the caller, whose loop meets the runner's close request in time.
    for (int i = 0; i < 100000 && ticks->load() == seen; i++) {
        hl_advance();
        if (!hl.timer_running) break;
    }
}

// ---- Start-up console surface --------------------------------------------------------

plat_con_surface& plat_con_target() {
    return hl.console;
}

void plat_con_log(const char* text) {
    if (text) hl.log += text;
}

// ---- Display ---------------------------------------------------------------------------

int plat_display_open(uint8_t** pixels, int32_t* pitch, int32_t* height) {
    if (!hl.display_open) {
        try {
            hl.display.assign(size_t(HL_PITCH) * HL_H, 0);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        std::memset(hl.palette, 0, sizeof hl.palette);
        hl.display_open = true;
        // The console is no longer visible from here on: this is its final picture.
        if (!hl.console_path.empty() && !hl_write_console_png(hl.console_path))
            std::fprintf(stderr, "tqworm-headless: cannot write %s\n", hl.console_path.c_str());
    }
    *pixels = hl.display.data();
    *pitch = HL_PITCH;
    *height = HL_H;
    return 1;
}

void plat_display_close() {
    hl.display_open = false;
    hl.display.clear();
    hl.display.shrink_to_fit();
}

void plat_display_palette(const uint8_t entries[1024]) {
    std::memcpy(hl.palette, entries, 1024);
}
void plat_display_restore() {}

const uint8_t* hl_display_pixels() {
    return hl.display_open ? hl.display.data() : nullptr;
}
int32_t hl_display_pitch() {
    return HL_PITCH;
}
const uint8_t* hl_display_palette() {
    return hl.palette;
}

// ---- Tick timer -----------------------------------------------------------------------

int plat_timer_start(uint32_t period_ms, void (*tick)()) {
    if (!tick || period_ms == 0) return 0;
    hl.timer_period = period_ms;
    hl.timer_tick = tick;
    hl.timer_running = true;
    return 1;
}

void plat_timer_stop() {
    hl.timer_running = false;
    hl.timer_tick = nullptr;
}

// ---- Sound device ---------------------------------------------------------------------
// The captured samples are the ring's bytes as the device took them; the wave-out volume
// is only kept and reported (there is no output stage to apply it to).

uint32_t plat_sound_open(uint32_t rate) {
    if (!hl.sound_present || rate == 0) return 0;
    hl.ring.assign(HL_RING_BYTES, 128);
    hl.play_pos = 0;
    hl.sound_open = true;
    return HL_RING_BYTES;
}

void plat_sound_close() {
    hl.sound_open = false;
}

int plat_sound_position(uint32_t* offset) {
    if (!hl.sound_open) return 0;
    *offset = hl.play_pos;
    return 1;
}

int plat_sound_write(uint32_t offset, const uint8_t* bytes, uint32_t n) {
    if (!hl.sound_open || offset > HL_RING_BYTES || n > HL_RING_BYTES - offset) return 0;
    std::memcpy(hl.ring.data() + offset, bytes, n);
    return 1;
}

uint32_t plat_wave_count() {
    return hl.sound_open ? 1 : 0;
}
uint32_t plat_wave_volume_get() {
    return hl.wave_volume;
}
void plat_wave_volume_set(uint32_t volume) {
    hl.wave_volume = volume;
    hl.wave_sets.push_back(volume);
}

// ---- Runner controls -------------------------------------------------------------------

void hl_set_autokey(int on) {
    hl.autokey = on != 0;
}
void hl_set_max_ticks(uint32_t n) {
    hl.max_ticks = n;
}
void hl_set_sound_device(int present) {
    hl.sound_present = present != 0;
}
void hl_set_calendar_time(uint32_t seconds) {
    hl.calendar = seconds;
}
uint32_t hl_virtual_ticks() {
    return hl.vticks;
}
const std::vector<uint32_t>& hl_wave_volume_sets() {
    return hl.wave_sets;
}
const std::vector<uint8_t>& hl_played() {
    return hl.played;
}
const std::string& hl_log() {
    return hl.log;
}
void hl_set_log_path(const std::string& path) {
    hl.log_path = path;
}
void hl_set_console_path(const std::string& path) {
    hl.console_path = path;
}
void hl_set_wav_path(const std::string& path) {
    hl.wav_path = path;
}

// ---- Process ----------------------------------------------------------------------------

uint32_t plat_calendar_time() {
    return hl.calendar;
}

const char* plat_exe_dir() {
    static std::string dir = [] {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return std::string();
        std::string path(buf, size_t(n));
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }();
    return dir.c_str();
}

void plat_file_saved(const char*) {}

void plat_exit(int code) {
    hl_flush_captures();
    std::fflush(stdout);
    std::exit(code);
}
