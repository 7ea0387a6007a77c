// The null backend's window and messages: there is no window and no input, so no message
// comes but those the entry's options ask for (Enter at intervals, a close request timed or
// on a file's arrival); a wait lasts until the next tick or the next of those.
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/null/null_state.h"
#include "platform/platform.h"

uint32_t null_close_after_ms = 0;
uint32_t null_press_every_ms = 0;
const char* null_close_when = nullptr;
uint8_t null_closed = 0;

static std::deque<plat_msg> pending;  // the messages of presses and the close, due by now
static uint32_t next_press_ms = 0;    // when Enter is pressed next (0: not yet planned)
static uint32_t next_look_ms = 0;     // when the close file is looked for next

int plat_window_open(const char*, int, int) {
    return 1;
}

int plat_screen_width() {
    return 640;
}
int plat_screen_height() {
    return 480;
}

void plat_cursor_show(int) {}

// Queues what has come due: Enter as a key down, its character and a key up; the close
// request once.
static void null_due_messages() {
    uint32_t now = null_elapsed_ms();
    if (null_press_every_ms && !null_closed) {
        if (!next_press_ms) next_press_ms = null_press_every_ms;
        if (now >= next_press_ms) {
            pending.push_back({PLAT_MSG_KEYDOWN, 0x1C});
            pending.push_back({PLAT_MSG_CHAR, 13});
            pending.push_back({PLAT_MSG_KEYUP, 0x1C});
            next_press_ms = now + null_press_every_ms;
        }
    }
    bool close = null_close_after_ms && now >= null_close_after_ms;
    if (null_close_when && !null_closed && !close && now >= next_look_ms) {
        std::error_code ec;
        close = std::filesystem::exists(null_close_when, ec);
        next_look_ms = now + 50;
    }
    if (close && !null_closed) {
        pending.push_back({PLAT_MSG_CLOSE, 0});
        null_closed = 1;
    }
}

// Milliseconds until the next message the options plan (UINT32_MAX: none).
static uint32_t null_next_message_in() {
    uint32_t now = null_elapsed_ms(), next = UINT32_MAX;
    if (null_press_every_ms && !null_closed && next_press_ms) next = next_press_ms;
    if (null_close_after_ms && !null_closed) next = std::min(next, null_close_after_ms);
    if (null_close_when && !null_closed) next = std::min(next, next_look_ms);
    return next == UINT32_MAX ? next : next > now ? next - now : 0;
}

int plat_msg_take(plat_msg* m) {
    null_timer_catch_up();
    null_due_messages();
    if (pending.empty()) return 0;
    *m = pending.front();
    pending.pop_front();
    return 1;
}

void plat_msg_wait() {
    if (!pending.empty()) return;
    uint32_t in = null_next_message_in();
    if (in < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(in));
        null_timer_catch_up();
        return;
    }
    null_timer_wait();
}
