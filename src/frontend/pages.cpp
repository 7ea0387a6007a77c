// The contents of the menu pages, what Enter and the Left and Right arrows do on each
// kind of item, and the new-game set-up.
#include "frontend/pages.h"

#include <algorithm>
#include <cstring>

#include "frontend/help.h"
#include "frontend/hiscore.h"
#include "frontend/redefine.h"
#include "shell/keymap.h"
#include "frontend/songs.h"
#include "game/game.h"
#include "platform/platform.h"
#include "shell/cp1251.h"
#include "shell/keyboard.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "sound/sound.h"
#include "video/bind.h"
#include "video/text.h"
#include "video/video.h"

// Help lines, drawn in code page 1251.
#define RU_BACK u8"возврат"_cp1251

// Record 0 has to be the title and the last record needs a null label: menu_run puts the highlight
// on cur_menu + 1 without testing its kind, and menu_draw and menu_step stop at the null label.
// Items can otherwise be moved freely here, since menu_enter goes by their kind.
const menu_item main_page[] = {
    {140, 94, ITEM_TITLE, "TORQUAL RUDO VODEDOVEV", nullptr},
    {140, 154, ITEM_START_GAME, "START GAME", u8"начать игру"_cp1251},
    {140, 184, ITEM_SOUND_SETUP, "SOUND SETUP", u8"настройка звука"_cp1251},
    {140, 214, ITEM_KEYBOARD_SETUP, "KEYBOARD SETUP", u8"настройка управления"_cp1251},
    {140, 244, ITEM_HELP, "HELP", u8"помощь"_cp1251},
    {140, 274, ITEM_HIGH_SCORES, "HIGH SCORES", u8"таблица рекордов"_cp1251},
    {140, 304, ITEM_CREDITS, "CREDITS", "PLW"},
    {140, 364, ITEM_QUIT, "QUIT", u8"выход"_cp1251},
    {0, 0, 0, nullptr, nullptr},
};

#ifdef TQ_V110
// No mix-buffer item, and the page sits lower.
constexpr uint16_t SOUND_Y = 108, MIX_ROW = 0;
#else
// The extra row pushes the lines below it down by 30 and the page starts 15 higher to make up for
// it, so its middle stays at row 228: 93 to 363 here, 108 to 348 without the row.
constexpr uint16_t SOUND_Y = 93, MIX_ROW = 30;
#endif
// MIX_ROW closes the gap when the buffer item is absent: TEST MUSIC is at 93 + 150 + 30 = 273,
// below the buffer item at 243, or at 108 + 150 = 258, directly below the effects volume.
const menu_item sound_page[] = {
    {140, SOUND_Y, ITEM_TITLE, "SOUND SETUP", nullptr},
    {140, SOUND_Y + 60, ITEM_MASTER_VOLUME, "MASTER VOLUME", u8"общая громкость"_cp1251},
    {140, SOUND_Y + 90, ITEM_MUSIC_VOLUME, "MUSIC VOLUME", u8"громкость музыки"_cp1251},
    {140, SOUND_Y + 120, ITEM_SFX_VOLUME, "SOUND FX VOLUME", u8"громкость эффектов"_cp1251},
#ifndef TQ_V110
    {140, SOUND_Y + 150, ITEM_MIX_BUFFER, "MIX BUFFER SIZE", u8"размер звукового буфера"_cp1251},
#endif
    {140, SOUND_Y + 150 + MIX_ROW, ITEM_TEST_MUSIC, "TEST MUSIC", u8"проверка музыки"_cp1251},
    {140, SOUND_Y + 180 + MIX_ROW, ITEM_TEST_SFX, "TEST SOUND FX", u8"проверка эффектов"_cp1251},
    {140, SOUND_Y + 240 + MIX_ROW, ITEM_BACK_TO_MAIN, "BACK", RU_BACK},
    {0, 0, 0, nullptr, nullptr},
};

// Song items carry kinds ITEM_SONG_FIRST..ITEM_SONG_LAST (not in row order); the row says
// which song plays.
constexpr uint16_t SONG_KINDS[SONG_COUNT] = {
    ITEM_SONG_FIRST,     ITEM_SONG_FIRST + 2, ITEM_SONG_FIRST + 1, ITEM_SONG_FIRST + 3,
    ITEM_SONG_FIRST + 4, ITEM_SONG_FIRST + 5, ITEM_SONG_FIRST + 6, ITEM_SONG_FIRST + 7,
    ITEM_SONG_FIRST + 8, ITEM_SONG_LAST};

// The line for row i of song_table, which must be below SONG_COUNT; rows run from y 89 for song 0
// to 359 for song 9.
static const menu_item song_item(int i) {
    return {140, uint16_t(89 + 30 * i), SONG_KINDS[i], song_table[i].label, song_table[i].credit};
}

// The songs must stay in song_table order directly after the title, because menu_enter finds the
// song from the record's position in this array and not from its kind.
const menu_item music_page[] = {
    {140, 29, ITEM_TITLE, "TEST MUSIC", nullptr},
    song_item(0),
    song_item(1),
    song_item(2),
    song_item(3),
    song_item(4),
    song_item(5),
    song_item(6),
    song_item(7),
    song_item(8),
    song_item(9),
    {140, 419, ITEM_BACK_TO_SOUND, "BACK", RU_BACK},
    {0, 0, 0, nullptr, nullptr},
};

// Unlike the songs, an effect is chosen by its kind, so the rows may be reordered but the kinds
// must keep matching the order of SFX_TESTS.
const menu_item sfx_page[] = {
    {140, 108, ITEM_TITLE, "TEST SOUND FX", nullptr},
    {140, 168, ITEM_SFX_FIRST, "CHARGE", u8"заряд"_cp1251},
    {140, 198, ITEM_SFX_FIRST + 1, "ALARM TICK", u8"последний отсчет"_cp1251},
    {140, 228, ITEM_SFX_FIRST + 2, "SCENE EXIT", u8"выход с уровня"_cp1251},
    {140, 258, ITEM_SFX_FIRST + 3, "RUDO DEATH", u8"гибель червя"_cp1251},
    {140, 288, ITEM_SFX_FIRST + 4, "EXTRA LIFE", u8"новая жизнь"_cp1251},
    {140, 348, ITEM_BACK_TO_SOUND, "BACK", RU_BACK},
    {0, 0, 0, nullptr, nullptr},
};

const menu_item keyboard_page[] = {
    {140, 124, ITEM_TITLE, "KEYBOARD SETUP", nullptr},
    {140, 184, ITEM_CONTROL_TYPE, "CONTROL TYPE", u8"тип управления"_cp1251},
    {140, 214, ITEM_REDEFINE_KEYS, "REDEFINE KEYS", u8"переназначить клавиши"_cp1251},
    {140, 244, ITEM_DEFAULT_KEYS, "DEFAULT KEYS", u8"клавиши по умолчанию"_cp1251},
    {140, 274, ITEM_BACK_TO_MAIN, "BACK", RU_BACK},
    {0, 0, 0, nullptr, nullptr},
};

// The effect of each test item (ITEM_SFX_FIRST..ITEM_SFX_LAST): its sample and length in
// bytes.
struct sfx_test {
    uint8_t sample;
    uint32_t length;
};
// Indexed by kind - ITEM_SFX_FIRST: RUDO DEATH has kind 30, so it takes entry 30 - 27 = 3.
constexpr sfx_test SFX_TESTS[5] = {
    {SFX_BOOST, 22100}, {SFX_TICK, 2205},      {SFX_EXIT, 11025},
    {SFX_DEATH, 11438}, {SFX_XTRALIFE, 11025},
};

// A true result ends menu_run's inner loop, which then tests cur_menu again and draws the page;
// every case that changes cur_menu must therefore return true. False keeps the highlight where it
// is.
bool menu_enter(const menu_item& item) {
    uint16_t kind = item.kind;
    switch (kind) {
        case ITEM_START_GAME:
            game_new();
            cur_menu = nullptr;
            return true;
        case ITEM_SOUND_SETUP:
        case ITEM_BACK_TO_SOUND:
            cur_menu = sound_page;
            return true;
        case ITEM_KEYBOARD_SETUP:
            cur_menu = keyboard_page;
            return true;
        case ITEM_HELP:
            // The page is still cur_menu afterwards, and returning true has it drawn again, v_back
            // included, from which menu_unmark restores the rows.
            help_show();
            return true;
        case ITEM_HIGH_SCORES:
            hs_show();
            return true;
        case ITEM_CREDITS:
            cur_menu = credits_page;
            return true;
        case ITEM_QUIT:
            // Both this and START GAME end the menu with a null cur_menu; the flag is what tells
            // them apart.
            quit_flag = 1;
            cur_menu = nullptr;
            return true;
        case ITEM_BACK_TO_MAIN:
            cur_menu = main_page;
            return true;
        case ITEM_TEST_MUSIC:
            cur_menu = music_page;
            return true;
        case ITEM_TEST_SFX:
            cur_menu = sfx_page;
            return true;
        case ITEM_CONTROL_TYPE:
            // The redraw moves the highlight to the first item, which is this one, so it appears
            // to stay.
            control_type = control_type == CONTROL_RELATIVE ? CONTROL_ABSOLUTE : CONTROL_RELATIVE;
            return true;
        case ITEM_REDEFINE_KEYS:
            keys_redefine();
            return true;
        case ITEM_DEFAULT_KEYS:
            // However the keys were given (one key in every slot, keys this device lacks),
            // the arrows steer again; the field beside the item shows it.
            std::memcpy(key_map, key_defaults, sizeof key_defaults);
            // No redraw is needed: menu_run marks the item again, and menu_mark compares key_map
            // with key_defaults afresh and shows ARROWS.
            return false;
        default:
            break;
    }
    if (kind >= ITEM_SONG_FIRST && kind <= ITEM_SONG_LAST) {
        // The item must be the record inside music_page, not a copy, for the subtraction to work:
        // the first song is at music_page + 1, which gives row 0.
        if (sound_off.load() == 0) tkm_play(song_table[&item - music_page - 1].module);
    } else if (kind >= ITEM_SFX_FIRST && kind <= ITEM_SFX_LAST) {
        const sfx_test& t = SFX_TESTS[kind - ITEM_SFX_FIRST];
        if (sound_off.load() == 0)
            sfx_play(sfx_sample[t.sample], 15, sfx_length(t.sample, t.length));
    }
    // The tests keep the highlight, so Enter can play the same item again; kinds with nothing to
    // do on Enter, such as the volumes, also end here.
    return false;
}

// One notch of a volume slider up or down, never past 0 or the top. A value that the steps
// cannot produce (a damaged or hand-edited settings file) moves from the notches its slider
// shows, so that every press visibly changes it: 201 shows a full slider and goes to 60.
static uint8_t volume_step(uint8_t value, int dir, uint8_t step, uint8_t top) {
    // The division rounds down as the slider does: 62 in steps of 4 shows 15 notches. From there
    // up gives 64 and down gives 56, both back on the steps.
    uint32_t shown = value >= top ? top / step : value / step;
    if (dir > 0) return value < top ? uint8_t(std::min<uint32_t>((shown + 1) * step, top)) : value;
    // With no notch shown the result is 0, which also keeps the unsigned shown - 1 from wrapping;
    // a value of 3 in steps of 4 goes to 0.
    return shown > 0 ? uint8_t((shown - 1) * step) : 0;
}

// Only the values change here; menu_run unmarks and marks the item after each key, which redraws
// its slider or field.
static void menu_change(const menu_item& item, int dir) {
    switch (item.kind) {
        case ITEM_MASTER_VOLUME:
            master_volume = volume_step(master_volume, dir, 1, 15);
            // The new level is handed on by this call, so it must come after the assignment.
            ds_set_master_volume();
            break;
        case ITEM_MUSIC_VOLUME:
            // A top of 64 in steps of 4 makes the 16 notches that menu_mark gives this slider; the
            // two places must agree.
            music_volume.store(volume_step(music_volume.load(), dir, 4, 64));
            break;
        case ITEM_SFX_VOLUME:
            sfx_volume.store(volume_step(sfx_volume.load(), dir, 4, 64));
            break;
        case ITEM_CONTROL_TYPE:
            // With two settings, Left and Right both switch to the other one.
            control_type = control_type == CONTROL_RELATIVE ? CONTROL_ABSOLUTE : CONTROL_RELATIVE;
            break;
#ifndef TQ_V110
        case ITEM_MIX_BUFFER:
            // The exponent stays within 10 to 12, shown as 1K, 2K and 4K; a press past either end
            // makes no call.
            if (dir > 0 && mix_exp < 12) mix_set_exp(mix_exp + 1);
            if (dir < 0 && mix_exp > 10) mix_set_exp(mix_exp - 1);
            break;
#endif
        default:
            break;
    }
}

void menu_left(const menu_item& item) {
    menu_change(item, -1);
}

void menu_right(const menu_item& item) {
    menu_change(item, 1);
}
