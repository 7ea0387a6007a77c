// The hall of fame in-process: where a score enters the table, what the name entry keeps
// of the keys typed, and the listing's rows, probed on frames the headless display took.
#include <filesystem>
#include <string>

#include "frontend/hiscore.h"
#include "platform/headless/hl_keys.h"
#include "support/files.h"
#include "support/game_fixture.h"

namespace {

constexpr uint8_t ESC = 0x01, BACKSPACE = 0x0E, ENTER = 0x1C, LEFT = 0x4B;

struct HallOfFame : gamefx::Game {
    uint8_t table[400] = {};
    uint32_t t = 0;                 // the tick of the next queued key
    gamefx::private_folder folder;  // where a confirmed entry writes "tq.cfg"

    void SetUp() override {
        Game::SetUp();
        hs_table = table;
        hs_name[0] = 0;
        score = 0;
        scene_count = 0;
        levels_left = 0;
        t = hl_virtual_ticks() + 5;
    }
    void TearDown() override {
        hs_table = nullptr;  // the table lives in this fixture
        Game::TearDown();
    }

    // Stored results 1000, 900, ..., 100 under the names "P0".."P9".
    void fill() {
        for (int r = 0; r < 10; r++) {
            uint8_t* rec = table + 40 * r;
            rec[0] = 'P';
            rec[1] = char('0' + r);
            uint32_t s = 1000 - 100 * r;
            rec[32] = uint8_t(r + 1);
            rec[36] = uint8_t(s);
            rec[37] = uint8_t(s >> 8);
        }
    }

    std::string name(int r) const {
        return std::string(reinterpret_cast<const char*>(table + 40 * r));
    }

    // Every byte as a key press with that byte as its character; bytes no US key types
    // come on the A key, as another keyboard layout would give them.
    void type(const std::string& s) {
        for (unsigned char c : s) {
            bool shift;
            uint8_t scan = hl_us_scan(c, &shift);
            if (!scan) scan = 0x1E;
            hl_queue_down(t, scan);
            hl_queue_char(t, c);
            hl_queue_up(t + 1, scan);
            t += 2;
        }
    }
    void press(uint8_t scan) {
        hl_queue_key(t, scan);
        t += 2;
    }

    static hl_png_image read(const std::string& path) { return read_frame(path); }
};

TEST_F(HallOfFame, AScoreEntersBelowEveryResultItDoesNotBeat) {
    const struct {
        uint32_t score;
        int place;  // -1: no entry
    } cases[] = {
        {100, -1},  // equal to the tenth: never displaces it
        {101, 9},   // one point more: the old tenth falls out
        {1000, 1},  // equal to the best: below the older one
        {1001, 0}, {550, 5}, {0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        fill();
        v_target[7] = 42;  // an entry clears the screen; no entry draws nothing
        score = c.score;
        if (c.place >= 0) press(ENTER);  // no entry waits for no key
        std::filesystem::remove("tq.cfg");
        hs_enter();
        EXPECT_EQ(score, 0u);
        std::vector<uint8_t> saved = read_all("tq.cfg");
        if (c.place < 0) {
            EXPECT_TRUE(saved.empty()) << "nothing written without an entry";
            EXPECT_EQ(v_target[7], 42);
            for (int r = 0; r < 10; r++) EXPECT_EQ(hs_score(r), 1000u - 100 * r);
            continue;
        }
        EXPECT_EQ(v_target[7], 0);
        ASSERT_GE(saved.size(), 400u) << "the entry is written at once";
        EXPECT_TRUE(std::equal(table, table + 400, saved.begin()));
        EXPECT_EQ(hs_score(c.place), c.score);
        EXPECT_EQ(name(c.place), "");
        for (int r = 0; r < 10; r++) {
            if (r != c.place) {
                EXPECT_EQ(name(r), "P" + std::to_string(r < c.place ? r : r - 1));
            }
        }
        t = hl_virtual_ticks() + 5;
    }
}
TEST_F(HallOfFame, TheNameKeepsWhatTheKeysTyped) {
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    const struct {
        const char* what;
        const char* before;  // hs_name from an earlier entry of the run
        std::string keys;    // \x01 Esc, \r Enter, \b Backspace, \x02 Left arrow
        std::string stored;
    } cases[] = {
        {"Esc at once, first entry", "", "\x01", ""},
        {"Esc at once keeps the name of the entry before", "OLD", "\x01", "OLD"},
        {"Enter finishes too", "OLD", "X\r", "OLDX"},
        {"40 characters keep the first 31", "", forty + "\r", forty.substr(0, 31)},
        {"Backspace at 0 does nothing", "", "\b\bAB\r", "AB"},
        {"Backspace takes the last character back", "", "ABC\bD\r", "ABD"},
        {"Backspace into a pre-filled name", "OLD", "\b\bK\r", "OK"},
        {"a shorter name over a longer one", "OLD", "\b\b\bX\r", "X"},
        {"keys without a character are ignored", "",
         "A\x02"
         "B\r",
         "AB"},
        {"any character code: Cyrillic, Tab, punctuation", "", "\xC0\t!\r", "\xC0\t!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(table, 0, sizeof table);
        std::strcpy(hs_name, c.before);
        score = 5;
        for (char k : c.keys) {
            if (k == '\x01')
                press(ESC);
            else if (k == '\r')
                press(ENTER);
            else if (k == '\b')
                press(BACKSPACE);
            else if (k == '\x02')
                press(LEFT);
            else
                type(std::string(1, k));
        }
        hs_enter();
        EXPECT_EQ(name(0), c.stored);
        EXPECT_EQ(std::string(hs_name), c.stored);  // the next entry starts with it
        EXPECT_EQ(hs_score(0), 5u);
        // Nothing typed and taken back is stored after the name (the 32 bytes go to the
        // settings file as they are).
        for (size_t i = c.stored.size(); i < 32; i++) EXPECT_EQ(table[i], 0) << i;
        t = hl_virtual_ticks() + 5;
    }
}

TEST_F(HallOfFame, ANewRecordNotesTheLevelReached) {
    scene_count = 31;  // thirty levels and the demonstration scene
    for (uint16_t left : {29, 17, 0}) {
        std::memset(table, 0, sizeof table);
        levels_left = left;
        score = 9;
        press(ENTER);
        hs_enter();
        EXPECT_EQ(hs_level(0), 31 - left - 1);
        t = hl_virtual_ticks() + 5;
    }
}

TEST_F(HallOfFame, TheEntryFieldShowsTheNameAndACursorAfterIt) {
    std::strcpy(hs_name, "AB");
    score = 1;
    std::string frame = shot_at(t);
    press(ENTER);
    hs_enter();
    hl_png_image img = read(frame);
    ASSERT_EQ(img.pixels.size(), 640u * 480);
    // The title in the big font above, the striped field from column 256, 256 wide.
    int title = 0;
    for (int y = 192; y < 216; y++)
        for (int x = 256; x < 400; x++) title += at(img, x, y) != 0;
    EXPECT_GT(title, 100);
    for (int y = 263; y <= 279; y += 2) {
        EXPECT_EQ(at(img, 256, y), 98) << y;
        EXPECT_EQ(at(img, 511, y), 98) << y;
        EXPECT_EQ(at(img, 512, y), 0) << y;
    }
    // The name "AB" in columns 257..272, the cursor block on 273..280.
    int name_px = 0;
    for (int y = 264; y < 280; y++)
        for (int x = 257; x <= 272; x++) name_px += at(img, x, y) == 163;
    EXPECT_GT(name_px, 20);
    for (int x = 273; x <= 280; x++) {
        EXPECT_EQ(at(img, x, 264), 163) << x;
        EXPECT_EQ(at(img, x, 265), 98) << x;
        EXPECT_EQ(at(img, x, 278), 163) << x;
    }
    EXPECT_EQ(at(img, 281, 264), 0);
}

TEST_F(HallOfFame, AFreshTableListsTenRowsOfZeros) {
    // No score to enter: hs_show lists the table at once and ends on a key.
    std::string frame = shot_at(t);
    press(ESC);
    uint32_t from = hl_virtual_ticks();
    hs_show();
    EXPECT_LE(hl_virtual_ticks() - from, 10u);
    hl_png_image img = read(frame);
    ASSERT_EQ(img.pixels.size(), 640u * 480);
    for (int x = 64; x < 640; x++) EXPECT_EQ(at(img, x, 48), 163) << x;
    EXPECT_EQ(at(img, 63, 48), 0);
    for (int r = 0; r < 10; r++) {
        SCOPED_TRACE(r);
        int y = 102 + 34 * r;
        for (int sy = y - 6; sy <= y + 20; sy++) {
            bool stripe = (sy - y) % 2 == 0;
            EXPECT_EQ(at(img, 64, sy), stripe ? 98 : 0) << sy;
            EXPECT_EQ(at(img, 575, sy), stripe ? 98 : 0) << sy;
            EXPECT_EQ(at(img, 576, sy), 0) << sy;
        }
        // "0" for the level in columns 361..368 and for the score ending at column 568;
        // nothing of the empty name.
        int level = 0, score_px = 0, past = 0, name_px = 0;
        for (int sy = y; sy < y + 16; sy++) {
            for (int x = 361; x <= 368; x++) level += at(img, x, sy) == 163;
            for (int x = 561; x <= 568; x++) score_px += at(img, x, sy) == 163;
            for (int x = 569; x < 640; x++) past += at(img, x, sy) == 163;
            for (int x = 72; x < 340; x++) name_px += at(img, x, sy) == 163;
        }
        EXPECT_GT(level, 10);
        EXPECT_GT(score_px, 10);
        EXPECT_EQ(past, 0);
        EXPECT_EQ(name_px, 0);
    }
}

TEST_F(HallOfFame, TheFirstScoreOfAFreshTableTakesTheTopPlace) {
    score = 1234;
    scene_count = 3;
    levels_left = 1;
    type("Ann");
    press(ENTER);
    std::string frame = shot_at(t);
    press(ENTER);  // ends the listing
    hs_show();
    EXPECT_EQ(name(0), "Ann");
    EXPECT_EQ(hs_score(0), 1234u);
    EXPECT_EQ(hs_level(0), 1);
    for (int r = 1; r < 10; r++) EXPECT_EQ(hs_score(r), 0u);
    hl_png_image img = read(frame);
    ASSERT_EQ(img.pixels.size(), 640u * 480);
    // Four digits ending at column 568 on the first row.
    int four = 0, fifth = 0;
    for (int y = 102; y < 118; y++) {
        for (int x = 537; x <= 568; x++) four += at(img, x, y) == 163;
        for (int x = 529; x <= 536; x++) fifth += at(img, x, y) == 163;
    }
    EXPECT_GT(four, 40);
    EXPECT_EQ(fifth, 0);
}

TEST_F(HallOfFame, ANameWithoutItsTerminatorIsListedCut) {
    // A damaged settings file: every byte of the first name field set.
    std::memset(table, 'W', 40);
    std::string frame = shot_at(t);
    press(ENTER);
    hs_show();
    hl_png_image img = read(frame);
    ASSERT_EQ(img.pixels.size(), 640u * 480);
    // 31 characters from column 72: the last ends at column 320.
    int last = 0, beyond = 0;
    for (int y = 102; y < 118; y++) {
        for (int x = 313; x <= 320; x++) last += at(img, x, y) == 163;
        for (int x = 321; x < 360; x++) beyond += at(img, x, y) == 163;
    }
    EXPECT_GT(last, 5);
    EXPECT_EQ(beyond, 0);
}

// ---- the hall of fame at the end of a game -----------------------------------------------

// What the game-end hook saw: the screen it was called over and the game's state.
struct end_seen {
    int calls = 0;
    uint32_t score = 0;
    uint16_t levels_left = 0;
    int lit = 0;  // non-black pixels in the box it looks at (none set: nothing counted)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
end_seen seen;

// Drains the keys the game test queued, then names the score "V" and leaves the listing.
void end_hook() {
    seen.calls++;
    seen.score = score;
    seen.levels_left = levels_left;
    for (int y = seen.y0; y < seen.y1; y++)
        for (int x = seen.x0; x < seen.x1; x++) seen.lit += v_target[y * v_pitch + x] != 0;
    while (hl_virtual_ticks() < 2000) msg_poll();
    uint32_t now = hl_virtual_ticks();
    hl_queue_down(now + 2, 0x2F);
    hl_queue_char(now + 2, 'V');
    hl_queue_key(now + 4, ENTER);
    hl_queue_key(now + 6, ENTER);
    hs_show();
}

struct GameEnd : HallOfFame {
    void SetUp() override {
        HallOfFame::SetUp();
        seen = end_seen{};
        game_end_hook = end_hook;
    }
    void TearDown() override {
        game_end_hook = nullptr;
        HallOfFame::TearDown();
    }
    void press_every(uint32_t from, uint32_t every, int count) {
        for (int i = 0; i < count; i++) key_at(from + every * uint32_t(i), ENTER);
    }
};

TEST_F(GameEnd, GameOverOffersTheScoreForTheHallOfFame) {
    // The first step crashes; without lives left that is game over.
    load("scene name CRASH time 60 charges 1\nplane xy 0 0 0 2 1\n");
    game_new();
    lives = 0;
    score = 77;
    press_every(100, 60, 4);
    play();
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.score, 77u);
    EXPECT_EQ(name(0), "V");
    EXPECT_EQ(hs_score(0), 77u);
    EXPECT_EQ(hs_level(0), 1);
    EXPECT_EQ(score, 0u);
}

TEST_F(GameEnd, VictoryOffersTheScoreAndTheLastLevel) {
    const char* corridor =
        "scene name CORRIDOR time 20 charges 1 growth 50\nplane xy 0 0 0 40 1\nstart 0 0 1\n";
    load(std::string(corridor) + corridor);
    game_new();
    step_delay = 1;
    seen.x0 = 100, seen.y0 = 184, seen.x1 = 640, seen.y1 = 185;  // the victory screen's rule
    press_every(100, 150, 6);
    play();
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.lit, 540);
    EXPECT_EQ(seen.levels_left, 0);
    EXPECT_GT(seen.score, 0u);
    EXPECT_EQ(name(0), "V");
    EXPECT_EQ(hs_score(0), seen.score);
    EXPECT_EQ(hs_level(0), 2);
}

TEST_F(GameEnd, AGameLeftWithEscKeepsItsScoreForTheNextListing) {
    load("scene name FIELD time 60 charges 1 growth 0\nplane xy 0 0 0 40 40\nstart 5 20 1\n");
    game_new();
    key_at(100, ENTER);  // title
    key_at(150, ENTER);  // start
    key_at(300, SC_ESC);
    play();
    EXPECT_EQ(seen.calls, 0);
    uint32_t left = score;
    ASSERT_GT(left, 0u);
    t = hl_virtual_ticks() + 5;
    type("E");
    press(ENTER);
    press(ENTER);
    hs_show();
    EXPECT_EQ(name(0), "E");
    EXPECT_EQ(hs_score(0), left);
    EXPECT_EQ(score, 0u);
}

}  // namespace
