// tqtool import-mod on small modules written here: samples, notes and effects as the
// game's format holds them, one-line errors on damaged files, and an imported module
// packed from content/music/ playing as a level script's music.
#include <cstring>

#include "sound/sound.h"
#include "support/content_tool.h"
#include "world/levels.h"
#include "world/world.h"

namespace {

using namespace content_test;

// A .mod under construction: header fields, patterns of 64 rows x 4 cells, samples.
struct mod_file {
    std::vector<uint8_t> b = std::vector<uint8_t>(1084, 0);
    std::vector<std::vector<uint8_t>> samples = std::vector<std::vector<uint8_t>>(31);
    std::vector<std::vector<uint8_t>> patterns;

    mod_file() {
        std::memcpy(&b[0], "test", 4);
        std::memcpy(&b[1080], "M.K.", 4);
    }
    void sample(int n, const std::vector<int8_t>& s, int fine, int vol, int loop_start,
                int loop_len) {
        uint8_t* h = &b[20 + 30 * (n - 1)];
        h[22] = uint8_t(s.size() / 2 >> 8);
        h[23] = uint8_t(s.size() / 2);
        h[24] = uint8_t(fine & 15);
        h[25] = uint8_t(vol);
        h[26] = uint8_t(loop_start / 2 >> 8), h[27] = uint8_t(loop_start / 2);
        h[28] = uint8_t(loop_len / 2 >> 8), h[29] = uint8_t(loop_len / 2);
        samples[size_t(n - 1)].assign(s.begin(), s.end());
    }
    void cell(int pat, int row, int ch, int sample, int period, int fx, int x) {
        while (int(patterns.size()) <= pat) patterns.emplace_back(1024, 0);
        uint8_t* c = &patterns[size_t(pat)][size_t(row) * 16 + size_t(ch) * 4];
        c[0] = uint8_t((sample & 0xF0) | (period >> 8));
        c[1] = uint8_t(period);
        c[2] = uint8_t((sample & 15) << 4 | fx);
        c[3] = uint8_t(x);
    }
    void order(const std::vector<int>& o) {
        b[950] = uint8_t(o.size());
        for (size_t i = 0; i < o.size(); ++i) b[952 + i] = uint8_t(o[i]);
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = b;
        for (const auto& p : patterns) out.insert(out.end(), p.begin(), p.end());
        for (const auto& s : samples) out.insert(out.end(), s.begin(), s.end());
        return out;
    }
};

// Two patterns: a looped square and a one-shot noise burst with the common effects.
mod_file small_mod() {
    mod_file m;
    std::vector<int8_t> square(32), burst(64);
    for (size_t i = 0; i < square.size(); ++i) square[i] = i < 16 ? 100 : -100;
    for (size_t i = 0; i < burst.size(); ++i) burst[i] = int8_t((i * 73) % 200 - 100);
    m.sample(1, square, 0, 64, 0, 32);
    m.sample(2, burst, -8, 40, 0, 2);    // a loop of one word: none
    m.cell(0, 0, 0, 1, 428, 0xC, 0x30);  // C-2, volume 48
    m.cell(0, 1, 0, 0, 0, 0x1, 0x04);    // slide up
    m.cell(0, 2, 1, 2, 214, 0xF, 0x05);  // C-3, speed 5
    m.cell(0, 3, 2, 1, 0, 0x0, 0x37);    // sample alone, arpeggio (no equal)
    m.cell(0, 4, 3, 1, 856, 0x9, 0x01);  // C-1, sample offset
    m.cell(0, 5, 0, 0, 0, 0xA, 0x20);    // volume slide up
    m.cell(1, 0, 1, 0, 0, 0xF, 0x80);    // tempo 128
    m.cell(1, 0, 2, 0, 0, 0xB, 0x00);    // back to the first entry
    m.order({0, 1});
    return m;
}

std::vector<uint8_t> bytes_of(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

void write(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

TEST(ImportMod, SamplesNotesAndEffectsAsTheGameHoldsThem) {
    const std::string dir = fresh_dir();
    write(dir + "/song.mod", small_mod().bytes());
    const tool_run r = tqtool(dir, "import-mod song.mod song.tkm");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("1 effects without an equal were left out"), std::string::npos) << r.err;
    const std::vector<uint8_t> m = bytes_of(slurp(dir + "/song.tkm"));
    ASSERT_GE(m.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 8),
              (std::vector<uint8_t>{'T', 'K', 'M', 0, 'B', 125, 'S', 6}));
    // Slot 32: the square made unsigned, looped over all 32 bytes, PAL C-2 as base rate.
    size_t at = 8;
    ASSERT_EQ(m[at], 'I');
    ASSERT_EQ(m[at + 1], 32);
    const uint8_t* h = &m[at + 2];
    EXPECT_EQ(h[0], 32);
    EXPECT_EQ(h[8], 32);  // loop end
    EXPECT_EQ(h[16] | h[17] << 8, 8287);
    EXPECT_EQ(h[32], 64);
    EXPECT_EQ(m[at + 38], 100 + 128);
    EXPECT_EQ(m[at + 38 + 16], 256 - 100 - 128);
    at += 38 + 32;
    // Slot 33: fine tune -8 lowers the rate by a semitone; a one-word loop is no loop.
    ASSERT_EQ(m[at + 1], 33);
    h = &m[at + 2];
    EXPECT_EQ(h[16] | h[17] << 8, 7822);
    EXPECT_EQ(h[4] | h[8], 0);

    // The module loads and plays in the game's engine.
    mix_exp = 10;
    mix_prepare(44100);
    music_volume.store(64);
    static std::vector<uint8_t> keep;
    keep = m;
    ASSERT_EQ(tkm_load(keep.data(), uint32_t(keep.size())), 1);
    EXPECT_EQ(order_list[0], 0);
    EXPECT_EQ(order_list[1], 1);
    EXPECT_EQ(order_list[2], 255);
    ASSERT_NE(pattern_slot[0], nullptr);
    // Row 0: channel 0 with note C-4 (the .mod's C-2), instrument slot 32 and volume 48.
    const uint8_t* row = pattern_slot[0];
    EXPECT_EQ(std::vector<uint8_t>(row, row + 5), (std::vector<uint8_t>{0x60, 0x40, 33, 48, 0}));
    row += 5;
    EXPECT_EQ(row[0], 0x80);  // slide up, on channel 0
    EXPECT_EQ(row[1], 6);
    // Pattern 1 row 0: the tempo, and the jump to entry 0 written as the last entry.
    const uint8_t* p1 = pattern_slot[1];
    EXPECT_EQ(std::vector<uint8_t>(p1, p1 + 7),
              (std::vector<uint8_t>{0x81, 1, 0x80, 0x82, 2, 1, 0}));
    tkm_start();
    bool sound = false;
    for (int b = 0; b < 20; ++b) {
        ds_fill();
        for (uint32_t i = 0; i < mix_block; ++i) sound |= mix_acc[i] != 1024;
    }
    EXPECT_TRUE(sound);
}

TEST(ImportMod, DamagedModulesGetOneLineErrors) {
    const std::vector<uint8_t> good = small_mod().bytes();
    mod_file bad_sig = small_mod();
    std::memcpy(&bad_sig.b[1080], "6CHN", 4);
    mod_file far_pattern = small_mod();
    far_pattern.order({0, 70});
    mod_file no_song = small_mod();
    no_song.order({});
    const struct {
        std::vector<uint8_t> bytes;
        const char* what;
    } cases[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 1000),
         "too short for a 31-sample module header"},
        {bad_sig.bytes(), "signature '6CHN' is not a 4-channel"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 1084 + 1500),
         "truncated: 2 patterns need 3132 bytes"},
        {std::vector<uint8_t>(good.begin(), good.end() - 10),
         "truncated: sample 2 needs 64 bytes, 54 are left"},
        {far_pattern.bytes(), "order entry 1 names pattern 70: the game holds patterns 0..63"},
        {no_song.bytes(), "song length 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = fresh_dir();
        write(dir + "/bad.mod", c.bytes);
        const tool_run r = tqtool(dir, "import-mod bad.mod out.tkm");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("tqtool import-mod: bad.mod: " + std::string(c.what)),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir + "/out.tkm"));
    }
}

TEST(ImportMod, AnImportedModuleInContentMusicPlaysAsALevelsMusic) {
    const std::string dir = fresh_dir();
    write(dir + "/song.mod", small_mod().bytes());
    const std::string content = copy_content(dir);
    ASSERT_EQ(tqtool(dir, "import-mod song.mod content/music/MYMOD.TKM").code, 0);
    const tool_run r = tqtool(dir, "pack content tq.rhf");
    ASSERT_EQ(r.code, 0) << r.err;

    std::ofstream(dir + "/levels.txt")
        << "scene\nname \"IMPORTED\"\ntime 60\ncharges 1\nmusic MYMOD\n"
           "plane xz 0 0 0 8 8\nstart 2 2 1\n";
    ASSERT_TRUE(scene_table_alloc());
    scene_table_clear();
    ASSERT_TRUE(script_load((dir + "/levels.txt").c_str()));
    ASSERT_GE(scene_count, 1);
    EXPECT_STREQ(scene_table[0].music, "MYMOD");

    ASSERT_TRUE(load_archive(dir + "/tq.rhf"));
    uint32_t size = 0;
    const uint8_t* entry = rhf_find_sized("MYMOD.TKM", &size);
    ASSERT_NE(entry, nullptr);
    mix_exp = 10;
    mix_prepare(44100);
    sound_off.store(0);
    music_volume.store(64);
    tkm_play(scene_table[0].music);
    ASSERT_NE(pattern_slot[0], nullptr);
    EXPECT_GE(pattern_slot[0], entry);
    EXPECT_LT(pattern_slot[0], entry + size);
    bool sound = false;
    for (int b = 0; b < 20; ++b) {
        ds_fill();
        for (uint32_t i = 0; i < mix_block; ++i) sound |= mix_acc[i] != 1024;
    }
    EXPECT_TRUE(sound);
}

}  // namespace
