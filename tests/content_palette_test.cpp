// The packed palette: the colours the game's code relies on by index, the fade halves, and
// the artists' GIMP palette kept in step with its source.
#include "support/content_tool.h"

using namespace content_test;

namespace {

const uint8_t* palette() {
    EXPECT_TRUE(load_archive(packed_archive()));
    uint32_t size = 0;
    const uint8_t* p = rhf_find_sized("TQ_PAL.COL", &size);
    EXPECT_EQ(size, 768u);
    return p;
}

int lightness(const uint8_t* p, int i) {
    return 299 * p[i * 3] + 587 * p[i * 3 + 1] + 114 * p[i * 3 + 2];
}

}  // namespace

TEST(ContentPalette, FixedIndicesHaveTheirRoles) {
    const uint8_t* p = palette();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 768; ++i) ASSERT_LE(p[i], 63) << "component " << i;
    auto rgb = [&](int i) { return std::vector<int>{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; };
    EXPECT_EQ(rgb(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(15), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(rgb(250), (std::vector<int>{16, 24, 20}));
    // Alarm red, training mark green-yellow, highlight warm white, key names cyan.
    EXPECT_TRUE(p[52 * 3] > 50 && p[52 * 3 + 1] < 20 && p[52 * 3 + 2] < 20);
    EXPECT_TRUE(p[61 * 3 + 1] > 50 && p[61 * 3] > 30 && p[61 * 3 + 2] < 25);
    EXPECT_TRUE(p[163 * 3] > 55 && p[163 * 3 + 1] > 55 && p[163 * 3 + 2] < p[163 * 3]);
    EXPECT_TRUE(p[166 * 3 + 1] > 50 && p[166 * 3 + 2] > 50 && p[166 * 3] < 32);
    // The stripe colour is dark beside the texts drawn over it.
    EXPECT_LT(lightness(p, 98) * 3, lightness(p, 163));
    EXPECT_LT(lightness(p, 98) * 3, lightness(p, 232));
    // Faces by light from the upper left: tops lightest, left sides darkest, ramp by ramp.
    for (int k = 0; k < 16; ++k) {
        EXPECT_LT(lightness(p, 16 + k), lightness(p, 32 + k)) << k;
        EXPECT_LT(lightness(p, 32 + k), lightness(p, 64 + k)) << k;
    }
}

TEST(ContentPalette, GimpPaletteMatchesItsSource) {
    const std::string dir = fresh_dir();
    const tool_run r =
        tqtool(dir, "palette-gpl '" TQ_SOURCE_DIR "/content/palette/palette.txt' out.gpl");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string made = slurp(dir + "/out.gpl");
    EXPECT_EQ(made.rfind("GIMP Palette\n", 0), 0u);
    EXPECT_TRUE(made == slurp(TQ_SOURCE_DIR "/content/palette/tq.gpl"))
        << "content/palette/tq.gpl is stale: rerun tqtool palette-gpl";
}
