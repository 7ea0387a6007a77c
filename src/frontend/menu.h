// Menu pages: the records they are made of, their drawing (labels, highlight brackets,
// sliders, value fields, help lines, the sound scope) and the arrow-key navigation.
#pragma once

#include <cstdint>

// One line of a menu page. Record 0 is the title (ITEM_TITLE); a record without a label
// ends the page. Title lines cannot be highlighted; other kinds say what the item does.
struct menu_item {
    uint16_t x;
    uint16_t y;
    uint16_t kind;      // a menu_item_kind
    const char* label;  // big font
    const char* help;   // small font, Windows-1251, ending at column 630 while highlighted
};

// What an item does. The volumes, the control type, the mix buffer and the default keys
// have a widget beside the label.
enum menu_item_kind : uint16_t {
    ITEM_TITLE = 0,
    ITEM_START_GAME = 1,
    ITEM_SOUND_SETUP = 2,
    ITEM_KEYBOARD_SETUP = 3,
    ITEM_HELP = 4,
    ITEM_HIGH_SCORES = 5,
    ITEM_CREDITS = 6,
    ITEM_QUIT = 7,
    ITEM_BACK_TO_MAIN = 8,  // BACK of the sound, keyboard and credits pages
    ITEM_MASTER_VOLUME = 9,
    ITEM_MUSIC_VOLUME = 10,
    ITEM_SFX_VOLUME = 11,
    ITEM_TEST_MUSIC = 12,
    ITEM_TEST_SFX = 13,
    ITEM_CONTROL_TYPE = 14,
    ITEM_REDEFINE_KEYS = 15,
    ITEM_SONG_FIRST = 16,  // ..ITEM_SONG_LAST: a song of the music test
    ITEM_SONG_LAST = 25,
    ITEM_BACK_TO_SOUND = 26,  // BACK of the music and effect tests
    ITEM_SFX_FIRST = 27,      // ..ITEM_SFX_LAST: an effect of the effect test
    ITEM_SFX_LAST = 31,
    ITEM_MIX_BUFFER = 32,    // not in the V1.10 build
    ITEM_DEFAULT_KEYS = 33,  // the arrow keys back in every slot
    ITEM_INFO = 128,         // a line that does nothing (the credits)
};

extern const menu_item* cur_menu;       // the page being shown; null leaves the menu
extern const char* const menu_version;  // "V1.11" (V1.10 build: "V1.10"), on the main page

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
// START GAME leaves it with a new game set up, QUIT with quit_flag set, a file dropped on the
// window with win_drops set.
void menu_run();
