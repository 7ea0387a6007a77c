// The window procedure and the wait and poll routines: platform messages are taken
// here, and nowhere else, and reduced to a few bytes of keyboard state.
#include "shell/keyboard.h"

#include "platform/platform.h"
#include "shell/records/replay.h"
#include "shell/timer.h"

uint8_t last_scan = 0;
uint8_t key_count = 0;
uint8_t shift_down = 0;
uint8_t text_char = 0;
uint8_t win_drops = 0;
void* main_window = nullptr;
void (*win_close_hook)() = nullptr;
void (*win_activate_hook)(uint32_t active) = nullptr;

int32_t win_proc(void* window, uint32_t msg, uint32_t wparam, uint32_t lparam) {
    (void)window;
    switch (msg) {
        case TQ_WM_DESTROY:
            // The quit message it would post is never taken by the program: nothing to do.
            return 0;
        case TQ_WM_CLOSE:
            if (win_close_hook) win_close_hook();
            plat_exit(0);
        case TQ_WM_ACTIVATEAPP:
            if (win_activate_hook) win_activate_hook(wparam);
            return 0;
        case TQ_WM_KEYDOWN: {
            uint8_t scan = static_cast<uint8_t>(lparam >> 16);
            last_scan = scan;
            key_count = static_cast<uint8_t>(key_count + 1);
            if (scan == SC_LSHIFT || scan == SC_RSHIFT) shift_down = 1;
            return 0;
        }
        case TQ_WM_KEYUP: {
            uint8_t scan = static_cast<uint8_t>(lparam >> 16);
            if (scan == SC_LSHIFT || scan == SC_RSHIFT) shift_down = 0;
            return 0;
        }
        case TQ_WM_CHAR:
            text_char = static_cast<uint8_t>(wparam);
            return 0;
        case TQ_WM_DROPFILES:
            if (win_drops < 255) win_drops++;
            return 0;
        default:
            return 0;
    }
}

// 1 while key_flush runs: its polls make one unit of a game's record, not one each.
static uint8_t flushing = 0;

// Takes and dispatches every pending message; returns how many there were. While a game
// is recorded its keys are noted; while one is played back they go to the watcher.
static int msg_take_all() {
    int taken = 0;
    plat_msg m;
    while (plat_msg_take(&m)) {
        ++taken;
        uint8_t scan = uint8_t(m.value & 0xFFu);
        uint32_t scan_param = uint32_t(scan) << 16;
        if (rp_mode == RP_REPLAY &&
            (m.type == PLAT_MSG_KEYDOWN || m.type == PLAT_MSG_KEYUP || m.type == PLAT_MSG_CHAR)) {
            rp_watch_key(m.type, scan);
            continue;
        }
        switch (m.type) {
            case PLAT_MSG_KEYDOWN:
                rp_note_key(1, scan);
                win_proc(main_window, TQ_WM_KEYDOWN, 0, scan_param);
                break;
            case PLAT_MSG_KEYUP:
                rp_note_key(0, scan);
                win_proc(main_window, TQ_WM_KEYUP, 0, scan_param);
                break;
            case PLAT_MSG_CHAR:
                win_proc(main_window, TQ_WM_CHAR, m.value & 0xFFu, 0);
                break;
            case PLAT_MSG_ACTIVATE:
                win_proc(main_window, TQ_WM_ACTIVATEAPP, m.value, 0);
                break;
            case PLAT_MSG_CLOSE:
                win_proc(main_window, TQ_WM_CLOSE, 0, 0);
                break;
            case PLAT_MSG_DESTROY:
                win_proc(main_window, TQ_WM_DESTROY, 0, 0);
                break;
            case PLAT_MSG_DROP:
                win_proc(main_window, TQ_WM_DROPFILES, 0, 0);
                break;
            default:
                break;
        }
    }
    return taken;
}

// Playing back: takes the watcher's messages and waits (at most a tick at a time) until
// the record gives the next unit of this kind.
static void replay_unit(uint8_t kind) {
    for (;;) {
        msg_take_all();
        if (rp_deliver(kind)) return;
        plat_msg_wait();
    }
}

uint8_t key_wait() {
    key_count = 0;
    text_char = 0;
    last_scan = 0;
    if (rp_mode == RP_REPLAY) {
        replay_unit(RP_UNIT_WAIT);
        return key_count ? key_count : 1;
    }
    for (;;) {
        msg_take_all();
        if (key_count != 0) {
            rp_unit_end(RP_UNIT_WAIT);
            return key_count;
        }
        plat_msg_wait_input();
    }
}

uint8_t msg_poll() {
    key_count = 0;
    if (rp_mode == RP_REPLAY) {
        msg_take_all();
        if (!rp_deliver(RP_UNIT_POLL)) {
            plat_msg_wait();
            msg_take_all();
            rp_deliver(RP_UNIT_POLL);
        }
        return key_count;
    }
    // A tick that came after the game last read its clock (while it drew, say) ends this
    // poll at once: waiting for the next one would take a step due at it a tick late.
    bool behind = rp_mode == RP_RECORD && !flushing && ticks.load() != rp_now();
    // With nothing pending, wait once for a message or the next tick, so that the
    // callers' animation loops do not burn the processor.
    if (msg_take_all() == 0 && !behind) {
        plat_msg_wait();
        msg_take_all();
    }
    if (!flushing) rp_unit_end(RP_UNIT_POLL);
    return key_count;
}

uint8_t msg_poll_idle() {
    rp_awaiting_key = 1;
    uint8_t n = msg_poll();
    rp_awaiting_key = 0;
    return n;
}

void msg_wait_tick() {
    if (rp_mode == RP_REPLAY) {
        replay_unit(RP_UNIT_TICK);
        return;
    }
    if (rp_mode == RP_RECORD) {
        uint32_t seen = rp_now();
        if (ticks.load() == seen) timer_wait_change(seen);
        rp_unit_end(RP_UNIT_TICK);
        return;
    }
    // Two reads that agree mean the tick has not moved on yet: wait for it.
    uint32_t a = ticks.load();
    uint32_t b = ticks.load();
    if (a == b) timer_wait_change(a);
}

void key_flush() {
    if (rp_mode == RP_REPLAY) {
        replay_unit(RP_UNIT_FLUSH);
        return;
    }
    flushing = 1;
    while (msg_poll() != 0) {
    }
    flushing = 0;
    rp_unit_end(RP_UNIT_FLUSH);
}

void key_flush_wait() {
    key_flush();
    key_wait();
}
