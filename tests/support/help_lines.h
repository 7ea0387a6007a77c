// Walks every help line of the menu pages, in whichever build includes it: each item is
// highlighted as the menu highlights it, and its help line's ink must end by column 629
// and start right of the page's labels and of everything its own row shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/menu.h"
#include "frontend/pages.h"
#include "shell/console.h"
#include "video/text.h"
#include "video/video.h"

namespace help_lines {

inline uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The columns a small-font text drawn from column x inks, as [first, last] (-1 if none).
inline std::pair<int, int> ink_span(const char* s, int x) {
    int first = -1, last = -1;
    for (int i = 0; s[i]; i++) {
        const uint8_t* rows = font_small + le32(font_small + 4 + 4 * uint8_t(s[i])) + 1;
        for (int r = 0; r < 16; r++)
            for (int b = 0; b < 8; b++)
                if (rows[r] >> b & 1) {
                    int col = x + 8 * i + 8 - b;
                    if (first < 0 || col < first) first = col;
                    last = std::max(last, col);
                }
    }
    return {first, last};
}

// Checks every item of the page. Needs the real big font in font_big, since the labels'
// widths decide where the page's label column ends.
inline void expect_clear(const menu_item* page, const char* name) {
    std::vector<uint8_t> screen(SCREEN_W * SCREEN_H), back(SCREEN_W * SCREEN_H),
        bare(SCREEN_W * SCREEN_H);
    uint8_t *old_target = v_target, *old_back = v_back;
    int32_t old_pitch = v_pitch;
    uint32_t old_size = v_size;
    const menu_item* old_menu = cur_menu;
    v_pitch = SCREEN_W;
    v_size = uint32_t(screen.size());
    v_target = screen.data();
    v_back = bare.data();
    std::memset(v_back, 0, v_size);
    menu_stripes();
    v_back = back.data();

    // The right end of the label column: the closing bracket of the widest label.
    int labels = 0;
    for (const menu_item* m = page; m->label; m++)
        labels = std::max(labels, m->x - 5 + int(menu_label_width(m->label)));

    for (const menu_item* m = page + 1; m->label; m++) {
        if (!m->help) continue;
        SCOPED_TRACE(std::string(name) + ": " + m->label);
        cur_menu = page;
        menu_draw();
        menu_item bare_item = *m;
        bare_item.help = nullptr;
        menu_mark(bare_item);
        // Whatever else the highlighted item shows in the help line's rows.
        int other = labels;
        for (int y = m->y + 13; y < m->y + 29 && y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++)
                if (screen[y * SCREEN_W + x] != bare[y * SCREEN_W + x]) other = std::max(other, x);
        auto [first, last] = ink_span(m->help, 630 - 8 * int(std::strlen(m->help)));
        EXPECT_LE(last, 629) << "the help line ends at column " << last;
        EXPECT_GT(first, other + 2)
            << "the help line starts at column " << first << ", the page's items reach " << other;
    }
    v_target = old_target;
    v_back = old_back;
    v_pitch = old_pitch;
    v_size = old_size;
    cur_menu = old_menu;
}

inline void expect_every_page_clear() {
    ASSERT_NE(font_big, nullptr) << "the big font decides the labels' widths";
    expect_clear(main_page, "main");
    expect_clear(sound_page, "sound");
    expect_clear(music_page, "music");
    expect_clear(sfx_page, "sfx");
    expect_clear(keyboard_page, "keyboard");
    expect_clear(credits_page, "credits");
}

}  // namespace help_lines
