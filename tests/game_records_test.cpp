// Game records and the objects' animation: a recorded game's teleports go on animating while
// the worm retracts, with every tick of it in the record; a game starts from the frames the
// objects show, its record carries them, and playing it back shows the recorded frames and
// gives the player's own back afterwards.
#include <cstring>
#include <vector>

#include "shell/records/replay.h"
#include "support/game_fixture.h"

namespace {

const char* const gate_level =
    "scene name \"GATE\" time 60 charges 2 growth 1\n"
    "plane xz 0 0 0 12 12\nstart 0 0 1\nteleport a 6 6 z 1\n";

struct Records : gamefx::Game {
    void TearDown() override {
        rp_clear_shots();
        if (rp_mode != RP_OFF) rp_game_end(RP_END_LEFT, 0, 0, 0);
        Game::TearDown();
    }
    static obj* teleport() {
        for (uint16_t k = 0; k < scene_table[0].obj_count; k++)
            if (scene_table[0].objs[k].kind == KIND_TELEPORT) return &scene_table[0].objs[k];
        return nullptr;
    }
};

std::vector<std::vector<uint8_t>> frames;

void capture(uint32_t, void*) {
    std::vector<uint8_t> f(640 * 480);
    for (int y = 0; y < 480; y++) std::memcpy(&f[size_t(y) * 640], v_target + y * v_pitch, 640);
    frames.push_back(std::move(f));
}

TEST_F(Records, TeleportsAnimateWhileTheWormRetractsAndTheRecordHasEachTick) {
    load(gate_level);
    build();
    put_head(pl(0), 0, 0, 1);
    worm_length = 2;
    worm_head_step();
    for (int i = 0; i < 20; i++) {
        if (head.col == 11) worm_dir = 2;
        grow_pending = 1;
        worm_head_step();
        worm_tail_step();
    }
    ASSERT_EQ(worm_length, 22);
    obj* t = teleport();
    ASSERT_NE(t, nullptr);
    t->frame = 0;
    t->aux_y = 0;
    rp_header start;
    start.clock = rp_now();
    rp_game_begin(start);
    worm_retract();
    EXPECT_EQ(worm_length, 0);
    // Drawn at once, then every 17 ticks: twice at least in 22 ticks.
    EXPECT_GE(t->frame, 2);
    ASSERT_EQ(rp_game_end(RP_END_LEFT, 0, 1, 0), RP_RECORD);
    uint32_t tick_waits = 0, moved = 0;
    for (size_t pos = 0; pos < rp_last.events.size();) {
        rp_unit u;
        ASSERT_TRUE(rp_read_unit(rp_last.events, &pos, &u));
        if (u.kind == RP_UNIT_TICK) tick_waits += u.repeat, moved += u.delta * u.repeat;
    }
    EXPECT_EQ(tick_waits, 22u);
    EXPECT_EQ(moved, 22u);
}

TEST_F(Records, AGameGoesOnFromTheObjectsFramesAndItsRecordShowsThem) {
    load(gate_level);
    obj* t = teleport();
    ASSERT_NE(t, nullptr);
    // Frame 5 is due 150 ticks into the game, while it waits for the start.
    t->frame = 5;
    t->aux_y = ticks.load() + 150;
    frames.clear();
    rp_add_shot(160, capture, nullptr);
    rp_add_shot(300, capture, nullptr);
    key_at(100, SC_ENTER);
    key_at(400, SC_ESC);
    game_new();
    play();
    ASSERT_TRUE(rp_last_ready);
    ASSERT_EQ(rp_last.head.objs.size(), 1u);
    EXPECT_EQ(rp_last.head.objs[0].frame, 5);
    EXPECT_EQ(rp_last.head.objs[0].due, 150);
    ASSERT_EQ(frames.size(), 2u);
    std::string why;
    EXPECT_TRUE(game_record_fits(rp_last.head, why)) << why;

    // The player's teleport shows another frame now; the playback starts from the record's
    // and gives it back when it is over.
    t->frame = 0;
    t->aux_y = 7;
    rp_record r = rp_last;
    std::vector<std::vector<uint8_t>> recorded = frames;
    frames.clear();
    rp_replay_begin(r, 1);
    game_new();
    play();
    EXPECT_FALSE(rp_replay_diverged);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0] == recorded[0]) << "at game tick 160";
    EXPECT_TRUE(frames[1] == recorded[1]) << "at game tick 300";
    EXPECT_EQ(t->frame, 0);
    EXPECT_EQ(t->aux_y, 7u);

    // A record whose objects are not these levels' is refused.
    rp_header more = r.head;
    more.objs.push_back({0, -1});
    EXPECT_FALSE(game_record_fits(more, why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    rp_header odd = r.head;
    odd.objs[0].frame = 8;  // a teleport has frames 0 to 7
    EXPECT_FALSE(game_record_fits(odd, why));
}

// A tick that comes after a recorded game read its clock (while a pass drew, say): the next
// poll takes it at once instead of waiting for another, so a step due at it is not late.
TEST_F(Records, APollTakesATickThatCameSinceTheClockWasRead) {
    rp_header start;
    start.clock = rp_now();
    rp_game_begin(start);
    msg_poll();
    uint32_t virtual_now = hl_virtual_ticks();
    timer_tick();  // the counter moves on outside any wait
    msg_poll();
    EXPECT_EQ(hl_virtual_ticks(), virtual_now);
    EXPECT_EQ(rp_now(), ticks.load());
    msg_poll();  // nothing new: it waits for the next tick
    EXPECT_EQ(hl_virtual_ticks(), virtual_now + 1);
    EXPECT_EQ(rp_now(), ticks.load());
    rp_game_end(RP_END_LEFT, 0, 1, 0);
}

}  // namespace

