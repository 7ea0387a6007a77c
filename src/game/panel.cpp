// The status panel at the right edge of the play screen: the striped frame and labels in
// the background, the values drawn on the screen as they change, and the training mark.
#include "game/panel.h"

#include <cstdio>

#include "game/game.h"
#include "game/worm.h"
#include "shell/keyboard.h"
#include "sound/sound.h"
#include "video/bind.h"
#include "video/text.h"
#include "video/video.h"

// Pixel width of the text each field drew last (the score keeps none).
static uint8_t charges_w, length_w, time_w, lives_w;

void panel_frame() {
    pen_color = 98;
    for (int32_t y = 0; y <= 478; y += 2) {
        pen_x = 604;
        pen_y = y;
        pen_w = 36;
        v_hline_to(v_back);
    }
    v_bigtext_back(572, 0, 26, "SCORE\nCHARGES\nLENGTH\nTIME\nLIVES");
}

// Copies a w x 16 block at (x, y) from the background onto the screen.
static void panel_restore(int32_t x, int32_t y, uint32_t w) {
    pen_x = x;
    pen_y = y;
    pen_w = w;
    pen_h = 16;
    v_blit(v_back + y * v_pitch + x, v_pitch);
}

// Restores the old value's area (one pixel wider than its text), then draws the new text
// right-aligned against the screen edge.
static void panel_field(uint8_t* width, int32_t y, const char* text) {
    uint32_t old = uint32_t(*width) + 1;
    panel_restore(640 - int32_t(old), y, old);
    int n = 0;
    while (text[n]) n++;
    *width = uint8_t(8 * n);
    text_x = 640 - *width;
    text_y = y;
    v_puts(text);
}

void panel_update(uint8_t flags) {
    char text[32];
    pen_color = 163;
    if (flags & PANEL_SCORE) {
        int n = std::snprintf(text, sizeof text, "%u", unsigned(score));
        int32_t x = 640 - 8 * n;
        panel_restore(x, 10, uint32_t(8 * n));
        pen_color = 163;
        text_x = x;
        text_y = 10;
        v_puts(text);
    }
    if (flags & PANEL_CHARGES) {
        std::snprintf(text, sizeof text, "%u", unsigned(charges_left));
        panel_field(&charges_w, 36, text);
    }
    if (flags & PANEL_LENGTH) {
        std::snprintf(text, sizeof text, "%u", unsigned(worm_length));
        panel_field(&length_w, 62, text);
    }
    if (flags & (PANEL_TIME | PANEL_TIME_QUIET)) {
        if (time_left < 11) {
            pen_color = 52;
            // The alarm ticks once a second; redraws for other reasons stay silent.
            if (!(flags & PANEL_TIME_QUIET))
                sfx_play(sfx_sample[SFX_TICK], 14, sfx_length(SFX_TICK, 2205));
        }
        std::snprintf(text, sizeof text, "%u:%u", unsigned(charge_timer), unsigned(time_left));
        panel_field(&time_w, 88, text);
        pen_color = 163;
    }
    if (flags & PANEL_LIVES) {
        std::snprintf(text, sizeof text, "%u", unsigned(lives));
        panel_field(&lives_w, 114, text);
    }
}

void training_mark() {
    pen_x = 0;
    pen_y = 0;
    pen_w = 16;
    pen_h = 16;
    pen_color = 0;
    v_box();
    if (scoring == 1) return;
    pen_color = 61;
    pen_x = 0;
    pen_y = 0;
    pen_w = 16;
    pen_h = 16;
    v_box();
    pen_color = 0;
    text_x = 3;
    text_y = 1;
    text_char = 'T';
    v_glyph();
}
