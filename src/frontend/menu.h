// Menu pages: the records they are made of, their drawing (labels, highlight brackets,
// sliders, value fields, help lines, the sound scope) and the arrow-key navigation.
#pragma once

#include <cstdint>

// One line of a menu page. Record 0 is the title (kind 0); a record without a label
// ends the page. Kind 0 lines cannot be highlighted; other kinds say what the item does.
struct menu_item {
    uint16_t x;
    uint16_t y;
    uint16_t kind;
    const char* label;  // big font
    const char* help;   // small font, Windows-1251, ending at column 630 while highlighted
};

// Item kinds with a widget beside the label.
enum : uint16_t {
    KIND_MASTER_VOLUME = 9,
    KIND_MUSIC_VOLUME = 10,
    KIND_SFX_VOLUME = 11,
    KIND_CONTROL_TYPE = 14,
    KIND_MIX_BUFFER = 32,
};

// The page being shown; none leaves the menu.
extern const menu_item* cur_menu;

// The version text drawn on the main page.
extern const char* const menu_version;

void menu_draw();
// The stripes of the page's right half, into v_back (the help screen has them too).
void menu_stripes();
void menu_mark(const menu_item& item);
void menu_unmark(const menu_item& item);
void menu_slider(uint16_t value, uint16_t step, uint16_t positions);
void menu_field(const char* text);
void menu_scope(uint16_t x, uint16_t y);

// Width of a label as the highlight brackets enclose it: 10 plus, for every character
// with a big-font glyph, its width and 2 (16-bit arithmetic).
uint16_t menu_label_width(const char* label);

// What the pages make of the keys (frontend/pages.cpp). menu_enter reports whether the
// page must be drawn afresh with the highlight on its first item.
bool menu_enter(const menu_item& item);
void menu_left(const menu_item& item);
void menu_right(const menu_item& item);

// The navigation loop over cur_menu until it is none (returns at once if it is none):
// START GAME leaves it with a new game set up, QUIT with quit_flag set.
void menu_run();
