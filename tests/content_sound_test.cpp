// The effect samples as packed: the lengths the game starts them with, silence at both ends
// (no click), peaks below clipping, and each one loud where its event wants it.
#include <cstdlib>

#include "support/content_tool.h"

using namespace content_test;

namespace {

struct level_stats {
    int lo = 255, hi = 0, peak = 0;
};

level_stats stats(const uint8_t* p, uint32_t from, uint32_t to) {
    level_stats s;
    for (uint32_t i = from; i < to; ++i) {
        s.lo = std::min<int>(s.lo, p[i]);
        s.hi = std::max<int>(s.hi, p[i]);
        s.peak = std::max(s.peak, std::abs(int(p[i]) - 128));
    }
    return s;
}

}  // namespace

TEST(ContentSound, EffectsFitTheGamesLengthsAndLevels) {
    struct effect {
        const char* name;
        uint32_t length;  // what the game plays of it
    };
    const effect effects[] = {{"BOOST3.WAV", 22100},
                              {"TICK.PCM", 2205},
                              {"EXIT.PCM", 11025},
                              {"XTRALIFE.PCM", 11025},
                              {"WDEATH2.WAV", 11438}};
    ASSERT_TRUE(load_archive(packed_archive()));
    for (const effect& e : effects) {
        SCOPED_TRACE(e.name);
        uint32_t size = 0;
        const uint8_t* p = rhf_find_sized(e.name, &size);
        ASSERT_NE(p, nullptr);
        // Raw samples: no header, and at least as long as the game reads.
        ASSERT_GE(size, e.length);
        EXPECT_NE(std::string(reinterpret_cast<const char*>(p), 4), "RIFF");
        EXPECT_EQ(p[0], 128);
        EXPECT_EQ(p[e.length - 1], 128);
        EXPECT_LE(stats(p, 0, 8).peak, 8) << "starts with a click";
        EXPECT_LE(stats(p, e.length - 8, e.length).peak, 8) << "ends with a click";
        const level_stats all = stats(p, 0, e.length);
        EXPECT_GT(all.lo, 0);
        EXPECT_LT(all.hi, 255) << "clipped";
        EXPECT_GE(all.peak, 60) << "too quiet";
    }
}

// The tick is a short knock: its sound is over well before the next one (ticks come once a
// second), and the charge sound is loudest at once, as the charge is eaten.
TEST(ContentSound, EffectsAreShapedForTheirEvents) {
    ASSERT_TRUE(load_archive(packed_archive()));
    uint32_t size = 0;
    const uint8_t* tick = rhf_find_sized("TICK.PCM", &size);
    ASSERT_NE(tick, nullptr);
    EXPECT_GE(stats(tick, 0, 441).peak, 60);
    EXPECT_LE(stats(tick, 1323, 2205).peak, 20);
    const uint8_t* boost = rhf_find_sized("BOOST3.WAV", &size);
    ASSERT_NE(boost, nullptr);
    EXPECT_GE(stats(boost, 0, 4410).peak, stats(boost, 11025, 22100).peak);
}
