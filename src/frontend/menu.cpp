// Drawing of menu pages and the navigation loop: a striped background with the labels,
// brackets around the highlighted item with its slider or value field and help line, and
// a sound scope beside it that moves while the loop waits for a key.
#include "frontend/menu.h"

#include <cstring>

#include "frontend/pages.h"
#include "frontend/redefine.h"
#include "platform/platform.h"
#include "shell/keyboard.h"
#include "shell/keymap.h"
#include "shell/settings.h"
#include "sound/sound.h"
#include "video/text.h"
#include "video/video.h"

const menu_item* cur_menu = nullptr;

#ifdef TQ_V110
const char* const menu_version = "V1.10";
#else
const char* const menu_version = "V1.11";
#endif

constexpr uint8_t MENU_INK = 163;
constexpr uint8_t MENU_STRIPE = 98;

static void hline(int32_t x, int32_t y, int32_t w) {
    pen_x = x;
    pen_y = y;
    pen_w = uint32_t(w);
    v_hline();
}

static void vline(int32_t x, int32_t y, int32_t h) {
    pen_x = x;
    pen_y = y;
    pen_h = uint32_t(h);
    v_vline();
}

// A line from x to the right edge of the screen.
static void hline_to_edge(int32_t x, int32_t y) {
    if (x < SCREEN_W) hline(x, y, SCREEN_W - x);
}

void menu_stripes() {
    pen_color = MENU_STRIPE;
    pen_x = 319;
    pen_w = 320;
    for (pen_y = 0; pen_y <= 476; pen_y += 2) v_hline_to(v_back);
}

void menu_draw() {
    std::memset(v_back, 0, v_size);
    menu_stripes();
    for (const menu_item* m = cur_menu; m->label; m++) v_bigtext_back(m->x, m->y, 26, m->label);
    std::memcpy(v_target, v_back, v_size);
    pen_color = MENU_INK;
    pen_x = 0;
    pen_y = 0;
    pen_w = 16;
    pen_h = 16;
    v_box();
    if (cur_menu == main_page) {
        text_x = 348;
        text_y = 104;
        v_puts(menu_version);
    }
}

uint16_t menu_label_width(const char* label) {
    uint16_t width = 10;
    if (!font_big) return width;
    for (const char* s = label; *s; s++) {
        uint8_t c = uint8_t(*s);
        if (c >= 128) continue;
        const uint8_t* entry = font_big + 4 * c;
        uint32_t off = entry[0] | entry[1] << 8 | entry[2] << 16 | uint32_t(entry[3]) << 24;
        if (off == 0) continue;
        width = uint16_t(width + (font_big[off] | font_big[off + 1] << 8) + 2);
    }
    return width;
}

#ifndef TQ_V110
// The text shown in the mix-buffer-size field.
static const char* mix_buffer_text() {
    switch (mix_exp) {
        case 11:
            return "2K";
        case 12:
            return "4K";
        default:
            return "1K";
    }
}
#endif

void menu_mark(const menu_item& item) {
    int32_t x = item.x, y = item.y;
    pen_color = MENU_INK;
    hline(x - 12, y + 11, 4);
    vline(x - 8, y, 22);
    hline(x - 8, y, 4);
    hline(x - 8, y + 21, 4);
    int32_t width = menu_label_width(item.label);
    hline(x - 8 + width, y + 21, 4);
    hline(x - 8 + width, y, 4);
    vline(x - 5 + width, y, 22);

    pen_x = x - 5 + width;
    pen_y = y + 11;
    switch (item.kind) {
        case ITEM_MASTER_VOLUME:
            menu_slider(master_volume, 1, 15);
            break;
        case ITEM_MUSIC_VOLUME:
            menu_slider(music_volume.load(), 4, 16);
            break;
        case ITEM_SFX_VOLUME:
            menu_slider(sfx_volume.load(), 4, 16);
            break;
        case ITEM_CONTROL_TYPE:
            menu_field(control_type == CONTROL_RELATIVE ? "RELATIVE" : "ABSOLUTE");
            break;
#ifndef TQ_V110
        case ITEM_MIX_BUFFER:
            menu_field(mix_buffer_text());
            break;
#endif
        case ITEM_DEFAULT_KEYS:
            menu_field(std::memcmp(key_map, key_defaults, sizeof key_defaults) == 0 ? "ARROWS"
                                                                                    : "CHANGED");
            break;
        default:
            hline_to_edge(pen_x, pen_y);
            break;
    }

    if (item.help) {
        text_x = 630 - 8 * int32_t(std::strlen(item.help));
        text_y = y + 13;
        v_puts(item.help);
    }
}

void menu_unmark(const menu_item& item) {
    pen_x = 0;
    pen_y = item.y;
    pen_w = SCREEN_W;
    pen_h = 28;
    v_blit(v_back + int32_t(item.y) * v_pitch, v_pitch);
}

// The line from the pen to column 351 and the opening bracket at 352; the serif below
// sits at row Y + 7 on a slider and one row lower on a field.
static void open_bracket(int32_t X, int32_t Y, int32_t low_serif) {
    if (X < 352) hline(X, Y, 352 - X);
    vline(352, Y - 8, 16);
    hline(352, Y - 8, 2);
    hline(352, Y + low_serif, 2);
}

static void close_bracket(int32_t E, int32_t Y, int32_t low_serif) {
    hline_to_edge(E, Y);
    vline(E, Y - 8, 16);
    hline(E - 1, Y - 8, 2);
    hline(E - 1, Y + low_serif, 2);
}

void menu_slider(uint16_t value, uint16_t step, uint16_t positions) {
    int32_t X = pen_x, Y = pen_y;
    open_bracket(X, Y, 7);
    // A value from a damaged settings file never draws notches past the closing bracket.
    uint32_t notches = step ? value / step : 0;
    if (notches > positions) notches = positions;
    for (uint32_t k = 0; k < notches; k++) {
        pen_x = 354 + 3 * int32_t(k);
        pen_y = Y - 6;
        pen_w = 2;
        pen_h = 12;
        v_box();
    }
    close_bracket(354 + 3 * positions, Y, 7);
}

void menu_field(const char* text) {
    int32_t X = pen_x, Y = pen_y;
    open_bracket(X, Y, 8);
    text_x = 354;
    text_y = Y - 6;
    v_puts(text);
    close_bracket(text_x + 2, Y, 8);
}

void menu_scope(uint16_t x, uint16_t y) {
    if (!scope_buf) return;
    std::memset(scope_buf, 0, SCOPE_BUF_SIZE);
#ifdef TQ_V110
    uint32_t stride = 8;
#else
    uint32_t stride = (mix_exp >= 10 && mix_exp <= 12) ? (mix_exp - 9) * 8 : 8;
#endif
    // The timer thread rewrites the block while it mixes: take the columns under the lock.
    uint8_t column[128];
    ds_lock();
    for (uint32_t c = 0; c < 128; c++) column[c] = mix_stage ? mix_stage[c * stride] : 128;
    ds_unlock();
    for (uint32_t c = 0; c < 128; c++) scope_buf[(column[c] / 16) * 128 + c] = MENU_INK;
    pen_x = x;
    pen_y = y;
    pen_w = 128;
    pen_h = 16;
    v_blit(scope_buf, 128);
}

// The nearest selectable record above or below, never the title nor the end marker;
// the same record when there is none.
static const menu_item* menu_step(const menu_item* at, int dir) {
    for (const menu_item* m = at + dir; dir < 0 ? m > cur_menu : m->label != nullptr; m += dir)
        if (m->kind != ITEM_TITLE) return m;
    return at;
}

void menu_run() {
    while (cur_menu) {
        menu_draw();
        key_flush();
        const menu_item* at = cur_menu + 1;
        bool fresh = false;
        while (!fresh) {
            menu_mark(*at);
            while (msg_poll() == 0 && !win_drops) menu_scope(0, uint16_t(at->y + 4));
            menu_unmark(*at);
            // A file dropped on the window is opened by the program's top, from here.
            if (win_drops) {
                cur_menu = nullptr;
                return;
            }
            switch (last_scan) {
                case SC_UP:
                    at = menu_step(at, -1);
                    break;
                case SC_DOWN:
                    at = menu_step(at, 1);
                    break;
                case SC_LEFT:
                    menu_left(*at);
                    break;
                case SC_RIGHT:
                    menu_right(*at);
                    break;
                case SC_ENTER:
                    fresh = menu_enter(*at);
                    break;
                // Nothing leaves the main menu with Esc, but a page that started the game
                // may take the player back.
                case SC_ESC:
                    if (cur_menu == main_page) plat_menu_back();
                    break;
                default:
                    break;
            }
        }
    }
}
