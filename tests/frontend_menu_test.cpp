// The menu pages in-process: the widgets' pixels where their positions are fixed, the
// navigation limits, what Left, Right and Enter do on every kind of item, the sound scope
// and the key redefinition, probed on frames the headless display took.
#include <algorithm>
#include <cstring>
#include <string>

#include "frontend/hiscore.h"
#include "frontend/menu.h"
#include "frontend/pages.h"
#include "frontend/redefine.h"
#include "shell/keymap.h"
#include "platform/headless/headless.h"
#include "platform/headless/hl_keys.h"
#include "sound/sound.h"
#include "support/game_fixture.h"
#include "support/help_lines.h"

namespace {

constexpr uint8_t ESC = 0x01, ENTER = 0x1C, UP = 0x48, DOWN = 0x50, LEFT = 0x4B, RIGHT = 0x4D;
constexpr uint8_t INK = 163;

std::vector<uint8_t> scope_storage;

struct Menu : gamefx::Game {
    uint32_t t = 0;  // the tick of the next queued key

    void SetUp() override {
        Game::SetUp();
        scope_storage.assign(SCOPE_BUF_SIZE, 0);
        scope_buf = scope_storage.data();
        master_volume = 8;
        music_volume.store(48);
        sfx_volume.store(64);
        mix_exp = 10;
        quit_flag = 0;
        cur_menu = main_page;
        load("scene name ONE\nplane xy 0 0 0 8 8\nstart 2 2 1\n");
        t = hl_virtual_ticks() + 5;
    }
    void TearDown() override {
        cur_menu = nullptr;
        Game::TearDown();
    }

    void press(uint8_t scan, uint32_t gap = 3) {
        hl_queue_key(t, scan);
        t += gap;
    }
    void keys(std::initializer_list<uint8_t> scans) {
        for (uint8_t s : scans) press(s);
    }
    // A frame of the display at the tick of the next key (before it is taken).
    std::string shot() { return shot_at(t); }
    static hl_png_image read(const std::string& path) { return read_frame(path); }

    // The item of a page with the given label.
    static const menu_item& item(const menu_item* page, const char* label) {
        for (const menu_item* m = page; m->label; m++)
            if (std::strcmp(m->label, label) == 0) return *m;
        ADD_FAILURE() << "no item " << label;
        return page[0];
    }
    // Draws a page and highlights one of its items.
    static void marked(const menu_item* page, const char* label) {
        cur_menu = page;
        menu_draw();
        menu_mark(item(page, label));
    }
    // The rightmost column in colour 163 on rows [y0, y1), or -1.
    static int right_end(int y0, int y1) {
        int end = -1;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < 640; x++)
                if (px(x, y) == INK && x > end) end = x;
        return end;
    }
};

TEST_F(Menu, HighlightBracketsAndHelpLine) {
    const menu_item& start = main_page[1];
    marked(main_page, "START GAME");
    int x = start.x, y = start.y;
    int L = menu_label_width(start.label);
    // The label's letters (the big font's colours) stand inside the brackets.
    int letters_end = -1;
    for (int r = y; r <= y + 21; r++)
        for (int c = x; c < 640; c++)
            if (px(c, r) >= 192 && px(c, r) <= 223) letters_end = std::max(letters_end, c);
    EXPECT_GT(letters_end, x + 60);
    EXPECT_LT(letters_end, x - 5 + L);
    for (int c = x - 12; c <= x - 9; c++) EXPECT_EQ(px(c, y + 11), INK) << "tick " << c;
    EXPECT_NE(px(x - 13, y + 11), INK);
    for (int r = y; r <= y + 21; r++) {
        EXPECT_EQ(px(x - 8, r), INK) << "left bracket " << r;
        EXPECT_EQ(px(x - 5 + L, r), INK) << "right bracket " << r;
    }
    EXPECT_NE(px(x - 8, y - 1), INK);
    EXPECT_NE(px(x - 8, y + 22), INK);
    for (int c = x - 8; c <= x - 5; c++) {
        EXPECT_EQ(px(c, y), INK);
        EXPECT_EQ(px(c, y + 21), INK);
        EXPECT_EQ(px(c + L, y), INK);
        EXPECT_EQ(px(c + L, y + 21), INK);
    }
    EXPECT_NE(px(x - 4, y), INK);
    // Any other kind: a line from the right bracket to the right edge.
    for (int c = x - 5 + L; c < 640; c++) EXPECT_EQ(px(c, y + 11), INK) << c;
    // The help line ends at column 630, whatever its length.
    for (const char* label : {"START GAME", "HELP", "CREDITS"}) {
        const menu_item& m = item(main_page, label);
        marked(main_page, label);
        int end = right_end(m.y + 13, m.y + 29);
        EXPECT_LT(end, 630) << label;
        EXPECT_GE(end, 624) << label;
    }
    // The version text on the main page only, in the highlight colour.
    marked(main_page, "QUIT");
    int version = 0;
    for (int r = 104; r < 120; r++)
        for (int c = 356; c < 388; c++) version += px(c, r) == INK;
    EXPECT_GT(version, 20);
    marked(keyboard_page, "BACK");
    for (int r = 104; r < 120; r++)
        for (int c = 356; c < 388; c++) EXPECT_NE(px(c, r), INK);
}

TEST_F(Menu, EveryPageKeepsItsHelpLinesClearOfTheBrackets) {
    const menu_item* pages[] = {main_page, sound_page,    music_page,
                                sfx_page,  keyboard_page, credits_page};
    for (const menu_item* page : pages) {
        ASSERT_EQ(page[0].kind, 0) << page[0].label;
        for (const menu_item* m = page + 1; m->label; m++) {
            SCOPED_TRACE(m->label);
            if (m->kind == 0) continue;
            ASSERT_NE(m->help, nullptr);
            int bracket = m->x - 5 + menu_label_width(m->label);
            int help = 630 - 8 * int(std::strlen(m->help));
            EXPECT_GT(help, bracket + 2) << "the help line runs into the bracket";
            // Value items leave room for their widget before column 352.
            if (m->kind == ITEM_MASTER_VOLUME || m->kind == ITEM_MUSIC_VOLUME ||
                m->kind == ITEM_SFX_VOLUME || m->kind == ITEM_CONTROL_TYPE ||
                m->kind == ITEM_MIX_BUFFER) {
                EXPECT_LE(bracket, 352);
            }
        }
    }
}

TEST_F(Menu, EveryHelpLineEndsByColumn629AndStartsClearOfTheItems) {
    help_lines::expect_every_page_clear();
}

TEST_F(Menu, SliderNotchesAndBrackets) {
    const struct {
        const char* label;
        uint8_t master, music, sfx;
        int notches, close;  // the closing bracket's column
    } cases[] = {
        {"MUSIC VOLUME", 8, 64, 64, 16, 402},
        {"MUSIC VOLUME", 8, 0, 64, 0, 402},
        {"SOUND FX VOLUME", 8, 48, 4, 1, 402},
        {"MASTER VOLUME", 0, 48, 64, 0, 399},
        {"MASTER VOLUME", 15, 48, 64, 15, 399},
        {"MUSIC VOLUME", 8, 200, 64, 16, 402},  // a damaged file: never past the bracket
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.music));
        master_volume = c.master;
        music_volume.store(c.music);
        sfx_volume.store(c.sfx);
        marked(sound_page, c.label);
        int Y = item(sound_page, c.label).y + 11;
        for (int r = Y - 8; r <= Y + 7; r++) {
            EXPECT_EQ(px(352, r), INK) << r;
            EXPECT_EQ(px(c.close, r), INK) << r;
        }
        for (int s : {Y - 8, Y + 7}) {
            EXPECT_EQ(px(353, s), INK);
            EXPECT_EQ(px(c.close - 1, s), INK);
        }
        EXPECT_NE(px(353, Y + 8), INK);
        EXPECT_EQ(px(351, Y), INK) << "line to the opening bracket";
        EXPECT_EQ(px(639, Y), INK) << "line from the closing bracket";
        int notches = 0;
        for (int k = 0; k < 16; k++) {
            int col = 354 + 3 * k;
            if (col + 1 >= c.close) break;
            bool on = px(col, Y - 6) == INK && px(col + 1, Y + 5) == INK;
            notches += on;
            EXPECT_NE(px(col + 2, Y - 6), INK) << "gap after notch " << k;
        }
        EXPECT_EQ(notches, c.notches);
        if (c.notches == 16) {
            EXPECT_EQ(px(400, Y + 5), INK) << "the last notch ends at 400";
        }
        EXPECT_NE(px(c.close + 1, Y - 6), INK);
    }
}

TEST_F(Menu, ValueFieldsFollowTheirText) {
    const struct {
        const char* label;
        uint32_t exp;
        uint8_t control;
        int close;
    } cases[] = {
        {"MIX BUFFER SIZE", 10, CONTROL_ABSOLUTE, 372},
        {"MIX BUFFER SIZE", 12, CONTROL_ABSOLUTE, 372},
    };
    auto check = [&](const menu_item* page, const char* label, int close) {
        marked(page, label);
        int Y = item(page, label).y + 11;
        for (int r = Y - 8; r <= Y + 7; r++) {
            EXPECT_EQ(px(352, r), INK) << r;
            EXPECT_EQ(px(close, r), INK) << r;
        }
        // The field's lower serifs sit one row below its brackets.
        EXPECT_EQ(px(353, Y + 8), INK);
        EXPECT_EQ(px(close - 1, Y + 8), INK);
        EXPECT_NE(px(353, Y + 7), INK);
        EXPECT_EQ(px(close + 1, Y), INK);
        EXPECT_NE(px(close + 1, Y - 8), INK);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exp);
        mix_exp = c.exp;
        check(sound_page, c.label, c.close);
    }
    control_type = CONTROL_ABSOLUTE;
    check(keyboard_page, "CONTROL TYPE", 420);
    control_type = CONTROL_RELATIVE;
    check(keyboard_page, "CONTROL TYPE", 420);
}

TEST_F(Menu, UnmarkRepairsTheRowsFromTheBackground) {
    cur_menu = sound_page;
    menu_draw();
    const menu_item& m = item(sound_page, "MUSIC VOLUME");
    std::vector<uint8_t> stage(4096, 250);
    uint8_t* old_stage = mix_stage;
    mix_stage = stage.data();
    menu_mark(m);
    menu_scope(0, uint16_t(m.y + 4));
    mix_stage = old_stage;
    EXPECT_EQ(px(5, m.y + 4 + 15), INK) << "scope trace at its lowest row";
    menu_unmark(m);
    for (int r = m.y; r < m.y + 28; r++)
        EXPECT_EQ(std::memcmp(v_target + r * v_pitch, v_back + r * v_pitch, 640), 0) << r;
}

TEST_F(Menu, ScopeTakesEveryStrideSample) {
    std::vector<uint8_t> stage(4096);
    for (size_t i = 0; i < stage.size(); i++) stage[i] = uint8_t(i * 7);
    uint8_t* old_stage = mix_stage;
    mix_stage = stage.data();
    for (uint32_t exp : {10u, 11u, 12u}) {
        SCOPED_TRACE(exp);
        mix_exp = exp;
        v_clear();
        menu_scope(200, 300);
        uint32_t stride = (exp - 9) * 8;
        for (int c = 0; c < 128; c++) {
            int row = stage[c * stride] / 16;
            for (int r = 0; r < 16; r++)
                EXPECT_EQ(px(200 + c, 300 + r), r == row ? INK : 0) << c << "," << r;
        }
    }
    mix_stage = old_stage;
}

// ---- navigation and actions --------------------------------------------------------------

TEST_F(Menu, HighlightStopsAtBothEnds) {
    const struct {
        const char* what;
        std::vector<uint8_t> scans;
        bool quit;
    } cases[] = {
        {"Up from the first item never reaches the title", {UP, UP, ENTER}, false},
        {"Down from the last item stays on it",
         {DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER},
         true},
        {"Down and back up", {DOWN, DOWN, DOWN, UP, UP, UP, UP, ENTER}, false},
        {"Esc and other keys do nothing", {ESC, 0x10, LEFT, RIGHT, ENTER}, false},
        // HIGH SCORES with nothing to enter shows the table until a key, then the page
        // again with the highlight back on its first item.
        {"a screen returns to its page", {DOWN, DOWN, DOWN, DOWN, ENTER, ENTER, ENTER}, false},
        {"pages and back: credits, sound setup, test pages, keyboard setup",
         {DOWN, DOWN,  DOWN,  DOWN,  DOWN, ENTER, DOWN,  DOWN,  DOWN,
          DOWN, DOWN,  DOWN,  ENTER,                             // credits, BACK
          DOWN, ENTER, DOWN,  DOWN,  DOWN, DOWN,  DOWN,  ENTER,  // test music
          DOWN, DOWN,  DOWN,  DOWN,  DOWN, DOWN,  DOWN,  DOWN,  DOWN,
          DOWN, DOWN,  ENTER,                                           // its BACK
          DOWN, DOWN,  DOWN,  DOWN,  DOWN, DOWN,  ENTER,                // test sound FX
          UP,   DOWN,  DOWN,  DOWN,  DOWN, DOWN,  DOWN,  DOWN,  ENTER,  // its BACK
          DOWN, DOWN,  DOWN,  DOWN,  DOWN, DOWN,  DOWN,  DOWN,  ENTER,  // BACK to main
          DOWN, DOWN,  ENTER, DOWN,  DOWN, ENTER,                       // keyboard, BACK
          DOWN, DOWN,  DOWN,  DOWN,  DOWN, DOWN,  DOWN,  ENTER},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cur_menu = main_page;
        quit_flag = 0;
        lives = 0;
        for (uint8_t s : c.scans) press(s);
        menu_run();
        EXPECT_EQ(cur_menu, nullptr);
        EXPECT_EQ(quit_flag, c.quit ? 1 : 0);
        EXPECT_EQ(lives, c.quit ? 0 : 10) << "START GAME sets up a new game";
        t = hl_virtual_ticks() + 5;
    }
}

TEST_F(Menu, AOneItemPageKeepsItsHighlight) {
    const menu_item page[] = {
        {140, 100, 0, "TITLE", nullptr},
        {140, 160, 7, "QUIT", "x"},
        {0, 0, 0, nullptr, nullptr},
    };
    cur_menu = page;
    keys({UP, DOWN, DOWN, UP, ENTER});
    menu_run();
    EXPECT_EQ(quit_flag, 1);
    // Nothing to do with no page at all.
    quit_flag = 0;
    menu_run();
    EXPECT_EQ(quit_flag, 0);
}

TEST_F(Menu, NewGameStartsFromTheFirstLevel) {
    score = 777;
    next_life = 1;
    straight_steps = 9;
    cur_scene = &scene_table[scene_count - 1];
    press(ENTER);
    menu_run();
    EXPECT_EQ(score, 0u);
    EXPECT_EQ(lives, 10);
    EXPECT_EQ(next_life, 5000u);
    EXPECT_EQ(straight_steps, 0);
    EXPECT_EQ(cur_scene, &scene_table[0]);
    EXPECT_EQ(levels_left, scene_count - 2);
}

TEST_F(Menu, LeftAndRightKeepEveryValueInItsRange) {
    enum what { MASTER, MUSIC, SFX, EXP, CONTROL };
    const struct {
        const char* label;
        what value;
        uint32_t before;
        int dir;
        uint32_t after;
    } cases[] = {
        {"MASTER VOLUME", MASTER, 15, 1, 15},
        {"MASTER VOLUME", MASTER, 0, -1, 0},
        {"MASTER VOLUME", MASTER, 7, 1, 8},
        {"MASTER VOLUME", MASTER, 7, -1, 6},
        {"MUSIC VOLUME", MUSIC, 64, 1, 64},
        {"MUSIC VOLUME", MUSIC, 0, -1, 0},
        {"MUSIC VOLUME", MUSIC, 60, 1, 64},
        {"MUSIC VOLUME", MUSIC, 4, -1, 0},
        {"SOUND FX VOLUME", SFX, 64, 1, 64},
        {"SOUND FX VOLUME", SFX, 0, -1, 0},
        {"SOUND FX VOLUME", SFX, 32, -1, 28},
        {"SOUND FX VOLUME", SFX, 32, 1, 36},
        // Values a damaged settings file may hold: a step never wraps below 0 or passes 64,
        // and each press moves the slider by a notch from what it shows.
        {"MUSIC VOLUME", MUSIC, 2, -1, 0},
        {"MUSIC VOLUME", MUSIC, 2, 1, 4},
        {"MUSIC VOLUME", MUSIC, 62, 1, 64},
        {"MUSIC VOLUME", MUSIC, 62, -1, 56},
        {"SOUND FX VOLUME", SFX, 200, 1, 200},
        {"SOUND FX VOLUME", SFX, 201, -1, 60},
        {"MASTER VOLUME", MASTER, 200, -1, 14},
        {"MIX BUFFER SIZE", EXP, 12, 1, 12},
        {"MIX BUFFER SIZE", EXP, 10, -1, 10},
        {"MIX BUFFER SIZE", EXP, 10, 1, 11},
        {"MIX BUFFER SIZE", EXP, 12, -1, 11},
        {"CONTROL TYPE", CONTROL, CONTROL_ABSOLUTE, 1, CONTROL_RELATIVE},
        {"CONTROL TYPE", CONTROL, CONTROL_RELATIVE, -1, CONTROL_ABSOLUTE},
    };
    auto get = [](what w) -> uint32_t {
        switch (w) {
            case MASTER:
                return master_volume;
            case MUSIC:
                return music_volume.load();
            case SFX:
                return sfx_volume.load();
            case EXP:
                return mix_exp;
            default:
                return control_type;
        }
    };
    auto set = [](what w, uint32_t v) {
        switch (w) {
            case MASTER:
                master_volume = uint8_t(v);
                break;
            case MUSIC:
                music_volume.store(uint8_t(v));
                break;
            case SFX:
                sfx_volume.store(uint8_t(v));
                break;
            case EXP:
                mix_set_exp(v);
                break;
            default:
                control_type = uint8_t(v);
                break;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.before) + " " +
                     std::to_string(c.dir));
        const menu_item* page = c.value == CONTROL ? keyboard_page : sound_page;
        set(c.value, c.before);
        if (c.dir > 0)
            menu_right(item(page, c.label));
        else
            menu_left(item(page, c.label));
        EXPECT_EQ(get(c.value), c.after);
        if (c.value == EXP) {
            EXPECT_EQ(mix_block, 1u << mix_exp);
        }
        if (c.value == MASTER) {
            EXPECT_EQ(plat_wave_volume_get(), c.after * 4096u * 65537u);
        }
    }
    // Left and Right change nothing on items without a value.
    master_volume = 8;
    for (const char* label : {"START GAME", "HELP", "QUIT"}) {
        menu_left(item(main_page, label));
        menu_right(item(main_page, label));
    }
    EXPECT_EQ(master_volume, 8);
    EXPECT_EQ(quit_flag, 0);
}

TEST_F(Menu, EnterActsOnlyOnItemsWithAnAction) {
    // No action: the volumes, the mix buffer size, the credits lines.
    for (const char* label :
         {"MASTER VOLUME", "MUSIC VOLUME", "SOUND FX VOLUME", "MIX BUFFER SIZE"}) {
        cur_menu = sound_page;
        EXPECT_FALSE(menu_enter(item(sound_page, label))) << label;
        EXPECT_EQ(cur_menu, sound_page);
    }
    uint8_t volume = master_volume;
    for (const char* label : {"DESIGN AND PROGRAMMING", "SPECIAL THANKS"}) {
        cur_menu = credits_page;
        EXPECT_FALSE(menu_enter(item(credits_page, label))) << label;
        EXPECT_EQ(cur_menu, credits_page);
    }
    EXPECT_EQ(master_volume, volume);
    // A song or an effect keeps the highlight where it is.
    cur_menu = music_page;
    EXPECT_FALSE(menu_enter(music_page[1]));
    cur_menu = sfx_page;
    EXPECT_FALSE(menu_enter(sfx_page[1]));
    EXPECT_EQ(cur_menu, sfx_page);
}

TEST_F(Menu, EnterOnControlTypeRedrawsThePageAndTheArrowsDoNot) {
    // A mark outside every item, put on the screen after the page was first drawn: only a
    // fresh drawing of the page removes it.
    cur_menu = keyboard_page;
    control_type = CONTROL_ABSOLUTE;
    static uint32_t mark_at;
    mark_at = t;
    timer_hook.store([] {
        if (hl_virtual_ticks() == mark_at) v_target[470 * v_pitch + 5] = 77;
    });
    press(RIGHT, 10);
    std::string after_right = shot();
    press(LEFT, 10);
    std::string after_left = shot();
    press(ENTER, 10);
    std::string after_enter = shot();
    keys({DOWN, DOWN, DOWN, ENTER, UP, ENTER});  // BACK, then START GAME
    menu_run();
    hl_png_image r = read(after_right), l = read(after_left), e = read(after_enter);
    EXPECT_EQ(at(r, 5, 470), 77);
    EXPECT_EQ(at(l, 5, 470), 77);
    EXPECT_EQ(at(e, 5, 470), 0);
    // Each of the three switched the value: RELATIVE, ABSOLUTE, RELATIVE.
    EXPECT_EQ(control_type, CONTROL_RELATIVE);
}

// ---- key redefinition ------------------------------------------------------------------

TEST_F(Menu, KeyNamesCoverEveryScanCode) {
    const struct {
        uint8_t scan;
        const char* name;
    } cases[] = {
        {0x00, "<none>"},  {0x01, "[esc]"}, {0x0B, "0"},        {0x1C, "[enter]"},  {0x2B, "\\"},
        {0x39, "[space]"}, {0x44, "F10"},   {0x4A, "- grey"},   {0x51, "[pgdn]"},   {0x53, "[del]"},
        {0x57, "F11"},     {0x58, "F12"},   {0x54, "[key 54]"}, {0xFF, "[key FF]"},
    };
    for (const auto& c : cases) EXPECT_STREQ(key_name(c.scan), c.name) << int(c.scan);
    for (int s = 0; s < KEY_NAMES; s++) EXPECT_NE(key_names[s], nullptr) << s;
    EXPECT_STREQ(key_names[KEY_NAMES - 1], "[del]");
}

TEST_F(Menu, RedefinitionStoresEachStepsKeyInItsSlot) {
    const uint8_t steps[12] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                               0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B};
    // Step order: XY up, down, left, right; YZ the same; XZ the same. Slots: up, right,
    // down, left of each orientation.
    const uint8_t expect[12] = {0x10, 0x13, 0x11, 0x12, 0x14, 0x17,
                                0x15, 0x16, 0x18, 0x1B, 0x19, 0x1A};
    const struct {
        const char* what;
        std::vector<uint8_t> scans;  // twelve steps, then the final prompt
        std::vector<uint8_t> map;
    } cases[] = {
        {"Enter keeps the new keys", {steps, steps + 12}, {expect, expect + 12}},
        {"the same key in every step", std::vector<uint8_t>(12, 0x39),
         std::vector<uint8_t>(12, 0x39)},
        {"Esc and Enter are keys too", std::vector<uint8_t>(12, ESC),
         std::vector<uint8_t>(12, ESC)},
        {"Esc at the end restores the arrows",
         {steps, steps + 12},
         {key_defaults, key_defaults + 12}},
        {"text typed without a key binds nothing",
         {0, 0x10, 0x11, 0, 0, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B},
         {expect, expect + 12}},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        std::memset(key_map, 0x77, 12);
        for (uint8_t s : c.scans) press(s, 5);
        press(i == 3 ? ESC : (i == 2 ? ENTER : 0x20), 5);
        cur_menu = keyboard_page;
        menu_draw();
        keys_redefine();
        EXPECT_EQ(std::vector<uint8_t>(key_map, key_map + 12), c.map);
        t = hl_virtual_ticks() + 5;
    }
}

TEST_F(Menu, RedefinitionBlinksTheArrowAndNamesTheKey) {
    cur_menu = keyboard_page;
    menu_draw();
    uint32_t start = t;
    std::string first = (t = start + 10, shot());
    std::string lit = (t = start + 46, shot());
    std::string first_again = (t = start + 82, shot());
    t = start + 100;
    press(0x1E);  // step 1: A
    std::string named = (t = start + 110, shot());
    t = start + 120;
    for (int s = 1; s < 12; s++) press(0x1E);
    press(ENTER);
    t = start + 1;  // the redefinition starts now: its first frame is at once
    keys_redefine();
    hl_png_image a = read(first), b = read(lit), c = read(first_again), n = read(named);
    // The cube is under the arrows.
    int cube = 0;
    for (int y = 256; y < 400; y++)
        for (int x = 224; x < 420; x++) cube += at(a, x, y) != 0 && at(a, x, y) != 98;
    EXPECT_GT(cube, 1000);
    // The step's arrow alternates every 36 ticks between its two images.
    int differ = 0;
    for (int y = 256 + 72; y < 256 + 72 + 40; y++)
        for (int x = 224 + 32; x < 224 + 32 + 40; x++) differ += at(a, x, y) != at(b, x, y);
    EXPECT_GT(differ, 10);
    EXPECT_EQ(a.pixels, c.pixels);
    // The label in colour 163 at (456, 220), the key's name after it in colour 166.
    int label = 0, name = 0;
    for (int y = 220; y < 236; y++)
        for (int x = 456; x < 640; x++) label += at(n, x, y) == INK, name += at(n, x, y) == 166;
    EXPECT_GT(label, 50);
    EXPECT_GT(name, 5);
    EXPECT_EQ(key_map[0], 0x1E);
}

// A touch screen's taps, buttons and swipes come as Enter, Esc, P, T, Shift, A, Z and the
// arrows: none of them is bound, and Esc leaves with the keys as they were.
TEST_F(Menu, OnATouchScreenRedefinitionBindsNothingAndEscLeavesIt) {
    hl_set_touch_only(1);
    const uint8_t mine[12] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                              0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B};
    const struct {
        const char* what;
        std::vector<uint8_t> before_esc;
    } cases[] = {
        {"Esc at once", {}},
        {"taps", std::vector<uint8_t>(13, ENTER)},
        {"the buttons and swipes", {0x19, 0x14, 0x2A, 0x1E, 0x2C, UP, RIGHT, DOWN, LEFT, ENTER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(key_map, mine, 12);
        for (uint8_t s : c.before_esc) press(s, 5);
        std::string waiting = shot();
        press(ESC, 5);
        uint32_t esc_at = t - 5;
        cur_menu = keyboard_page;
        menu_draw();
        keys_redefine();
        EXPECT_GE(hl_virtual_ticks(), esc_at) << "left before Esc";
        EXPECT_EQ(std::vector<uint8_t>(key_map, key_map + 12), std::vector<uint8_t>(mine, mine + 12));
        // The page says that it needs a keyboard (colour 166) and how to leave it; no step's
        // label is drawn.
        hl_png_image w = read(waiting);
        int says = 0, label = 0, prompt = 0;
        for (int y = 172; y < 204; y++)
            for (int x = 456; x < 640; x++) says += at(w, x, y) == 166;
        for (int y = 220; y < 236; y++)
            for (int x = 456; x < 640; x++) label += at(w, x, y) == INK;
        for (int y = 440; y < 456; y++)
            for (int x = 432; x < 640; x++) prompt += at(w, x, y) == INK;
        EXPECT_GT(says, 50);
        EXPECT_EQ(label, 0);
        EXPECT_GT(prompt, 20);
        t = hl_virtual_ticks() + 5;
    }
}

// DEFAULT KEYS brings the arrows back whatever the map holds, so that a map that cannot
// steer (one key in every slot) is never a dead end; its field says which keys are set.
TEST_F(Menu, DefaultKeysPutsTheArrowsBackAndItsFieldSaysSo) {
    std::memset(key_map, 0x39, 12);
    cur_menu = keyboard_page;
    keys({DOWN, DOWN});  // DEFAULT KEYS
    std::string changed = shot();
    press(ENTER);
    std::string arrows = shot();
    press(ENTER);  // again: nothing more to do, the highlight stays
    std::string again = shot();
    keys({DOWN, ENTER, ENTER});  // BACK, START GAME
    menu_run();
    EXPECT_EQ(std::vector<uint8_t>(key_map, key_map + 12),
              std::vector<uint8_t>(key_defaults, key_defaults + 12));
    const menu_item& m = item(keyboard_page, "DEFAULT KEYS");
    // The field and help line of the highlighted item, as the page draws them afresh for
    // each map.
    auto field = [&](const hl_png_image* img) {
        std::vector<uint8_t> v;
        for (int y = m.y; y < m.y + 30; y++)
            for (int x = 140; x < 640; x++) v.push_back(img ? at(*img, x, y) : px(x, y));
        return v;
    };
    hl_png_image c = read(changed), a = read(arrows), g = read(again);
    std::memset(key_map, 0x39, 12);
    marked(keyboard_page, "DEFAULT KEYS");
    EXPECT_EQ(field(&c), field(nullptr));
    std::memcpy(key_map, key_defaults, 12);
    marked(keyboard_page, "DEFAULT KEYS");
    EXPECT_EQ(field(&a), field(nullptr));
    EXPECT_EQ(field(&g), field(nullptr));
    EXPECT_NE(field(&a), field(&c));
    EXPECT_FALSE(menu_enter(m));
    EXPECT_EQ(cur_menu, keyboard_page);
}

// ---- the screens of the main page: credits, help, hall of fame ---------------------------

TEST_F(Menu, CreditsLinesShowTheirCreditsAndOnlyBackLeaves) {
    keys({DOWN, DOWN, DOWN, DOWN, DOWN, ENTER});  // CREDITS
    std::string first = shot();
    keys({UP, DOWN, DOWN, DOWN});  // Up stays on the first line; SPECIAL THANKS
    std::string thanks = shot();
    press(ENTER);  // nothing
    std::string after_enter = shot();
    keys({DOWN, DOWN, DOWN});  // BACK, and it stays there
    std::string back = shot();
    press(ENTER);                                       // the main page again
    keys({DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER});  // QUIT
    menu_run();
    EXPECT_EQ(quit_flag, 1);
    hl_png_image a = read(first), b = read(thanks), c = read(after_enter), d = read(back);
    auto bracketed = [&](const hl_png_image& img, const menu_item& m) {
        for (int r = m.y; r <= m.y + 21; r++)
            if (at(img, m.x - 8, r) != INK) return false;
        return true;
    };
    const menu_item& design = item(credits_page, "DESIGN AND PROGRAMMING");
    const menu_item& special = item(credits_page, "SPECIAL THANKS");
    EXPECT_TRUE(bracketed(a, design));
    EXPECT_TRUE(bracketed(b, special));
    EXPECT_FALSE(bracketed(b, design));
    EXPECT_TRUE(bracketed(d, item(credits_page, "BACK")));
    // "PLW supporters" ends at column 630 on the highlighted line's help row.
    const int n = int(std::strlen(special.help));
    int help = 0, end = -1;
    for (int y = special.y + 13; y < special.y + 29; y++)
        for (int x = 0; x < 640; x++)
            if (at(b, x, y) == INK && x > 352) help++, end = std::max(end, x);
    EXPECT_GT(help, 4 * n);
    EXPECT_LT(end, 630);
    EXPECT_GE(end, 624);
    // Enter changed nothing but the scope beside the highlight.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            if (x < 128 && y >= special.y + 4 && y < special.y + 20) continue;
            ASSERT_EQ(at(b, x, y), at(c, x, y)) << x << ", " << y;
        }
    // Every credits line leaves room between its brackets and its help line.
    for (const menu_item* m = credits_page + 1; m->label; m++) {
        int right_bracket = m->x - 5 + menu_label_width(m->label);
        int help_start = 630 - 8 * int(std::strlen(m->help));
        EXPECT_LT(right_bracket + 8, help_start) << m->label;
    }
}

TEST_F(Menu, TheKeyThatEndsTheHelpScreenIsNotPassedOn) {
    keys({DOWN, DOWN, DOWN, ENTER});  // HELP
    std::string help = shot();
    // Down ends the help screen; passed on it would move the highlight off START GAME.
    keys({DOWN, ENTER});
    menu_run();
    EXPECT_EQ(quit_flag, 0);
    EXPECT_EQ(lives, 10) << "START GAME after the help screen";
    hl_png_image h = read(help);
    for (int x = 319; x < 639; x++) EXPECT_EQ(at(h, x, 0), 98) << x;  // the help's stripes
    EXPECT_EQ(cur_scene, &scene_table[0]) << "the new game leaves the demonstration scene";
}

TEST_F(Menu, HighScoresOffersTheScoreOfAGameLeftWithEsc) {
    gamefx::private_folder folder;
    uint8_t table[400] = {};
    hs_table = table;
    hs_name[0] = 0;
    score = 345;  // what a game left with Esc keeps
    levels_left = uint16_t(scene_count - 2);
    keys({DOWN, DOWN, DOWN, DOWN, ENTER});  // HIGH SCORES
    for (char ch : std::string("ZOE")) {
        bool shift;
        uint8_t scan = hl_us_scan(uint8_t(ch), &shift);
        hl_queue_down(t, scan);
        hl_queue_char(t, uint8_t(ch));
        hl_queue_up(t + 1, scan);
        t += 3;
    }
    keys({ENTER, ENTER});  // the name, then the listing
    // Again: nothing left to enter, the listing at once.
    keys({DOWN, DOWN, DOWN, DOWN, ENTER, ENTER});
    keys({DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER});  // QUIT
    menu_run();
    EXPECT_EQ(quit_flag, 1);
    EXPECT_EQ(score, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(table), "ZOE");
    EXPECT_EQ(hs_score(0), 345u);
    EXPECT_EQ(hs_level(0), 1);
    for (int r = 1; r < 10; r++) EXPECT_EQ(hs_score(r), 0u);
    hs_table = nullptr;
}

}  // namespace
