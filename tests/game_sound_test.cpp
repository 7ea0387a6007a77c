// Which songs and sound effects the game asks for. This program's own sfx_play and
// tkm_play record the calls (they take the place of the core's, as the linker prefers
// them).
#include <algorithm>
#include <cstring>
#include <string>

#include "sound/sound.h"
#include "support/game_fixture.h"

namespace {

struct sfx_call {
    const uint8_t* sample;
    uint8_t channel;
    uint32_t length;
};
std::vector<sfx_call> sfx_calls;
std::vector<std::string> songs;

}  // namespace

void sfx_play(const uint8_t* sample, uint8_t channel, uint32_t length) {
    sfx_calls.push_back({sample, channel, length});
}

void tkm_play(const char* name) {
    songs.push_back(name);
}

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

// The effects of channel 15 by name, with their lengths, in the order they started.
std::vector<std::string> effects() {
    static const char* const names[5] = {"BOOST3", "TICK", "EXIT", "XTRALIFE", "WDEATH2"};
    std::vector<std::string> out;
    for (const sfx_call& c : sfx_calls) {
        if (c.channel != 15) continue;
        std::string name = "?";
        for (int k = 0; k < 5; k++)
            if (c.sample == sfx_sample[k]) name = names[k];
        out.push_back(name + " " + std::to_string(c.length));
    }
    return out;
}

// Plays from the current level's title with Enter pressed `count` times, `every` ticks
// apart, and records what it played.
void play_with_enter(uint32_t every, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) hl_queue_key(hl_virtual_ticks() + 100 + every * i, 0x1C);
    sfx_calls.clear();
    songs.clear();
    Game::play();
}

TEST_F(Game, SongsAndEffectsOfAGame) {
    // Two corridors that a growing worm runs to their exits, then the victory; the score
    // starts close to the first extra life.
    const std::string corridor = "time 20 charges 1 growth 50\nplane xy 0 0 0 40 1\nstart 0 0 1\n";
    load("scene name ONE music TQ_ACID " + corridor + "scene name TWO music TQ_BLUES " + corridor);
    game_new();
    score = 4995;
    step_delay = 1;
    play_with_enter(150, 6);
    EXPECT_EQ(songs, (std::vector<std::string>{"TQ_ACID", "TQ_BLUES", "TQ_RAIN"}));
    std::vector<std::string> fx = effects();
    EXPECT_EQ(std::count(fx.begin(), fx.end(), "XTRALIFE 11025"), 1);
    fx.erase(std::remove(fx.begin(), fx.end(), "XTRALIFE 11025"), fx.end());
    // A charge may be eaten after the exit has opened: each run of them counts once.
    fx.erase(std::unique(fx.begin(), fx.end()), fx.end());
    EXPECT_EQ(
        fx, (std::vector<std::string>{"BOOST3 22100", "EXIT 11025", "BOOST3 22100", "EXIT 11025"}));

    // A crash with no life left: the death, then the game-over song and the theme.
    fresh();
    load("scene name CRASH music TQ_TECH time 60 charges 1\nplane xy 0 0 0 2 1\n");
    game_new();
    lives = 0;
    play_with_enter(150, 3);
    EXPECT_EQ(songs, (std::vector<std::string>{"TQ_TECH", "TQ_DEATH", "TQ_THEME"}));
    EXPECT_EQ(effects(), (std::vector<std::string>{"WDEATH2 11438"}));
}

}  // namespace
