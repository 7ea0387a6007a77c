// Which sound effects the game asks for. This program's own sfx_play and tkm_play
// record the calls (they take the place of the core's, as the linker prefers them).
#include <cstring>
#include <string>

#include "fixtures/game/game_fixture.h"
#include "sound/sound.h"

namespace {

struct sfx_call {
    const uint8_t* sample;
    uint8_t channel;
    uint32_t length;
};
std::vector<sfx_call> sfx_calls;

}  // namespace

void sfx_play(const uint8_t* sample, uint8_t channel, uint32_t length) {
    sfx_calls.push_back({sample, channel, length});
}

void tkm_play(const char*) {}

namespace {

using gamefx::Game;

TEST_F(Game, AlarmTickOnlyWhenTheSecondsDriveTheRedraw) {
    const struct {
        uint8_t flags;
        uint16_t left;
        bool tick;
    } cases[] = {
        {PANEL_TIME, 10, true},  // the second count, 10 or less left
        {PANEL_TIME, 0, true},
        {PANEL_TIME, 11, false},       // 11 seconds: no alarm yet
        {PANEL_TIME_QUIET, 5, false},  // a charge move redraws the time silently
        {PANEL_ALL, 5, false},         // the attempt's set-up never ticks
        {PANEL_TIME | PANEL_SCORE, 3, true},
    };
    for (const auto& c : cases) {
        sfx_calls.clear();
        time_left = c.left;
        charge_timer = 4;
        panel_update(c.flags);
        if (!c.tick) {
            EXPECT_TRUE(sfx_calls.empty()) << int(c.flags) << " " << c.left;
            continue;
        }
        ASSERT_EQ(sfx_calls.size(), 1u) << int(c.flags) << " " << c.left;
        EXPECT_EQ(sfx_calls[0].sample, sfx_sample[SFX_TICK]);
        EXPECT_EQ(sfx_calls[0].channel, 14);
        EXPECT_EQ(sfx_calls[0].length, 2205u);
    }
}

}  // namespace
