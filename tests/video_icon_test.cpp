// The window icon drawn from the crest: skipped pixels are transparent and drawn ones take
// their palette colour; the real crest gives the medallion as a disc; damaged images none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/rhf.h"
#include "video/icon.h"

namespace {

uint8_t palette[768];

void set_colour(int index, uint8_t r, uint8_t g, uint8_t b) {
    palette[index * 3] = r;
    palette[index * 3 + 1] = g;
    palette[index * 3 + 2] = b;
}

TEST(VideoIcon, SkippedPixelsAreTransparentAndDrawnOnesTakeTheirColour) {
    set_colour(5, 63, 0, 0);
    set_colour(7, 0, 32, 63);
    // 2 x 2: row 0 is colour 5 then a skipped pixel; row 1 a skip, then colour 7.
    const std::vector<uint8_t> image = {2, 0, 2, 0, 1, 5, 0, 0, 0, 1, 1, 7, 0, 0};
    uint32_t icon[4] = {1, 1, 1, 1};
    ASSERT_TRUE(v_icon_from_crest(image.data(), uint32_t(image.size()), palette, 2, icon));
    EXPECT_EQ(icon[0], 0xFFFF0000u);
    EXPECT_EQ(icon[1], 0u);
    EXPECT_EQ(icon[2], 0u);
    EXPECT_EQ(icon[3], 0xFF0081FFu);  // 6-bit levels spread over 0..255

    // Scaled up, each crest pixel covers its quarter of the icon.
    uint32_t big[16];
    ASSERT_TRUE(v_icon_from_crest(image.data(), uint32_t(image.size()), palette, 4, big));
    EXPECT_EQ(big[0], 0xFFFF0000u);
    EXPECT_EQ(big[5], 0xFFFF0000u);
    EXPECT_EQ(big[2], 0u);
    EXPECT_EQ(big[15], 0xFF0081FFu);

    // A run past the image's width, or bytes cut short: no icon.
    const std::vector<uint8_t> too_wide = {2, 0, 1, 0, 3, 5, 5, 5, 0, 0};
    EXPECT_FALSE(v_icon_from_crest(too_wide.data(), uint32_t(too_wide.size()), palette, 2, icon));
    EXPECT_FALSE(v_icon_from_crest(image.data(), 7, palette, 2, icon));
}

TEST(VideoIcon, TheCrestGivesItsMedallionAsADisc) {
    const std::string archive = std::string(TQ_BIN_DIR) + "/tq.rhf";
    if (rhf_open(archive.c_str()) == 0 || rhf_load() != 0) GTEST_SKIP() << "no " << archive;
    rhf_close();
    uint32_t crest_size = 0, palette_size = 0;
    const uint8_t* crest = rhf_find_sized("CRESTPIC.HPX", &crest_size);
    const uint8_t* pal = rhf_find_sized("TQ_PAL.COL", &palette_size);
    ASSERT_TRUE(crest && pal && palette_size >= 768);
    std::vector<uint32_t> icon(ICON_SIDE * ICON_SIDE);
    ASSERT_TRUE(v_icon_from_crest(crest, crest_size, pal, ICON_SIDE, icon.data()));
    auto alpha = [&icon](int x, int y) { return icon[size_t(y) * ICON_SIDE + x] >> 24; };
    for (int c : {0, ICON_SIDE - 1}) {  // the corners lie outside the disc
        EXPECT_EQ(alpha(c, 0), 0u);
        EXPECT_EQ(alpha(c, ICON_SIDE - 1), 0u);
    }
    // The middle and the rim at the four compass points are solid.
    const int m = ICON_SIDE / 2;
    for (auto [x, y] : {std::pair{m, m}, {1, m}, {ICON_SIDE - 2, m}, {m, 1}, {m, ICON_SIDE - 2}})
        EXPECT_EQ(alpha(x, y), 255u) << x << "," << y;
}

}  // namespace
