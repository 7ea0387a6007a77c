// Gamepads as a keyboard, for every backend that has them: buttons, the D-pad and the left
// stick become the key messages the keyboard gives, so menus, key redefinition and both
// control types work unchanged. Free of SDL and the web so tests can check it directly.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The buttons the mapping knows (a backend translates its own numbering to these).
enum plat_pad_button : uint8_t {
    PLAT_PAD_A,
    PLAT_PAD_B,
    PLAT_PAD_X,
    PLAT_PAD_Y,
    PLAT_PAD_BACK,
    PLAT_PAD_START,
    PLAT_PAD_LSHOULDER,
    PLAT_PAD_RSHOULDER,
    PLAT_PAD_UP,
    PLAT_PAD_DOWN,
    PLAT_PAD_LEFT,
    PLAT_PAD_RIGHT,
    PLAT_PAD_OTHER,  // everything else: no key
};

// The key a button stands for: its scan code, and the character a keyboard sends after its
// key down (0: none). A gives Enter, B and Back give Esc, Start gives P, X and the shoulder
// buttons hold the left Shift (the boost), the D-pad gives the arrows.
struct plat_pad_key {
    uint8_t scan;
    uint8_t ch;
};
constexpr plat_pad_key plat_pad_key_of(plat_pad_button b) {
    switch (b) {
        case PLAT_PAD_A:
            return {0x1C, 13};
        case PLAT_PAD_B:
        case PLAT_PAD_BACK:
            return {0x01, 27};
        case PLAT_PAD_START:
            return {0x19, 'p'};
        case PLAT_PAD_X:
        case PLAT_PAD_LSHOULDER:
        case PLAT_PAD_RSHOULDER:
            return {0x2A, 0};
        case PLAT_PAD_UP:
            return {0x48, 0};
        case PLAT_PAD_DOWN:
            return {0x50, 0};
        case PLAT_PAD_LEFT:
            return {0x4B, 0};
        case PLAT_PAD_RIGHT:
            return {0x4D, 0};
        default:
            return {0, 0};
    }
}

// The left stick's positions: full deflection is 32767. A push counts past the press level
// and lasts until the stick falls back below the release level, so a stick resting near
// the press level does not chatter; one key down per push, no repeats.
constexpr int PLAT_PAD_PRESS = 16000, PLAT_PAD_RELEASE = 10000;

// What one pad holds. Shift is counted over every pad and button (shift_held), so that
// letting go of one of two held shift buttons does not end the boost.
struct plat_pad {
    int32_t x = 0, y = 0;  // left stick, y positive downwards
    uint8_t stick = 0;     // scan code of the arrow the stick holds down (0: none)
    bool shift[3] = {};    // X, left and right shoulder held
};

// Messages one event makes (at most a key up, a key down and its character).
struct plat_pad_msgs {
    int n = 0;
    plat_msg m[4];
    void add(uint8_t type, uint32_t value) { m[n++] = plat_msg{type, value}; }
};

inline int plat_pad_shift_slot(plat_pad_button b) {
    return b == PLAT_PAD_X ? 0 : b == PLAT_PAD_LSHOULDER ? 1 : b == PLAT_PAD_RSHOULDER ? 2 : -1;
}

inline plat_pad_msgs plat_pad_on_button(plat_pad& p, int& shift_held, plat_pad_button b,
                                        bool down) {
    plat_pad_msgs out;
    plat_pad_key k = plat_pad_key_of(b);
    if (!k.scan) return out;
    int slot = plat_pad_shift_slot(b);
    if (slot >= 0) {
        if (p.shift[slot] == down) return out;  // no change
        p.shift[slot] = down;
        shift_held += down ? 1 : -1;
        // Only the first shift down and the last shift up are keyboard events.
        if (down && shift_held == 1) out.add(PLAT_MSG_KEYDOWN, k.scan);
        if (!down && shift_held == 0) out.add(PLAT_MSG_KEYUP, k.scan);
        return out;
    }
    out.add(down ? PLAT_MSG_KEYDOWN : PLAT_MSG_KEYUP, k.scan);
    if (down && k.ch) out.add(PLAT_MSG_CHAR, k.ch);
    return out;
}

// axis 0: left stick across, 1: left stick down; other axes are not used.
inline plat_pad_msgs plat_pad_on_axis(plat_pad& p, int axis, int32_t value) {
    plat_pad_msgs out;
    if (axis == 0) {
        p.x = value;
    } else if (axis == 1) {
        p.y = value;
    } else {
        return out;
    }
    // The arrow held now keeps on while its own direction stays past the release level.
    auto along = [&p](uint8_t scan) {
        return scan == 0x4D ? p.x : scan == 0x4B ? -p.x : scan == 0x50 ? p.y : -p.y;
    };
    uint8_t want = p.stick;
    if (!want || along(want) < PLAT_PAD_RELEASE) {
        want = 0;
        int32_t ax = p.x < 0 ? -p.x : p.x, ay = p.y < 0 ? -p.y : p.y;
        if (ax >= ay && ax > PLAT_PAD_PRESS) want = p.x > 0 ? 0x4D : 0x4B;
        if (ay > ax && ay > PLAT_PAD_PRESS) want = p.y > 0 ? 0x50 : 0x48;
    }
    if (want == p.stick) return out;
    if (p.stick) out.add(PLAT_MSG_KEYUP, p.stick);
    if (want) out.add(PLAT_MSG_KEYDOWN, want);
    p.stick = want;
    return out;
}

// A pad that goes away lets go of what it held.
inline plat_pad_msgs plat_pad_on_remove(plat_pad& p, int& shift_held) {
    plat_pad_msgs out;
    if (p.stick) out.add(PLAT_MSG_KEYUP, p.stick);
    int held = p.shift[0] + p.shift[1] + p.shift[2];
    shift_held -= held;
    if (held && shift_held == 0) out.add(PLAT_MSG_KEYUP, 0x2A);
    p = plat_pad{};
    return out;
}
