// The earlier build's menu differences: the scope always samples every 8th byte, a kind
// 32 item has no value field, and Left and Right leave the mix buffer alone.
#include <gtest/gtest.h>

#include <vector>

#include "archive/rhf.h"
#include "frontend/menu.h"
#include "shell/settings.h"
#include "sound/sound.h"
#include "support/help_lines.h"
#include "video/text.h"
#include "video/video.h"

namespace {

struct V110Menu : testing::Test {
    std::vector<uint8_t> screen = std::vector<uint8_t>(704 * SCREEN_H, 0);
    std::vector<uint8_t> scope = std::vector<uint8_t>(SCOPE_BUF_SIZE, 0);
    void SetUp() override {
        v_pitch = 704;
        v_size = uint32_t(screen.size());
        v_target = screen.data();
        scope_buf = scope.data();
        font_big = nullptr;
    }
    void TearDown() override {
        v_target = nullptr;
        scope_buf = nullptr;
    }
    uint8_t px(int x, int y) const { return screen[y * 704 + x]; }
};

TEST_F(V110Menu, ScopeStrideIsAlwaysEight) {
    std::vector<uint8_t> stage(4096);
    for (size_t i = 0; i < stage.size(); i++) stage[i] = uint8_t(i * 5);
    uint8_t* old = mix_stage;
    mix_stage = stage.data();
    mix_exp = 12;
    menu_scope(10, 20);
    mix_stage = old;
    for (int c = 0; c < 128; c++) EXPECT_EQ(px(10 + c, 20 + stage[c * 8] / 16), 163) << c;
}

TEST_F(V110Menu, KindThirtyTwoIsAPlainItem) {
    const menu_item item{140, 200, ITEM_MIX_BUFFER, "MIX", "x"};
    mix_exp = 10;
    menu_mark(item);
    int L = menu_label_width(item.label);
    for (int x = 140 - 5 + L; x < SCREEN_W; x++) EXPECT_EQ(px(x, 211), 163) << x;
    EXPECT_EQ(px(352, 203), 0) << "no field bracket";
    menu_right(item);
    menu_left(item);
    menu_left(item);
    EXPECT_EQ(mix_exp, 10u);
}

// The same walk as the current build's, over this build's pages (its sound page has no
// mix-buffer item and sits lower).
TEST(V110MenuHelp, EveryHelpLineEndsByColumn629AndStartsClearOfTheItems) {
    ASSERT_NE(rhf_open(TQ_BIN_DIR "/tq.rhf"), 0u);
    ASSERT_EQ(rhf_load(), 0u);
    rhf_close();
    font_big = rhf_find("TQ_FONT.DAT");
    help_lines::expect_every_page_clear();
    font_big = nullptr;
}

}  // namespace
