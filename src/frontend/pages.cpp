// The contents of the menu pages, what Enter and the Left and Right arrows do on each
// kind of item, and the new-game set-up.
#include "frontend/pages.h"

#include <algorithm>

#include "frontend/help.h"
#include "frontend/hiscore.h"
#include "frontend/redefine.h"
#include "frontend/songs.h"
#include "game/game.h"
#include "platform/platform.h"
#include "shell/keyboard.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "sound/sound.h"
#include "video/bind.h"
#include "video/text.h"
#include "video/video.h"

// Help lines in code page 1251.
#define RU_BACK "\xE2\xEE\xE7\xE2\xF0\xE0\xF2"  // "return"

const menu_item main_page[] = {
    {140, 94, 0, "TORQUAL RUDO VODEDOVEV", nullptr},
    {140, 154, 1, "START GAME", "\xED\xE0\xF7\xE0\xF2\xFC \xE8\xE3\xF0\xF3"},
    {140, 184, 2, "SOUND SETUP", "\xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 \xE7\xE2\xF3\xEA\xE0"},
    {140, 214, 3, "KEYBOARD SETUP",
     "\xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 \xF3\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xFF"},
    {140, 244, 4, "HELP", "\xEF\xEE\xEC\xEE\xF9\xFC"},
    {140, 274, 5, "HIGH SCORES", "\xF2\xE0\xE1\xEB\xE8\xF6\xE0 \xF0\xE5\xEA\xEE\xF0\xE4\xEE\xE2"},
    {140, 304, 6, "CREDITS", "PLW"},
    {140, 364, 7, "QUIT", "\xE2\xFB\xF5\xEE\xE4"},
    {0, 0, 0, nullptr, nullptr},
};

#ifdef TQ_V110
// No mix-buffer item, and the page sits lower.
constexpr uint16_t SOUND_Y = 108, MIX_ROW = 0;
#else
constexpr uint16_t SOUND_Y = 93, MIX_ROW = 30;
#endif
const menu_item sound_page[] = {
    {140, SOUND_Y, 0, "SOUND SETUP", nullptr},
    {140, SOUND_Y + 60, 9, "MASTER VOLUME",
     "\xEE\xE1\xF9\xE0\xFF \xE3\xF0\xEE\xEC\xEA\xEE\xF1\xF2\xFC"},
    {140, SOUND_Y + 90, 10, "MUSIC VOLUME",
     "\xE3\xF0\xEE\xEC\xEA\xEE\xF1\xF2\xFC \xEC\xF3\xE7\xFB\xEA\xE8"},
    {140, SOUND_Y + 120, 11, "SOUND FX VOLUME",
     "\xE3\xF0\xEE\xEC\xEA\xEE\xF1\xF2\xFC \xFD\xF4\xF4\xE5\xEA\xF2\xEE\xE2"},
#ifndef TQ_V110
    {140, SOUND_Y + 150, 32, "MIX BUFFER SIZE",
     "\xF0\xE0\xE7\xEC\xE5\xF0 \xE7\xE2\xF3\xEA\xEE\xE2\xEE\xE3\xEE \xE1\xF3\xF4\xE5\xF0\xE0"},
#endif
    {140, SOUND_Y + 150 + MIX_ROW, 12, "TEST MUSIC",
     "\xEF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xEC\xF3\xE7\xFB\xEA\xE8"},
    {140, SOUND_Y + 180 + MIX_ROW, 13, "TEST SOUND FX",
     "\xEF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xFD\xF4\xF4\xE5\xEA\xF2\xEE\xE2"},
    {140, SOUND_Y + 240 + MIX_ROW, 8, "BACK", RU_BACK},
    {0, 0, 0, nullptr, nullptr},
};

// Song items carry kinds 16..25 (not in row order); the row says which song plays.
constexpr uint16_t SONG_KINDS[SONG_COUNT] = {16, 18, 17, 19, 20, 21, 22, 23, 24, 25};

static const menu_item song_item(int i) {
    return {140, uint16_t(89 + 30 * i), SONG_KINDS[i], song_table[i].label, song_table[i].credit};
}

const menu_item music_page[] = {
    {140, 29, 0, "TEST MUSIC", nullptr},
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
    {140, 419, 26, "BACK", RU_BACK},
    {0, 0, 0, nullptr, nullptr},
};

const menu_item sfx_page[] = {
    {140, 108, 0, "TEST SOUND FX", nullptr},
    {140, 168, 27, "CHARGE", "\xE7\xE0\xF0\xFF\xE4"},
    {140, 198, 28, "ALARM TICK", "\xEF\xEE\xF1\xEB\xE5\xE4\xED\xE8\xE9 \xEE\xF2\xF1\xF7\xE5\xF2"},
    {140, 228, 29, "SCENE EXIT", "\xE2\xFB\xF5\xEE\xE4 \xF1 \xF3\xF0\xEE\xE2\xED\xFF"},
    {140, 258, 30, "RUDO DEATH", "\xE3\xE8\xE1\xE5\xEB\xFC \xF7\xE5\xF0\xE2\xFF"},
    {140, 288, 31, "EXTRA LIFE", "\xED\xEE\xE2\xE0\xFF \xE6\xE8\xE7\xED\xFC"},
    {140, 348, 26, "BACK", RU_BACK},
    {0, 0, 0, nullptr, nullptr},
};

const menu_item keyboard_page[] = {
    {140, 124, 0, "KEYBOARD SETUP", nullptr},
    {140, 184, 14, "CONTROL TYPE", "\xF2\xE8\xEF \xF3\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xFF"},
    {140, 214, 15, "REDEFINE KEYS",
     "\xEF\xE5\xF0\xE5\xED\xE0\xE7\xED\xE0\xF7\xE8\xF2\xFC \xEA\xEB\xE0\xE2\xE8\xF8\xE8"},
    {140, 244, 8, "BACK", RU_BACK},
    {0, 0, 0, nullptr, nullptr},
};

// The effect of each test item (kinds 27..31): its sample and length in bytes.
struct sfx_test {
    uint8_t sample;
    uint32_t length;
};
constexpr sfx_test SFX_TESTS[5] = {
    {SFX_BOOST, 22100}, {SFX_TICK, 2205},      {SFX_EXIT, 11025},
    {SFX_DEATH, 11438}, {SFX_XTRALIFE, 11025},
};

bool menu_enter(const menu_item& item) {
    uint16_t kind = item.kind;
    switch (kind) {
        case 1:
            game_new();
            cur_menu = nullptr;
            return true;
        case 2:
        case 26:
            cur_menu = sound_page;
            return true;
        case 3:
            cur_menu = keyboard_page;
            return true;
        case 4:
            help_show();
            return true;
        case 5:
            hs_show();
            return true;
        case 6:
            cur_menu = credits_page;
            return true;
        case 7:
            quit_flag = 1;
            cur_menu = nullptr;
            return true;
        case 8:
            cur_menu = main_page;
            return true;
        case 12:
            cur_menu = music_page;
            return true;
        case 13:
            cur_menu = sfx_page;
            return true;
        case KIND_CONTROL_TYPE:
            control_type = control_type == CONTROL_RELATIVE ? CONTROL_ABSOLUTE : CONTROL_RELATIVE;
            return true;
        case 15:
            keys_redefine();
            return true;
        default:
            break;
    }
    if (kind >= 16 && kind <= 25) {
        if (sound_off.load() == 0) tkm_play(song_table[&item - music_page - 1].module);
    } else if (kind >= 27 && kind <= 31) {
        const sfx_test& t = SFX_TESTS[kind - 27];
        if (sound_off.load() == 0)
            sfx_play(sfx_sample[t.sample], 15, sfx_length(t.sample, t.length));
    }
    return false;
}

// One notch of a volume slider up or down, never past 0 or the top. A value that the steps
// cannot produce (a damaged or hand-edited settings file) moves from the notches its slider
// shows, so that every press visibly changes it: 201 shows a full slider and goes to 60.
static uint8_t volume_step(uint8_t value, int dir, uint8_t step, uint8_t top) {
    uint32_t shown = value >= top ? top / step : value / step;
    if (dir > 0) return value < top ? uint8_t(std::min<uint32_t>((shown + 1) * step, top)) : value;
    return shown > 0 ? uint8_t((shown - 1) * step) : 0;
}

static void menu_change(const menu_item& item, int dir) {
    switch (item.kind) {
        case KIND_MASTER_VOLUME:
            master_volume = volume_step(master_volume, dir, 1, 15);
            ds_set_master_volume();
            break;
        case KIND_MUSIC_VOLUME:
            music_volume.store(volume_step(music_volume.load(), dir, 4, 64));
            break;
        case KIND_SFX_VOLUME:
            sfx_volume.store(volume_step(sfx_volume.load(), dir, 4, 64));
            break;
        case KIND_CONTROL_TYPE:
            control_type = control_type == CONTROL_RELATIVE ? CONTROL_ABSOLUTE : CONTROL_RELATIVE;
            break;
#ifndef TQ_V110
        case KIND_MIX_BUFFER:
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
