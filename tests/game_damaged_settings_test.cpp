// A thousand damaged settings files, each read as start-up reads it and then played: the
// worm moves, the steering keys turn it, every entry the game could have written is kept
// in order, and what is written back reads without a reset.
#include <algorithm>
#include <random>

#include "support/files.h"
#include "support/game_fixture.h"

namespace {

using gamefx::Game;
using gamefx::trace;

constexpr uint8_t ENTER = 0x1C;
const char* const field_level =
    "scene name FIELD time 60 charges 1 growth 0\nplane xy 0 0 0 40 40\nstart 5 20 1\n";

void put_entry(uint8_t* rec, const std::string& name, uint16_t level, uint32_t score) {
    std::memset(rec, 0, 40);
    std::memcpy(rec, name.data(), name.size());
    rec[32] = uint8_t(level);
    rec[33] = uint8_t(level >> 8);
    for (int i = 0; i < 4; i++) rec[36 + i] = uint8_t(score >> (8 * i));
}

// A file as a player's game leaves it: seven entries, relative control, other volumes.
std::vector<uint8_t> real_file() {
    std::vector<uint8_t> b(425, 0);
    const char* names[] = {"MARINA", "OLEG", "", "\xD7\xE5\xF0\xE2\xFF\xEA", "K", "IVAN", "Z"};
    for (int r = 0; r < 7; r++) put_entry(&b[40 * r], names[r], uint16_t(12 - r), 41000 - 900 * r);
    std::memcpy(&b[404], "HMPKHMPKHMPK", 12);
    b[416] = 9;
    b[418] = 12;
    b[419] = 32;
    b[420] = 60;
    b[421] = 12;
    return b;
}

uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The entries of a file that the game could have written itself: a name that ends in its
// field, a level of 1 to 63, a score of 1 to 100,000,000.
std::vector<std::vector<uint8_t>> good_entries(const std::vector<uint8_t>& file) {
    std::vector<std::vector<uint8_t>> out;
    for (size_t r = 0; r < 10 && 40 * r + 40 <= file.size(); r++) {
        const uint8_t* rec = &file[40 * r];
        uint32_t score = rd32(rec + 36);
        uint16_t level = uint16_t(rec[32] | rec[33] << 8);
        if (score >= 1 && score <= 100000000 && level >= 1 && level <= 63 &&
            std::memchr(rec, 0, 32))
            out.emplace_back(rec, rec + 40);
    }
    return out;
}

// Seeded damage: the real file with bytes overwritten, bits flipped, cut or lengthened; or
// bytes at random, of any length up to twice a file's.
std::vector<uint8_t> damaged(std::mt19937& rng, int i) {
    std::vector<uint8_t> b;
    if (i % 2) {
        b.resize(rng() % 851);
        for (uint8_t& v : b) v = uint8_t(rng());
        return b;
    }
    b = real_file();
    int hits = 1 + int(rng() % 8);
    for (int h = 0; h < hits; h++) {
        size_t at = rng() % b.size();
        switch (rng() % 4) {
            case 0:
                b[at] = uint8_t(rng());
                break;
            case 1:
                b[at] ^= uint8_t(1u << (rng() % 8));
                break;
            case 2:
                b.resize(std::max<size_t>(1, at));
                break;
            default:
                b.push_back(uint8_t(rng()));
        }
    }
    return b;
}

// The commands of the play loop come before steering: such a key in the map never turns.
bool command_key(uint8_t k) {
    return k == SC_ESC || k == SC_T || k == SC_P || k == SC_A || k == SC_Z || k == SC_KP_PLUS ||
           k == SC_KP_MINUS;
}

// The table holds these entries; the empty ones after them hold score 0, level 0 and an
// empty name (their other bytes, unused by the game, may be anything).
void expect_table(const std::vector<uint8_t>& want) {
    for (int r = 0; r < 10; r++) {
        SCOPED_TRACE("entry " + std::to_string(r));
        const uint8_t* got = hs_table + 40 * r;
        if (rd32(&want[40 * r + 36]) != 0) {
            ASSERT_EQ(std::vector<uint8_t>(got, got + 40),
                      std::vector<uint8_t>(&want[40 * r], &want[40 * r + 40]));
        } else {
            ASSERT_EQ(rd32(got + 36), 0u);
            ASSERT_EQ(got[32] | got[33], 0);
            ASSERT_EQ(got[0], 0);
        }
    }
}

struct DamagedSettings : Game {
    std::filesystem::path home = std::filesystem::current_path(), dir;
    void SetUp() override {
        Game::SetUp();
        // Each save is flushed to the disk: in a folder in memory, where that costs nothing,
        // the thousand writes stay quick.
        std::error_code ec;
        std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm/" : "";
        dir = base.empty() ? make_temp_dir("tq_damaged_")
                           : base + "tq_damaged_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir, ec);
        std::filesystem::current_path(dir);
        settings_locate(ARCHIVE_HERE);
        load(field_level);
    }
    void TearDown() override {
        Game::TearDown();
        delete[] hs_table;
        hs_table = nullptr;
        std::filesystem::current_path(home);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST_F(DamagedSettings, EveryDamagedFileStartsAPlayableGameAndKeepsItsGoodEntries) {
    std::mt19937 rng(20270102);
    int turned = 0, reset = 0;
    for (int i = 0; i < 1000; i++) {
        std::vector<uint8_t> bytes = damaged(rng, i);
        SCOPED_TRACE("file " + std::to_string(i) + ", " + std::to_string(bytes.size()) + " bytes");
        std::FILE* f = file_with(std::string(bytes.begin(), bytes.end()));
        ASSERT_NE(f, nullptr);
        settings_read_stream(f);
        std::fclose(f);
        reset += *settings_reset_text() != 0;

        // Every good entry, best first (equal scores in the file's order), then empty ones.
        std::vector<std::vector<uint8_t>> want = good_entries(bytes);
        std::stable_sort(want.begin(), want.end(),
                         [](const auto& a, const auto& b) { return rd32(&a[36]) > rd32(&b[36]); });
        std::vector<uint8_t> table(400, 0);
        for (size_t k = 0; k < want.size(); k++)
            std::copy(want[k].begin(), want[k].end(), table.begin() + long(40 * k));
        ASSERT_NO_FATAL_FAILURE(expect_table(table));
        ASSERT_GE(step_delay, 1);
        ASSERT_LE(step_delay, 20);
        ASSERT_LE(master_volume, 15);
        ASSERT_EQ(music_volume.load() % 4, 0);
        ASSERT_LE(music_volume.load(), 64);
        ASSERT_EQ(sfx_volume.load() % 4, 0);
        ASSERT_LE(sfx_volume.load(), 64);
        if (bytes.size() > 0) {
            ASSERT_GE(mix_exp, 10u);
            ASSERT_LE(mix_exp, 12u);
        }

        // A game on an open field: the worm goes right; the first key of the map's first
        // row (the xy plane's) that turns it is pressed.
        int slot = -1;
        for (int s = 0; s < 4 && slot < 0; s++) {
            uint8_t k = key_map[s];
            bool first = std::find(key_map, key_map + s, k) == key_map + s;
            bool turns = control_type == CONTROL_RELATIVE || (s != 1 && s != 3);
            if (first && turns && !command_key(k) && k != SC_LSHIFT && k != SC_RSHIFT) slot = s;
        }
        int want_dir = slot < 0 ? 1 : control_type == CONTROL_RELATIVE ? (slot < 2 ? 2 : 0) : slot;
        uint8_t keep_map[12];
        std::memcpy(keep_map, key_map, 12);
        game_new();
        trace.clear();
        key_at(100, ENTER);
        key_at(150, ENTER);
        if (slot >= 0) key_at(155, key_map[slot]);
        key_at(260, SC_ESC);
        play();
        ASSERT_EQ(std::memcmp(key_map, keep_map, 12), 0);
        size_t start = 0;
        while (start < trace.size() && trace[start].charge_timer != 5) start++;
        ASSERT_LT(start, trace.size()) << "the game started";
        int moves = 0;
        bool dir_seen = false;
        for (size_t k = start + 1; k < trace.size() && trace[k].tick < trace[start].tick + 100;
             k++) {
            moves += trace[k].head_col != trace[k - 1].head_col ||
                     trace[k].head_row != trace[k - 1].head_row;
            dir_seen = dir_seen || trace[k].worm_dir == want_dir;
        }
        ASSERT_GE(moves, 4) << "speed " << step_delay;
        ASSERT_TRUE(dir_seen) << "slot " << slot << " key " << int(key_map[slot < 0 ? 0 : slot]);
        turned += slot >= 0;

        // What QUIT writes reads back as it is, with nothing to reset.
        std::filesystem::remove("tq.cfg");
        ASSERT_TRUE(settings_write());
        std::vector<uint8_t> written = read_all("tq.cfg");
        std::FILE* again = file_with(std::string(written.begin(), written.end()));
        settings_read_stream(again);
        std::fclose(again);
        ASSERT_STREQ(settings_reset_text(), "");
        ASSERT_NO_FATAL_FAILURE(expect_table(table));
    }
    // The damage reached what it was meant to: most files needed a reset, nearly every map
    // could steer.
    EXPECT_GT(reset, 500);
    EXPECT_GT(turned, 990);
}

}  // namespace
