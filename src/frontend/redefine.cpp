// The key redefinition: the twelve steps over the cube picture.
#include "frontend/redefine.h"

#include <cstdio>
#include <cstring>

#include "archive/rhf.h"
#include "platform/platform.h"
#include "shell/keyboard.h"
#include "shell/keymap.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "video/bind.h"
#include "video/text.h"
#include "video/video.h"

struct redefine_text {
    const char* label;
    int16_t dx, dy;
    uint8_t slot;
};

// Rows run up, down, left, right, while slots run up, right, down, left within each group of four.
// The fourth row, XY RIGHT, therefore writes slot 1. Rows must also stay in step with
// redefine_steps, which is indexed by step and not by slot.
constexpr redefine_text REDEFINE[12] = {
    {"XY plane UP:", 32, 72, 0},    {"XY plane DOWN:", 32, 124, 2},
    {"XY plane LEFT:", 0, 87, 3},   {"XY plane RIGHT:", 56, 116, 1},
    {"YZ plane UP:", 128, 72, 4},   {"YZ plane DOWN:", 128, 124, 6},
    {"YZ plane LEFT:", 97, 116, 7}, {"YZ plane RIGHT:", 152, 87, 5},
    {"XZ plane UP:", 48, 23, 8},    {"XZ plane DOWN:", 96, 48, 10},
    {"XZ plane LEFT:", 48, 48, 11}, {"XZ plane RIGHT:", 96, 23, 9},
};

constexpr int32_t CUBE_X = 224, CUBE_Y = 256;
constexpr uint32_t BLINK_TICKS = 36;

static void arrow_draw(const redefine_text& r, const uint8_t* image) {
    if (!image) return;
    pen_x = CUBE_X + r.dx;
    pen_y = CUBE_Y + r.dy;
    v_rle(image);
}

// The key map before a redefinition under way, which a close request puts back: keys not
// yet confirmed with Enter are not the player's choice.
static uint8_t keys_before[12];
static bool keys_redefining = false;

void keys_redefine_cancel() {
    if (!keys_redefining) return;
    std::memcpy(key_map, keys_before, sizeof keys_before);
    keys_redefining = false;
}

void keys_redefine() {
    uint32_t size = 0;
    const uint8_t* cube = rhf_find_sized("BIGCUBE.HPX", &size);
    if (cube && rle_valid(cube, size)) {
        pen_x = CUBE_X;
        pen_y = CUBE_Y;
        v_rle(cube);
    }
    // A touch screen gives only the arrows, Enter and a few buttons: a tap or a button
    // bound to every slot would leave the worm unsteerable, so nothing is bound. The page
    // says what is missing and Esc leaves it with the keys as they were.
    if (plat_touch_only()) {
        pen_color = 166;
        v_text(456, 172, 0, "This page needs");
        v_text(456, 188, 0, "a keyboard.");
        pen_color = 163;
        v_text(432, 440, 0, "[esc]: back");
        do key_wait();
        while (last_scan != SC_ESC);
        return;
    }
    std::memcpy(keys_before, key_map, sizeof keys_before);
    keys_redefining = true;
    for (int step = 0; step < 12; step++) {
        const redefine_text& r = REDEFINE[step];
        pen_color = 163;
        text_x = 456;
        text_y = 220 + 16 * step;
        v_puts(r.label);
        uint32_t start = ticks.load();
        uint32_t shown = 0;
        // Scan code 0 is text typed without a key of its own: no key to bind.
        do {
            if (ticks.load() - start >= shown * BLINK_TICKS) {
                arrow_draw(r,
                           shown % 2 ? redefine_steps[step].image_hi : redefine_steps[step].image);
                shown++;
            }
        } while (msg_poll() == 0 || last_scan == 0);
        pen_color = 166;
        v_puts(key_name(last_scan));
        key_map[r.slot] = last_scan;
        arrow_draw(r, redefine_steps[step].image);
    }
    pen_color = 163;
    v_text(432, 440, 0, "[enter]: OK  [esc]: reset");
    key_wait();
    keys_redefining = false;
    if (last_scan == SC_ESC) std::memcpy(key_map, key_defaults, sizeof key_defaults);
}
