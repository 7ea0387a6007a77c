// The music: the song compiler's bytes and its errors, the library's tuning, and every
// song as the game's own engine plays it (level against the clip ramp, length, silences,
// and the same sound whatever song played before).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "frontend/songs.h"
#include "sound/sound.h"
#include "support/content_tool.h"

namespace {

using namespace content_test;

const char* const SONGS[] = {"TQ_THEME", "TQ_MOBIL", "TQ_DEATH", "TQ_RAIN",  "TQ_ACID", "TQ_WALTZ",
                             "TQ_TECH",  "TQ_BLUES", "TQ_RAVE",  "TQ_SHOGO", "TQ_END"};
constexpr uint32_t RATE = 44100;

std::vector<uint8_t> entry(const char* name) {
    uint32_t size = 0;
    const uint8_t* p = rhf_find_sized(name, &size);
    return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>();
}

// The archive's modules, kept in memory for the whole program as the game keeps them.
const std::map<std::string, std::vector<uint8_t>>& modules() {
    static std::map<std::string, std::vector<uint8_t>> m = [] {
        std::map<std::string, std::vector<uint8_t>> out;
        EXPECT_TRUE(load_archive(packed_archive()));
        out["TQ_NOISE"] = entry("TQ_NOISE.TKM");
        for (const char* s : SONGS) out[s] = entry((std::string(s) + ".TKM").c_str());
        return out;
    }();
    return m;
}

// Fresh engine with the library loaded, as at start-up.
void engine_with_library() {
    mix_exp = 10;
    mix_prepare(RATE);
    music_volume.store(64);
    const std::vector<uint8_t>& lib = modules().at("TQ_NOISE");
    ASSERT_EQ(tkm_load(lib.data(), uint32_t(lib.size())), 1);
    tkm_start();
}

// Block sums (1024 is silence) of the next n samples; the first block is the one
// tkm_start mixed when first is set.
std::vector<int16_t> sums(size_t n, bool first) {
    std::vector<int16_t> out;
    while (out.size() < n) {
        if (!first) ds_fill();
        first = false;
        out.insert(out.end(), mix_acc, mix_acc + mix_block);
    }
    out.resize(n);
    return out;
}

void play(const std::vector<uint8_t>& m) {
    ASSERT_EQ(tkm_load(m.data(), uint32_t(m.size())), 1);
    tkm_start();
}

// Samples from the start until the order list first loops (the cursor goes back), or 0.
size_t first_pass(double max_seconds) {
    size_t samples = mix_block;
    uint8_t last = tkm_order;
    while (samples < size_t(max_seconds * RATE)) {
        ds_fill();
        if (tkm_order < last) return samples;
        last = tkm_order;
        samples += mix_block;
    }
    return 0;
}

TEST(Music, EverySongStaysInsideTheClipRampLoopsAfterAMinuteAndNeverFallsSilent) {
    for (const char* s : SONGS) {
        SCOPED_TRACE(s);
        engine_with_library();
        play(modules().at(s));
        const std::vector<int16_t> v = sums(RATE * 40, true);
        size_t inside = 0, run = 0, longest = 0;
        for (int16_t x : v) {
            inside += x >= 512 && x < 1536;
            run = std::abs(x - 1024) <= 2 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_GE(double(inside) / double(v.size()), 0.999);
        EXPECT_LT(longest, RATE / 2) << "a silence of " << double(longest) / RATE << " s";

        engine_with_library();
        play(modules().at(s));
        const double seconds = double(first_pass(240)) / RATE;
        if (std::string(s) == "TQ_DEATH") {
            EXPECT_GT(seconds, 10);
            EXPECT_LT(seconds, 45);
        } else {
            EXPECT_GE(seconds, 60);
        }
    }
}

TEST(Music, EverySongSoundsTheSameWhicheverSongPlayedBefore) {
    const size_t n = RATE * 20;
    for (const char* s : SONGS) {
        engine_with_library();
        const uint32_t lead = tick_left;
        play(modules().at(s));
        std::vector<int16_t> alone = sums(n + lead, true);
        alone.erase(alone.begin(), alone.begin() + lead);
        for (const char* before : SONGS) {
            SCOPED_TRACE(std::string(before) + " then " + s);
            engine_with_library();
            play(modules().at(before));
            sums(RATE * 3, true);
            // The previous song's unfinished tick plays out in silence first.
            const uint32_t rest = tick_left;
            play(modules().at(s));
            std::vector<int16_t> after = sums(n + rest, true);
            after.erase(after.begin(), after.begin() + rest);
            ASSERT_TRUE(after == alone);
        }
    }
}

// Frequency of a steady tone by autocorrelation around the expected period.
double measured_hz(const std::vector<int16_t>& v, double expect) {
    const double period = RATE / expect;
    const int lo = int(period * 0.9), hi = int(period * 1.1) + 1;
    const size_t w = RATE / 5;
    std::vector<double> c(size_t(hi) + 2, 0.0);
    for (int lag = lo - 1; lag <= hi + 1; ++lag) {
        double acc = 0;
        for (size_t i = 0; i < w; ++i)
            acc += double(v[i] - 1024) * double(v[i + size_t(lag)] - 1024);
        c[size_t(lag)] = acc;
    }
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (c[size_t(lag)] > c[size_t(best)]) best = lag;
    const double a = c[size_t(best) - 1], b = c[size_t(best)], d = c[size_t(best) + 1];
    const double curve = a - 2 * b + d;
    const double shift = curve != 0 ? (a - d) / (2 * curve) : 0;
    return RATE / (best + shift);
}

TEST(Music, LibraryInstrumentsPlayInTune) {
    struct note_case {
        int slot;  // library slot
        int octave, semitone;
    };
    // bass, fmbass, square, sawlead, strings, epiano, organ, pluck
    const note_case cases[] = {{8, 2, 9},  {8, 3, 4},  {11, 2, 7}, {12, 4, 9}, {13, 5, 0},
                               {16, 4, 0}, {20, 5, 4}, {21, 3, 9}, {18, 4, 7}};
    for (const note_case& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot) + " octave " + std::to_string(c.octave) +
                     " semitone " + std::to_string(c.semitone));
        // One note on channel 0 in an otherwise empty pattern.
        std::vector<uint8_t> m = {'T', 'K', 'M', 0, 'B', 125, 'S', 6, 'O', 1, 0, 'P', 0, 0, 0};
        const std::vector<uint8_t> row0 = {0x20, uint8_t(c.octave << 4 | c.semitone),
                                           uint8_t(c.slot + 1), 0};
        m.insert(m.end(), row0.begin(), row0.end());
        m.insert(m.end(), 63, 0);
        m[13] = uint8_t(row0.size() + 63);
        m.insert(m.end(), {0, 0});
        engine_with_library();
        play(m);
        const std::vector<int16_t> v = sums(RATE, true);
        // Past the first row's ticks and the attack.
        const std::vector<int16_t> steady(v.begin() + RATE / 5, v.end());
        const double expect = 440.0 * std::pow(2.0, (c.octave * 12 + c.semitone - 57) / 12.0);
        EXPECT_NEAR(measured_hz(steady, expect) / expect, 1.0, 0.01);
    }
}

TEST(Music, LibrarySamplesSitOnTheZeroLineAndLoopWithoutAClick) {
    const std::vector<uint8_t>& m = modules().at("TQ_NOISE");
    size_t at = 4, count = 0;
    auto u32 = [&](size_t i) {
        return uint32_t(m[i] | m[i + 1] << 8 | m[i + 2] << 16 | uint32_t(m[i + 3]) << 24);
    };
    while (at + 2 <= m.size() && (m[at] || m[at + 1])) {
        ASSERT_EQ(m[at], 'I');
        const int slot = m[at + 1];
        SCOPED_TRACE("slot " + std::to_string(slot));
        const uint32_t len = u32(at + 2), ls = u32(at + 6), le = u32(at + 10);
        const uint8_t* x = &m[at + 38];
        ASSERT_LE(at + 38 + len, m.size());
        ASSERT_GT(len, 0u);
        double sum = 0;
        for (uint32_t i = 0; i < len; ++i) sum += x[i];
        EXPECT_NEAR(sum / len, 128.0, 3.0);
        EXPECT_EQ(x[0], 128);
        if (le - ls >= 3) {
            EXPECT_EQ(le, len);
            // The jump back is no bigger than the steps inside the loop.
            int steepest = 0;
            for (uint32_t i = ls; i + 1 < le; ++i)
                steepest = std::max(steepest, std::abs(x[i + 1] - x[i]));
            EXPECT_LE(std::abs(x[ls] - x[le - 1]), steepest);
        } else {
            EXPECT_NEAR(x[len - 1], 128, 2);  // one-shots end on the zero line
        }
        at += 38 + len;
        ++count;
    }
    EXPECT_GE(count, 20u);
}

// A song as the game plays it, to just past its first loop: the output bytes, the sample
// at which each row of the first pass began, and the sample at which the song went back
// to an earlier order entry (0 if it did not within four minutes). Rendered 64 samples a
// block, which the sequencer's tick carry makes the same sound as the game's blocks, so
// that a row's first sample is known exactly.
struct rendered_song {
    std::vector<uint8_t> out;
    std::vector<size_t> rows;
    size_t loop = 0;
};

rendered_song render_to_loop(const std::vector<uint8_t>& m) {
    rendered_song r;
    engine_with_library();
    play(m);
    r.out.assign(mix_stage, mix_stage + mix_block);
    constexpr uint32_t BLOCK = 64;
    mix_block = BLOCK;
    int last = -1, row = tkm_row_count, order = tkm_order;
    while (r.out.size() < RATE * 240) {
        // A tick that began in this block began once the earlier one's samples were done.
        const size_t begin = r.out.size() + std::min<size_t>(tick_left, BLOCK);
        ds_fill();
        r.out.insert(r.out.end(), mix_stage, mix_stage + BLOCK);
        if (tkm_row_count == row && tkm_order == order) continue;
        row = tkm_row_count;
        order = tkm_order;
        if (row < 1 || row > 63) continue;  // a jump's row: the next row enters the entry
        const int at = order * 64 + row;
        if (at < last) {
            r.loop = begin;
            break;
        }
        last = at;
        r.rows.push_back(begin);
    }
    for (int k = 0; k < 64; k++) {
        ds_fill();
        r.out.insert(r.out.end(), mix_stage, mix_stage + BLOCK);
    }
    mix_set_exp(10);
    mix_block = 1024;
    return r;
}

// The step into a row's first sample: a voice cut or restarted while it sounds shows here.
int join_step(const std::vector<uint8_t>& out, size_t at) {
    return std::abs(int(out[at]) - int(out[at - 1]));
}

// Where a song goes back to an earlier entry, its output steps no more than it ordinarily
// does from one row into the next (the median over the first pass): the end fades or rests
// so that the loop does not click.
TEST(Music, EverySongLoopsWithoutAClick) {
    for (const char* s : SONGS) {
        SCOPED_TRACE(s);
        const rendered_song r = render_to_loop(modules().at(s));
        ASSERT_GT(r.loop, 0u) << "no loop within four minutes";
        ASSERT_GT(r.rows.size(), 16u);
        std::vector<int> steps;
        for (size_t i = 1; i < r.rows.size(); i++) steps.push_back(join_step(r.out, r.rows[i]));
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        const int ordinary = steps[steps.size() / 2];
        EXPECT_LE(join_step(r.out, r.loop), std::max(ordinary, 1))
            << "loop at " << double(r.loop) / RATE << " s";
    }
}

TEST(Music, BetweenThemTheSongsUseEveryCommandOfThePlayer) {
    std::set<int> used;
    bool fine_slide = false, speed = false, tempo = false, channels_ok = true;
    for (const char* s : SONGS) {
        engine_with_library();
        play(modules().at(s));
        for (int p = 0; p < TKM_SLOTS; ++p) {
            if (!pattern_slot[p]) continue;
            const uint8_t* d = pattern_slot[p];
            for (int row = 0; row < 64; ++row) {
                while (uint8_t c = *d++) {
                    channels_ok &= (c & 0x1F) < 14;
                    if (c & 0x20) d += 2;
                    if (c & 0x40) d += 1;
                    if (c & 0x80) {
                        const int cmd = d[0], x = d[1];
                        used.insert(cmd);
                        fine_slide |= cmd == 4 && (x > 0xF0 || ((x & 15) == 15 && x >> 4));
                        speed |= cmd == 1 && x < 48;
                        tempo |= cmd == 1 && x >= 48;
                        d += 2;
                    }
                }
            }
        }
    }
    for (int cmd : {1, 2, 3, 4, 5, 6, 7, 8, 15}) EXPECT_TRUE(used.count(cmd)) << "command " << cmd;
    EXPECT_TRUE(fine_slide);
    EXPECT_TRUE(speed);
    EXPECT_TRUE(tempo);
    EXPECT_TRUE(channels_ok);
}

TEST(Music, TheTestMusicPageNamesSongsThatArePacked) {
    for (const song_info& s : song_table) {
        SCOPED_TRACE(s.module);
        EXPECT_TRUE(modules().count(s.module));
        EXPECT_FALSE(modules().at(s.module).empty());
        EXPECT_LE(std::strlen(s.credit), 60u);
    }
}

// ---- the song compiler ----

const char* const TINY_LIB = "SAMPLE 05 kick rate=8000 len=0.01 wave=sine hz=100\n";

std::string rows(int from, int to, const std::string& cells) {
    std::string out;
    char num[16];
    for (int r = from; r < to; ++r) {
        std::snprintf(num, sizeof num, "%02d", r);
        out += std::string(num) + " | " + cells + "\n";
    }
    return out;
}

tool_run compile(const std::string& dir, const std::string& song) {
    std::ofstream(dir + "/TQ_NOISE.inst") << TINY_LIB;
    std::ofstream(dir + "/song.song") << song;
    return tqtool(dir, "module song.song out.tkm");
}

TEST(Music, CompilerWritesTheModuleByteForByte) {
    const std::string dir = fresh_dir();
    const std::string song =
        "TEMPO 125\nSPEED 5\nCHANNELS 2\nINST 01 kick 50\nORDER 00 00\n"
        "PATTERN 00\n"
        "00 | C-4 01 v40 A03 | ^^^ |\n"
        "ROW 01 | ... .. ... ... | ... .. ... B00 # back to the top\n" +
        rows(2, 64, " | ");
    const tool_run r = compile(dir, song);
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<uint8_t> want;
    want.reserve(256);  // gcc 12 otherwise sees the first insert write past a 10-byte vector
    want.insert(want.end(), {'T', 'K', 'M', 0, 'B', 125, 'S', 5, 'F', 5});
    uint8_t header[36] = {80};
    header[16] = 0x40;  // base rate 8000
    header[17] = 0x1F;
    header[32] = 50;  // the song's volume
    want.insert(want.end(), header, header + 36);
    want.insert(want.end(), {'O', 2, 0, 0, 'P', 0, 76, 0});
    // Row 0: channel 0 with note, instrument, volume and speed 3; channel 1 cut.
    want.insert(want.end(), {0xE0, 0x40, 6, 40, 1, 3, 0x21, 254, 0, 0});
    // Row 1: the jump to entry 0 is written as the last entry, whose successor is the end.
    want.insert(want.end(), {0x81, 2, 1, 0});
    want.insert(want.end(), 62, 0);
    want.insert(want.end(), {0, 0});
    const std::string got = slurp(dir + "/out.tkm");
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want);

    // The library itself: an "I" chunk with the synthesised sample.
    ASSERT_EQ(tqtool(dir, "module TQ_NOISE.inst lib.tkm").code, 0);
    const std::string lib = slurp(dir + "/lib.tkm");
    ASSERT_EQ(lib.size(), 4 + 2 + 36 + 80 + 2u);
    EXPECT_EQ(lib.substr(0, 6), std::string("TKM\0I\x05", 6));
    EXPECT_EQ(uint8_t(lib[6 + 16]) | uint8_t(lib[6 + 17]) << 8, 8000);
    EXPECT_EQ(uint8_t(lib[42]), 128);  // starts on the zero line
}

TEST(Music, CompilerErrorsNameFileLineAndColumn) {
    const std::string head = "TEMPO 125\nSPEED 6\nCHANNELS 2\nINST 01 kick\nORDER 00\nPATTERN 00\n";
    const std::string body = rows(0, 64, "... .. ... ... | ...");
    auto with_row = [&](const std::string& row0) {
        return head + "00 | " + row0 + "\n" + rows(1, 64, " | ");
    };
    struct error_case {
        std::string song, where, what;
    };
    const error_case cases[] = {
        {"TEMPO 30\n" + head.substr(10) + body, ":1:7:", "tempo must be 48..255"},
        {with_row("H-4 01 | "), ":7:6:", "bad note 'H-4'"},
        {with_row("C-0 01 | "), ":7:6:", "C-0 cannot be written"},
        {with_row("C-4 02 | "), ":7:10:", "instrument 02 is not defined"},
        {with_row("v40 C-4 | "), ":7:10:", "out of place"},
        {with_row("C-4 01 A30 | "), ":7:13:", "speed A01..A2F"},
        {with_row("C-4 01 T20 | "), ":7:13:", "tempo T30..TFF"},
        {with_row("C-4 01 C10 | "), ":7:13:", "write C00"},
        {with_row("C-4 01 Z10 | "), ":7:13:", "unknown command letter"},
        {with_row("C-4 01 v65 | "), ":7:13:", "v00..v64"},
        {with_row("C-4 01 B01 | "), ":7:", "beyond the order list"},
        {with_row("C-4 01 | ... | ... "), ":7:4:", "row has 3 cells, the song has 2 channels"},
        {head + rows(0, 63, " | "), ":6:1:", "has 63 rows, not 64"},
        {head + "01 | | \n", ":7:1:", "row number 01 where row 0 belongs"},
        {head.substr(0, head.find("INST")) + "INST 01 snare\n", ":4:9:", "no sample named snare"},
        {head.substr(0, head.find("ORDER")) + "ORDER 01\n" + "PATTERN 00\n" + body,
         ":5:1:", "names pattern 1, which is not defined"},
        {"SAMPLE 01 x rate=8000 wave=sqare\n", ":1:23:", "unknown wave 'sqare'"},
        {"SAMPLE 01 x rate=8000 len=9 wave=saw\n", ":1:23:", "len must lie in"},
        {"CHANNELS 15\n", ":1:10:", "the channel count must be 1..14"},
        {"MUSIC 1\n", ":1:1:", "unknown statement 'MUSIC'"},
        {"SAMPLE 05 mine rate=8000 wave=saw\n", ":1:8:", "slot 05 holds the library's kick"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = fresh_dir();
        const tool_run r = compile(dir, c.song);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("song.song" + c.where), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.what), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(Music, PackStopsAtABadSongOrASecondSourceForOneModule) {
    const struct {
        const char* file;
        std::string text, what;
    } cases[] = {
        {"TQ_END.song", "TEMPO 125\nSPEED 99\n", "TQ_END.song:2:7: speed must be 1..47"},
        {"TQ_END.TKM", std::string("TKM\0\0\0", 6), "a second source for TQ_END.TKM"},
        {"TQ_NOISE.inst", "SAMPLE 00 kick rate=8000 wave=buzz\n",
         "TQ_NOISE.inst:1:26: unknown wave 'buzz'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string dir = fresh_dir();
        const std::string content = copy_content(dir);
        std::ofstream(content + "/music/" + c.file, std::ios::binary) << c.text;
        const tool_run r = tqtool(dir, "pack content tq.rhf");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.what), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir + "/tq.rhf"));
    }
}

TEST(Music, ASlideThatWouldTurnRoundForItsInstrumentIsRefused) {
    const std::string dir = fresh_dir();
    std::ofstream(dir + "/TQ_NOISE.inst") << "SAMPLE 08 bass len=0.1 wave=saw\n";
    const std::string head = "TEMPO 125\nSPEED 6\nCHANNELS 1\nINST 01 bass\nORDER 00\nPATTERN 00\n";
    std::ofstream(dir + "/ok.song") << head << "00 | A-2 01 E03\n" << rows(1, 64, "");
    std::ofstream(dir + "/bad.song") << head << "00 | A-2 01 E04\n" << rows(1, 64, "");
    EXPECT_EQ(tqtool(dir, "module ok.song ok.tkm").code, 0);
    const tool_run r = tqtool(dir, "module bad.song bad.tkm");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("bad.song:7:13: slide E04 is too fast"), std::string::npos) << r.err;
}

}  // namespace
