// The display's start-up steps (mode, buffers, palette and fonts), the intro with the
// logo and the story, and the farewell screen of the quit path.
#include "app/intro.h"

#include <cstdio>
#include <new>

#include "app/app.h"
#include "archive/rhf.h"
#include "frontend/hiscore.h"
#include "platform/platform.h"
#include "shell/console.h"
#include "shell/cp1251.h"
#include "shell/keyboard.h"
#include "shell/timer.h"
#include "sound/sound.h"
#include "video/fade.h"
#include "video/text.h"
#include "video/video.h"

// Looks up an archive entry that start-up needs; a missing or damaged one ends the
// program with a message naming it.
static uint8_t* startup_entry(const char* name, bool (*valid)(const uint8_t*, uint32_t)) {
    uint32_t size = 0;
    uint8_t* p = rhf_find_sized(name, &size);
    char msg[96];
    if (!p) {
        std::snprintf(msg, sizeof msg, "! missing archive entry %s\n", name);
        archive_fatal(msg, msg + 2);
    }
    if (!valid(p, size)) {
        std::snprintf(msg, sizeof msg, "! bad archive entry %s\n", name);
        archive_fatal(msg, msg + 2);
    }
    return p;
}

static bool palette_valid(const uint8_t*, uint32_t size) {
    return size >= 768;
}

// Where the intro puts the logo; a logo that does not fit there would not be drawn.
constexpr int32_t LOGO_X = 184, LOGO_Y = 64;

static bool logo_valid(const uint8_t* p, uint32_t size) {
    return rle_valid(p, size) && LOGO_X + (p[0] | p[1] << 8) <= SCREEN_W &&
           LOGO_Y + (p[2] | p[3] << 8) <= SCREEN_H;
}

// A whole-screen buffer that lives until the process ends.
static uint8_t* startup_alloc(uint32_t size) {
    uint8_t* p = new (std::nothrow) uint8_t[size]();
    if (!p) fatal_error("! out of memory\n");
    return p;
}

void app_display_startup() {
    con_print(". initializing graphics...\n");
    if (v_init(main_window) == 0)
        fatal_error(v_init_no_memory ? "! out of memory\n" : "! v_init failed\n");
    plat_cursor_show(0);
    v_back = startup_alloc(v_size);
    scope_buf = startup_alloc(SCOPE_BUF_SIZE);
    v_save = startup_alloc(v_size);
    v_clear();
    v_palette = startup_entry("TQ_PAL.COL", palette_valid);
    font_big = startup_entry("TQ_FONT.DAT", font_big_valid);
    // Entry 250 has a colour of its own during the intro; the main flow resets it.
    v_palette[250 * 3 + 0] = 16;
    v_palette[250 * 3 + 1] = 24;
    v_palette[250 * 3 + 2] = 20;
    v_set_palette(v_palette);
    video_ready = 1;
}

const char* const intro_caption = "B Y   T Q W O R M   D E V E L O P E R S";

const char* const intro_story_en =
    "THEY LIVE BLIND AND SILENT. SLOWLY THEY\n"
    "CRAWL IN COLD DARKNESS, GRINDING DIRT.\n"
    "THEY CANNOT THINK, BUT THEY CAN DREAM.\n"
    "DREAM ABOUT A WORLD WHERE SPEED IS THE\n"
    "ONLY MATTER OF LIFE. A WORLD WHERE DEATH\n"
    "IS JUST UNWORTHY PAY FOR THE BRIGHT MOMENT\n"
    "OF FREEDOM TO LIVE. WELCOME TO THE...";

// The same story in Russian (code page 1251).
const char* const intro_story_ru =
    u8"Их жизнь слепа и безмолвна. Медленно они\n"
    u8"ползут в холодной тьме, перемалывая грязь.\n"
    u8"Им не дано думать, но они могут мечтать.\n"
    u8"Мечтать о мире, где скорость - единственный\n"
    u8"смысл существования. О мире, где смерть -\n"
    u8"всего лишь жалкая цена за яркий момент\n"
    u8"свободы жить. Добро пожаловать в..."_cp1251;

void app_intro() {
    pen_x = LOGO_X;
    pen_y = LOGO_Y;
    v_rle(startup_entry("CRESTPIC.HPX", logo_valid));
    pen_color = 232;
    v_text(164, 440, 0, intro_caption);
    timer_hook.store(ds_refill);
    key_flush_wait();
    v_fade(1);
    tkm_play("TQ_THEME");
    v_bigtext(100, 100, 26, intro_story_en);
    pen_color = 163;
    v_text(176, 116, 26, intro_story_ru);
    key_flush_wait();
}

const char* const farewell_title = "THANK YOU FOR PLAYING TORQUAL RUDO";

#ifdef TQ_V110
const char* const farewell_note =
    "We hope you enjoyed the game!\n"
    "Updates and our other projects are on\n"
    "the pages of the tqworm project,\n"
    "one in English and one in Russian.\n"
    "Thank you for crawling with us.\n"
    "See you again! - the tqworm developers";
#else
// Thanks, and where newer versions and other projects are found (code page 1251).
const char* const farewell_note =
    u8"Спасибо за игру! Надеемся, она вам понравилась.\n"
    u8"Новые версии игры и другие наши проекты\n"
    u8"вы всегда найдете на странице проекта tqworm.\n"
    u8"С наилучшими пожеланиями, разработчики tqworm.\n"
    u8"До новых встреч!"_cp1251;
#endif

void app_farewell() {
    v_clear();
#ifdef TQ_V110
    pen_color = 163;
#else
    pen_color = 232;
#endif
    v_bigtext(128, 100, 22, farewell_title);
    v_text(128, 164, 20, farewell_note);
    // The player must not leave thinking the settings were kept when they were not.
    hs_save_note();
}
