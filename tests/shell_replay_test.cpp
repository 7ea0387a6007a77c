// Game records: what the recorder writes for each kind of unit plays back as the same keys
// and the same clock; a record that cannot be this game's (another build, other levels,
// cut short anywhere, damaged, random bytes) is refused with a reason and never crashes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/keyboard.h"
#include "shell/random.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "shell/timer.h"

namespace {

struct key {
    uint8_t down, scan;
};
struct unit {
    uint8_t kind;
    uint32_t delta;
    std::vector<key> keys;
};

// Every form the stream has: idle runs short and long, a key in its own byte, a key of the
// key map, a shift's release, large clock moves, many keys, a code of 0x80 and more, and
// the polls that are left out (nothing happened, or only a release that changes nothing).
std::vector<unit> sample_units() {
    std::vector<unit> u;
    u.push_back({RP_UNIT_WAIT, 420, {{1, SC_ENTER}}});
    u.push_back({RP_UNIT_FLUSH, 2, {}});
    u.push_back({RP_UNIT_POLL, 0, {}});
    for (int i = 0; i < 70; i++) u.push_back({RP_UNIT_POLL, 1, {}});
    u.push_back({RP_UNIT_POLL, 0, {{1, 0x48}}});
    u.push_back({RP_UNIT_POLL, 1, {{1, SC_LSHIFT}}});
    for (int i = 0; i < 5; i++) u.push_back({RP_UNIT_POLL, 1, {}});
    u.push_back({RP_UNIT_POLL, 1, {{0, SC_LSHIFT}}});
    u.push_back({RP_UNIT_POLL, 0, {{0, 0x48}}});
    u.push_back({RP_UNIT_POLL, 3, {{1, 0x10}}});
    u.push_back({RP_UNIT_POLL, 0, {{1, 0x9C}, {1, 0x00}}});
    std::vector<key> many;
    for (int i = 0; i < 70; i++) many.push_back({1, uint8_t(0x10 + i % 20)});
    u.push_back({RP_UNIT_FLUSH, 100000, many});
    u.push_back({RP_UNIT_POLL, 1, {{1, SC_P}, {0, SC_RSHIFT}}});
    // Tick waits: a run longer than one byte holds, one between idle polls, a late one, one
    // that the clock did not move (no timer), then a key the next unit takes.
    for (int i = 0; i < 40; i++) u.push_back({RP_UNIT_TICK, 1, {}});
    u.push_back({RP_UNIT_POLL, 1, {}});
    u.push_back({RP_UNIT_TICK, 1, {}});
    u.push_back({RP_UNIT_POLL, 1, {}});
    u.push_back({RP_UNIT_TICK, 3, {}});
    u.push_back({RP_UNIT_TICK, 0, {}});
    u.push_back({RP_UNIT_WAIT, 0, {{1, SC_ESC}}});
    return u;
}

rp_header sample_start() {
    rp_header h;
    h.start_scene = 0;
    h.levels_left = 4;
    h.lives = 10;
    h.next_life = 5000;
    h.clock = 1000;
    h.objs = {{3, -1}, {0, 15}, {7, 200}};
    return h;
}

// Records the units as the key routines would report them.
rp_record record(const std::vector<unit>& units) {
    control_type = CONTROL_ABSOLUTE;
    const uint8_t keys[12] = {0x48, 0x4D, 0x50, 0x4B, 0x48, 0x4D,
                              0x50, 0x4B, 0x11, 0x20, 0x1F, 0x1E};
    std::memcpy(key_map, keys, 12);
    step_delay = 7;
    rnd_state = 0xC0FFEE;
    rp_set_levels(RP_LEVELS_ARCHIVE, 0x1234, nullptr);
    rp_mode = RP_OFF;
    rp_autosave = 0;
    ticks.store(1000);
    rp_game_begin(sample_start());
    for (const unit& u : units) {
        for (const key& k : u.keys) rp_note_key(k.down, k.scan);
        ticks.store(ticks.load() + u.delta);
        rp_unit_end(u.kind);
    }
    EXPECT_EQ(rp_game_end(RP_END_LEFT, 77, 3, 12), RP_RECORD);
    EXPECT_TRUE(rp_last_ready);
    return rp_last;
}

std::vector<uint8_t> sample_bytes() {
    return rp_bytes(record(sample_units()));
}

TEST(Replay, EveryKindOfUnitPlaysBackAsRecorded) {
    std::vector<unit> units = sample_units();
    std::vector<uint8_t> bytes = sample_bytes();
    rp_record r;
    std::string why;
    ASSERT_TRUE(rp_parse(bytes.data(), bytes.size(), r, why)) << why;
    EXPECT_EQ(r.head.rnd_state, 0xC0FFEEu);
    EXPECT_EQ(r.head.step_delay, 7);
    EXPECT_EQ(r.head.levels_left, 4);
    EXPECT_EQ(r.tail.score, 77u);
    EXPECT_EQ(r.tail.steps, 12u);
    EXPECT_EQ(r.head.clock, 1000u);
    ASSERT_EQ(r.head.objs.size(), 3u);
    EXPECT_EQ(r.head.objs[0].due, -1);
    EXPECT_EQ(r.head.objs[2].frame, 7);
    EXPECT_EQ(r.head.objs[2].due, 200);

    rnd_state = 0;
    step_delay = 1;
    rp_replay_begin(r, 1);
    EXPECT_EQ(rnd_state, 0xC0FFEEu);
    EXPECT_EQ(step_delay, 7);
    // The clock starts where the recorded game's did, whatever the tick counter says.
    ticks.store(50);
    rp_game_begin(rp_header{});
    uint32_t clock = rp_now();
    EXPECT_EQ(clock, 1000u);
    for (size_t i = 0; i < units.size(); i++) {
        const unit& u = units[i];
        clock += u.delta;
        // Releases other than shift's are not kept; a poll left with nothing is left out.
        std::vector<key> kept;
        for (const key& k : u.keys)
            if (k.down || k.scan == SC_LSHIFT || k.scan == SC_RSHIFT) kept.push_back(k);
        if (u.kind == RP_UNIT_POLL && kept.empty() && u.delta == 0) continue;
        SCOPED_TRACE(i);
        key_count = 0;
        shift_down = 0;
        last_scan = 0xEE;
        ASSERT_EQ(rp_deliver(u.kind), 1);
        uint8_t downs = 0, last = 0xEE, shift = 0;
        for (const key& k : kept) {
            if (k.down) {
                downs++;
                last = k.scan;
                if (k.scan == SC_LSHIFT || k.scan == SC_RSHIFT) shift = 1;
            } else {
                shift = 0;
            }
        }
        EXPECT_EQ(key_count, downs);
        EXPECT_EQ(last_scan, last);
        EXPECT_EQ(shift_down, shift);
        EXPECT_EQ(rp_now(), clock);
    }
    EXPECT_FALSE(rp_replay_diverged);
    // Asked for more than the record holds: the game is not the recorded one, and gets Esc.
    ASSERT_EQ(rp_deliver(RP_UNIT_POLL), 1);
    EXPECT_EQ(last_scan, SC_ESC);
    EXPECT_TRUE(rp_replay_diverged);
    EXPECT_EQ(rp_game_end(RP_END_LEFT, 0, 0, 0), RP_REPLAY);
    EXPECT_EQ(rp_mode, RP_OFF);
}

// A record of format 1 (no start clock, no objects, no tick waits) still reads and plays:
// its clock starts at the tick counter, and a tick wait, which those games did not record,
// moves it by a tick that the next unit's move then gives back.
TEST(Replay, AFormat1RecordStillPlays) {
    rp_record r;
    r.head.format = 1;
    r.tail.end = RP_END_LEFT;
    r.events = {0xDD, 70, SC_ENTER, 0x05};  // a wait of 70 ticks ended by Enter, 5 idle polls
    r.tail.units = 6;
    r.tail.keys = 1;
    std::vector<uint8_t> bytes = rp_bytes(r);
    ASSERT_EQ(bytes.size(), RP_HEADER_SIZE_1 + 4 + RP_TRAILER_SIZE);
    rp_record back;
    std::string why;
    ASSERT_TRUE(rp_parse(bytes.data(), bytes.size(), back, why)) << why;
    EXPECT_TRUE(back.head.objs.empty());

    rp_replay_begin(back, 1);
    ticks.store(500);
    rp_game_begin(rp_header{});
    EXPECT_EQ(rp_now(), 500u);
    for (int i = 0; i < 3; i++) ASSERT_EQ(rp_deliver(RP_UNIT_TICK), 1);
    EXPECT_EQ(rp_now(), 503u);
    ASSERT_EQ(rp_deliver(RP_UNIT_WAIT), 1);
    EXPECT_EQ(rp_now(), 570u);
    for (int i = 0; i < 5; i++) ASSERT_EQ(rp_deliver(RP_UNIT_POLL), 1);
    EXPECT_EQ(rp_now(), 575u);
    EXPECT_FALSE(rp_replay_diverged);
    rp_game_end(RP_END_LEFT, 0, 0, 0);

    // A tick wait in a format 1 record is not one those games wrote.
    r.events = {0xE1};
    r.tail.units = 1;
    r.tail.keys = 0;
    bytes = rp_bytes(r);
    EXPECT_FALSE(rp_parse(bytes.data(), bytes.size(), back, why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

// Watching, one tick of the watcher's time after the other: the real ticks it took to give
// n polls to a game that waits for a key (awaiting 1) or plays (0).
uint32_t watch_polls(uint32_t n, uint8_t awaiting) {
    uint32_t real = 0;
    rp_awaiting_key = awaiting;
    while (n > 0 && real < 100000) {
        ticks.store(ticks.load() + 1);
        real++;
        while (n > 0 && rp_deliver(RP_UNIT_POLL)) n--;
    }
    rp_awaiting_key = 0;
    return real;
}

// A wait for a key made of polls (the start of an attempt) is watched for two seconds at
// most, the game's clock still moving as recorded; the same polls in play are watched in
// full; a pause holds both.
TEST(Replay, AWaitForAKeyMadeOfPollsIsWatchedForTwoSeconds) {
    std::vector<unit> units;
    for (int part = 0; part < 3; part++) {
        for (int i = 0; i < 3000; i++) units.push_back({RP_UNIT_POLL, 1, {}});
        units.push_back({RP_UNIT_POLL, 1, {{1, SC_ENTER}}});
    }
    std::vector<uint8_t> bytes = rp_bytes(record(units));
    rp_record r;
    std::string why;
    ASSERT_TRUE(rp_parse(bytes.data(), bytes.size(), r, why)) << why;
    ticks.store(0);
    rp_replay_begin(r, 0);
    rp_game_begin(rp_header{});
    uint32_t start = rp_now();
    uint32_t waited = watch_polls(3001, 1);
    EXPECT_GE(waited, 200u);
    EXPECT_LE(waited, 202u);
    EXPECT_EQ(rp_now() - start, 3001u);
    EXPECT_EQ(last_scan, SC_ENTER);
    EXPECT_GE(watch_polls(3001, 0), 3000u);
    EXPECT_EQ(rp_now() - start, 6002u);
    // Paused past its first two seconds, a wait gives nothing until the watcher goes on.
    EXPECT_LE(watch_polls(300, 1), 201u);
    rp_watch_key(PLAT_MSG_KEYDOWN, SC_P);
    EXPECT_EQ(watch_polls(1, 1), 100000u);
    rp_watch_key(PLAT_MSG_KEYDOWN, SC_P);
    EXPECT_LE(watch_polls(2701, 1), 2u);
    EXPECT_FALSE(rp_replay_diverged);
    rp_game_end(RP_END_LEFT, 0, 0, 0);
}

TEST(Replay, AGameThatAsksForOtherUnitsIsStopped) {
    std::vector<uint8_t> bytes = sample_bytes();
    rp_record r;
    std::string why;
    ASSERT_TRUE(rp_parse(bytes.data(), bytes.size(), r, why)) << why;
    rp_replay_begin(r, 1);
    rp_game_begin(sample_start());
    // The record starts with a wait; a flush there is another game.
    ASSERT_EQ(rp_deliver(RP_UNIT_FLUSH), 1);
    EXPECT_EQ(last_scan, SC_ESC);
    EXPECT_TRUE(rp_replay_diverged);
    rp_game_end(RP_END_LEFT, 0, 0, 0);
}

TEST(Replay, RecordsOfAnotherBuildOrOtherLevelsAreRefused) {
    std::vector<uint8_t> bytes = sample_bytes();
    rp_record r;
    std::string why;
    ASSERT_TRUE(rp_parse(bytes.data(), bytes.size(), r, why)) << why;
    rp_set_levels(RP_LEVELS_ARCHIVE, 0x1234, nullptr);
    EXPECT_TRUE(rp_check_here(r, 7, why)) << why;

    struct {
        void (*change)(rp_record&);
        const char* says;
    } cases[] = {
        {[](rp_record& x) { x.head.build ^= 1; }, "build"},
        {[](rp_record& x) { x.head.levels_digest ^= 1; }, "other built-in levels"},
        {[](rp_record& x) {
             x.head.levels_kind = RP_LEVELS_SCRIPT;
             std::strcpy(x.head.levels_name, "mine\x1b[2J.txt");
         },
         "start the game with -file mine?[2J.txt"},
        {[](rp_record& x) { x.head.start_scene = 6; }, "level these levels do not have"},
        {[](rp_record& x) { x.head.levels_left = 6; }, "level these levels do not have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        rp_record other = r;
        c.change(other);
        std::vector<uint8_t> b = rp_bytes(other);
        rp_record back;
        ASSERT_TRUE(rp_parse(b.data(), b.size(), back, why)) << why;
        EXPECT_FALSE(rp_check_here(back, 7, why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // A record of a level script, here played on the built-in levels.
    rp_set_levels(RP_LEVELS_SCRIPT, 0x1234, "dir/levels.txt");
    EXPECT_FALSE(rp_check_here(r, 7, why));
    EXPECT_NE(why.find("without -file"), std::string::npos) << why;
    rp_set_levels(RP_LEVELS_ARCHIVE, 0x1234, nullptr);
}

TEST(Replay, CutShortDamagedOrRandomBytesAreRefused) {
    std::vector<uint8_t> bytes = sample_bytes();
    rp_record r;
    std::string why;
    for (size_t n = 0; n < bytes.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(rp_parse(bytes.data(), n, r, why));
        EXPECT_FALSE(why.empty());
    }
    for (size_t i = 0; i < bytes.size(); i++) {
        std::vector<uint8_t> b = bytes;
        b[i] ^= 0x20;
        EXPECT_FALSE(rp_parse(b.data(), b.size(), r, why)) << i;
    }
    EXPECT_FALSE(rp_parse(nullptr, 0, r, why));
    EXPECT_EQ(why, "not a game record");

    // A newer format says so.
    std::vector<uint8_t> newer = bytes;
    newer[4] = RP_FORMAT + 1;
    EXPECT_FALSE(rp_parse(newer.data(), newer.size(), r, why));
    EXPECT_NE(why.find("newer version"), std::string::npos) << why;

    // A checksum that fits does not make bad events or fields readable.
    ASSERT_TRUE(rp_parse(bytes.data(), bytes.size(), r, why));
    struct {
        std::vector<uint8_t> events;
        uint32_t units, keys;
    } bad[] = {
        {{0x7F}, 1, 1},              // a key code that does not exist
        {{0x00}, 1, 0},              // an idle run without its count
        {{0x00, 0x80, 0x80}, 1, 0},  // a count that never ends
        {{0xE0}, 1, 0},              // a tick wait without its clock move
        {{0xC1, 0xAB}, 1, 1},        // a release of a key that is not shift
        {{0xC1, 0xFF, 0x10}, 1, 1},  // an escaped key below 0x80
        {{0x83}, 1, 3},              // more keys than bytes
        {{0xC0}, 1, 0},              // a wait without a key
        {{0x05}, 4, 0},              // counts that do not add up
    };
    for (const auto& c : bad) {
        rp_record x = r;
        x.events = c.events;
        x.tail.units = c.units;
        x.tail.keys = c.keys;
        std::vector<uint8_t> b = rp_bytes(x);
        EXPECT_FALSE(rp_parse(b.data(), b.size(), r, why)) << int(c.events[0]);
        EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    }
    rp_record odd = r;
    odd.tail.end = 9;
    std::vector<uint8_t> b = rp_bytes(odd);
    EXPECT_FALSE(rp_parse(b.data(), b.size(), r, why));

    std::mt19937 gen(7);
    for (int i = 0; i < 3000; i++) {
        std::vector<uint8_t> junk(gen() % 400);
        for (uint8_t& x : junk) x = uint8_t(gen());
        // Half of them with a record's opening, so the reader gets past the first check.
        if (i % 2 && junk.size() >= 5) std::memcpy(junk.data(), bytes.data(), 5);
        EXPECT_FALSE(rp_parse(junk.data(), junk.size(), r, why));
    }
    EXPECT_FALSE(rp_load("/nonexistent/dir/x.tqr", r, why));
    EXPECT_NE(why.find("cannot be opened"), std::string::npos) << why;
}

}  // namespace

// A level script is named by its file alone, in at most 31 bytes cut before a character
// that would not fit whole; names come back for a terminal as UTF-8, control characters and
// stray bytes as '?'.
TEST(Replay, NamesKeepTheFileAloneAndWholeCharacters) {
    // Sixteen Cyrillic letters, two bytes each: the 31st byte is half of the last one.
    const std::string sixteen = "абвгдежзийклмноп";
    const struct {
        std::string given, kept;
    } cases[] = {
        {"levels.txt", "levels.txt"},
        {"dir/sub/levels.txt", "levels.txt"},
#ifdef _WIN32
        {"C:\\games\\my levels\\x.txt", "x.txt"},
        {"D:x.txt", "x.txt"},
        {"dir/sub\\x.txt", "x.txt"},
#else
        {"a\\b.txt", "a\\b.txt"},
#endif
        {sixteen, sixteen.substr(0, 30)},
        {"/tmp/" + sixteen, sixteen.substr(0, 30)},
        {"0123456789012345678901234567890123.txt", "0123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        rp_set_levels(RP_LEVELS_SCRIPT, 1, c.given.c_str());
        EXPECT_EQ(std::string(rp_levels_name), c.kept);
        EXPECT_EQ(rp_name_text(rp_levels_name, RP_NAME_SIZE), c.kept);
    }
    rp_set_levels(RP_LEVELS_ARCHIVE, 0x1234, nullptr);

    const struct {
        std::string bytes, shown;
    } names[] = {
        {"уровни.txt", "уровни.txt"},
        {"mine\x1b[2J.txt", "mine?[2J.txt"},
        {"cut\xD0", "cut?"},                // a letter's first byte alone
        {"\xC0\xAF\xFF.txt", "???.txt"},    // an overlong '/' and a byte no character has
        {"\xC2\x85x", "??x"},               // a control character of the upper range
        {"名前😀", "名前😀"},
    };
    for (const auto& n : names) EXPECT_EQ(rp_name_text(n.bytes.c_str(), 32), n.shown);
    // The hall-of-fame name is in the game's Windows-1251.
    EXPECT_EQ(rp_entry_text("\xC8\xE3\xF0\xEE\xEA \xB8\xA8", 32), "Игрок ёЁ");
    EXPECT_EQ(rp_entry_text("TESTER\x07\x98", 32), "TESTER??");
}
