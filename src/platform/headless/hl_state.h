// The headless backend's state, shared by its files (clock and messages, script,
// captures). Nothing outside src/platform/headless/ includes this.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/common/plat_common.h"
#include "platform/common/plat_frame.h"
#include "platform/platform.h"

enum hl_event_kind : uint8_t {
    HL_EV_PRESS,  // key down + its US character (computed at delivery, from the shift state)
    HL_EV_TYPED,  // key down + a given character (text)
    HL_EV_DOWN,
    HL_EV_UP,
    HL_EV_CHAR,
    HL_EV_ACTIVATE,
    HL_EV_CLOSE,
    HL_EV_SHOT,
    HL_EV_DROP,  // a file or link dropped on the window (path holds it)
};

struct hl_event {
    uint8_t kind;
    uint8_t scan;
    uint32_t value;
    std::string path;
};

// A pixel image in 8-bit RGB, for the console capture.
struct hl_rgb_image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The message queue, read from head on: a deque would allocate as the global state is
// constructed, before main, where running out of memory could only abort.
struct hl_msg_queue {
    std::vector<plat_msg> msgs;
    size_t head = 0;

    bool empty() const { return head == msgs.size(); }
    void push_back(const plat_msg& m) { msgs.push_back(m); }
    plat_msg pop_front() {
        plat_msg m = msgs[head++];
        if (head == msgs.size()) {
            msgs.clear();
            head = 0;
        }
        return m;
    }
};

struct hl_state {
    bool window_open = false;
    std::string title;
    int cursor_shown = 1;

    hl_msg_queue queue;
    // What was dropped and not yet taken, and the one taken last.
    std::vector<std::string> dropped;
    std::string drop_taken;
    // Scripted input by virtual tick; a multimap keeps the order of queueing per tick.
    std::multimap<uint32_t, hl_event> script;
    uint8_t shift_keys = 0;  // bit 0 left shift held, bit 1 right shift held

    uint32_t vticks = 0;
    uint32_t max_ticks = 0;
    bool close_sent = false;
    bool autokey = false;
    bool touch_only = false;  // what plat_touch_only reports
    uint32_t calendar = 0;

    bool timer_present = true;  // false: plat_timer_start fails
    bool timer_running = false;
    uint32_t timer_period = 0;
    void (*timer_tick)() = nullptr;

    plat_con_surface console;
    bool display_open = false;
    std::vector<uint8_t> display;
    uint8_t palette[1024] = {};

    std::string log;
    bool log_short = false;  // memory ran out for more of the log
    std::string log_path, console_path, wav_path;
    std::vector<uint8_t> played;  // every sample the sound device played
    bool played_short = false;    // memory ran out for more of them

    bool sound_present = true;  // false: a machine without an audio device
    bool sound_open = false;
    std::vector<uint8_t> ring;  // the device's looping buffer
    uint32_t play_pos = 0;
    uint32_t wave_volume = 0xFFFFFFFFu;
    std::vector<uint32_t> wave_sets;  // every value the program set, in order
};

extern hl_state hl;  // the one instance, hl_window.cpp (hl_reset starts it afresh)

// Row pitch of the headless display: wider than 640 so that pitch mistakes show.
constexpr int32_t HL_PITCH = 704;
static_assert(HL_PITCH >= PLAT_DISP_W);
// Samples the sound device plays per virtual tick (10 ms at 44100).
constexpr uint32_t HL_SAMPLES_PER_TICK = 441;

// One virtual tick: the device plays, the timer's callback runs, input of the tick comes.
void hl_advance();
// The sound device plays n samples from its ring (kept for the WAV capture when asked).
void hl_sound_advance(uint32_t n);
// Hands the events due at the current virtual tick to the message queue.
void hl_deliver_due();
// The console surface as an RGB image.
hl_rgb_image hl_console_image();
bool hl_rgb_png_write(const std::string& path, const hl_rgb_image& img);
