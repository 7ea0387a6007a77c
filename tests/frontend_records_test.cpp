// The hall of fame keeps each entry's game record beside "tq.cfg": through a series of games
// the records move down with their entries, the one that falls off the table goes with it,
// and start-up puts stray or misplaced records right.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/hiscore.h"
#include "shell/cmdline.h"
#include "shell/records/replay.h"
#include "support/game_fixture.h"

namespace fs = std::filesystem;

namespace {

struct HallRecords : gamefx::Game {
    uint8_t table[400] = {};
    uint32_t t = 0;
    fs::path dir, old_cwd;

    void SetUp() override {
        Game::SetUp();
        hs_table = table;
        hs_name[0] = 0;
        score = 0;
        scene_count = 0;
        levels_left = 0;
        t = hl_virtual_ticks() + 5;
        old_cwd = fs::current_path();
        dir = fs::temp_directory_path() / ("tq_hall_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        settings_locate(ARCHIVE_HERE);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        settings_locate(ARCHIVE_HERE);
        hs_table = nullptr;
        rp_last_ready = 0;
        Game::TearDown();
    }

    static std::string file(int r) {
        return std::string("hall") + char('0' + (r + 1) / 10) + char('0' + (r + 1) % 10) + ".tqr";
    }
    std::string name(int r) const {
        return std::string(reinterpret_cast<const char*>(table + 40 * r));
    }

    // A game that ended with this score, its record as the last one, and the name typed.
    void game(uint32_t s, const std::string& who, bool with_record = true) {
        rp_last = rp_record{};
        rp_last.head.format = RP_FORMAT;
        rp_last.tail.end = RP_END_GAME_OVER;
        rp_last.tail.score = s;
        rp_last.tail.level = uint16_t(scene_count - levels_left - 1);
        rp_last.events = {0x05};  // five idle polls: something to play
        rp_last.tail.units = 5;
        rp_last_ready = with_record ? 1 : 0;
        score = s;
        hs_name[0] = 0;  // not the name typed before
        for (char c : who) {
            hl_queue_down(t, 0x1E);
            hl_queue_char(t, uint8_t(c));
            hl_queue_up(t + 1, 0x1E);
            t += 2;
        }
        hl_queue_key(t, 0x1C);
        t += 2;
        hs_enter();
    }

    // Every entry with a record has its file, naming it; no other file exists.
    void expect_files(const std::vector<std::string>& with_record) {
        for (int r = 0; r < 10; r++) {
            SCOPED_TRACE(r);
            bool want = false;
            for (const std::string& w : with_record) want |= w == name(r) && !name(r).empty();
            ASSERT_EQ(fs::exists(file(r)), want) << name(r);
            if (!want) continue;
            rp_record rec;
            std::string why;
            ASSERT_TRUE(rp_load(file(r).c_str(), rec, why)) << why;
            EXPECT_EQ(std::string(rec.tail.entry_name), name(r));
            EXPECT_EQ(rec.tail.score, hs_score(r));
        }
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".tqr";
        EXPECT_LE(files, 10);
    }
};

TEST_F(HallRecords, RecordsFollowTheirEntriesAndGoWhenTheyFallOff) {
    std::vector<std::string> kept;
    game(500, "A");
    kept.push_back("A");
    expect_files(kept);
    game(800, "B");  // above A: A's record moves down
    kept.push_back("B");
    expect_files(kept);
    game(500, "C");  // equal to A: below it
    kept.push_back("C");
    expect_files(kept);
    game(600, "D", false);  // an entry without a record
    expect_files(kept);
    EXPECT_EQ(name(1), "D");
    const char* more[] = {"E", "F", "G", "H", "I", "J"};
    for (int i = 0; i < 6; i++) {
        game(100 + i, more[i]);
        kept.push_back(more[i]);
    }
    expect_files(kept);  // ten entries
    EXPECT_EQ(name(9), "E");
    game(900, "K");  // E falls off, and its record with it
    kept.push_back("K");
    expect_files(kept);
    EXPECT_FALSE(fs::exists(file(10)));
    for (int r = 0; r < 10; r++) EXPECT_NE(name(r), "E");
    game(50, "L");  // too low: nothing changes
    expect_files(kept);
}

static std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Start-up puts misplaced records back, removes only what it can prove is its own (a copy
// of an entry's game, the game of an entry that left the table), and moves the rest aside.
TEST_F(HallRecords, StartUpPutsRecordsBackAndRemovesOnlyItsOwn) {
    game(500, "A");
    game(400, "B");
    game(300, "C");
    // A second copy of A's game, a record one place off, a damaged file, and a record of a
    // game this table never held (another player's).
    fs::copy_file(file(0), file(5));
    fs::rename(file(2), file(3));
    std::ofstream(file(7)) << "not a record";
    std::ofstream("unplaced-hall08.tqr") << "moved aside before";
    rp_record foreign = rp_last;
    foreign.tail.score = 1234;
    std::strcpy(foreign.tail.entry_name, "SOMEONE ELSE");
    std::vector<uint8_t> fb = rp_bytes(foreign);
    std::ofstream(file(8), std::ios::binary)
        .write(reinterpret_cast<const char*>(fb.data()), std::streamsize(fb.size()));
    const std::string foreign_bytes = bytes_of(file(8));
    hs_records_sync(-1, nullptr);
    expect_files({"A", "B", "C"});
    EXPECT_EQ(bytes_of("unplaced-hall08-2.tqr"), "not a record");
    EXPECT_EQ(bytes_of("unplaced-hall08.tqr"), "moved aside before");
    EXPECT_EQ(bytes_of("unplaced-hall09.tqr"), foreign_bytes);
    // The table as an older tq.cfg had it, without C: C's game was an entry of this
    // table, so its record goes.
    std::memset(table + 80, 0, 40);
    hs_records_sync(-1, nullptr);
    expect_files({"A", "B"});
}

// The file named with -replay stays where and as it is, whatever start-up makes of it.
TEST_F(HallRecords, TheFileNamedWithReplayIsNeverTouched) {
    game(500, "A");
    game(400, "B");
    struct {
        const char* what;
        int from;  // the record copied into hall05.tqr (-1: not a record)
    } cases[] = {{"another entry's game", 0}, {"not a record", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.from >= 0)
            fs::copy_file(file(c.from), file(4), fs::copy_options::overwrite_existing);
        else
            std::ofstream(file(4)) << "not a record";
        const std::string before = bytes_of(file(4));
        std::strcpy(replay_file, (dir / file(4)).string().c_str());
        replay_file_set = 1;
        hs_records_sync(-1, nullptr);
        replay_file_set = 0;
        EXPECT_EQ(bytes_of(file(4)), before);
        EXPECT_FALSE(fs::exists("unplaced-hall05.tqr"));
    }
    fs::remove(file(4));
    expect_files({"A", "B"});
}

}  // namespace
