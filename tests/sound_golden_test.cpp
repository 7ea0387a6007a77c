// Byte-exact output of "tqtool render-module" for tiny hand-written modules, compared with
// bytes worked out by hand from the rules: per tick the step and volume that the row and
// tick work give (derived in the comments), then one channel's 8.8 stepping, the volume
// formula and the clip ramp.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/program.h"
#include "support/sound_fixture.h"

namespace {

using namespace soundfx;

struct tick_state {
    int step;      // 0: nothing heard yet
    int volume;    // channel volume
    bool restart;  // an instrument byte in this tick's row: position back to 0
};

// One looping or non-looping channel at the given music volume, tick_len samples a tick.
// With carry, the output starts with the last carry samples of a tick an earlier song began
// (ticks[0] then stands for that part).
std::vector<uint8_t> expected(const std::vector<uint8_t>& sample, uint32_t loop_start,
                              uint32_t loop_len, const std::vector<tick_state>& ticks, int tick_len,
                              int music, size_t total, size_t carry = 0) {
    std::vector<uint8_t> out;
    uint32_t pos = 0, frac = 0;
    const size_t shift = carry ? size_t(tick_len) - carry : 0;
    for (size_t n = 0; n < total; n++) {
        const size_t i = n + shift;
        size_t t = i / size_t(tick_len);
        // Past the listed ticks the last state goes on (without restarting).
        const tick_state now =
            t < ticks.size() ? ticks[t] : tick_state{ticks.back().step, ticks.back().volume, false};
        if (now.restart && i % size_t(tick_len) == 0) pos = 0;  // the fraction stays
        int sum = 1024;
        bool inside = loop_len >= 3 || pos < sample.size();
        if (now.step && inside) {
            if (loop_len >= 3 && pos >= loop_start + loop_len) pos -= loop_len;
            int row = now.volume * music / 64;
            sum += ((int(sample[pos]) - 128) * row) >> 6;  // arithmetic shift
            pos += uint32_t(now.step) >> 8;
            frac += uint32_t(now.step) & 255;
            if (frac > 255) frac -= 256, pos++;
        }
        out.push_back(uint8_t(sum < 512 ? 0 : sum >= 1536 ? 255 : (sum - 512) * 255 / 1024));
    }
    return out;
}

std::string write_module(const module& m, const std::string& name) {
    // Named after the test: ctest runs the tests side by side.
    std::string path =
        temp_path(std::string("golden_") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (f) {
        std::fwrite(m.b.data(), 1, m.b.size(), f);
        std::fclose(f);
    }
    return path;
}

// The module rendered by the tool (after the library, if one is given).
std::vector<uint8_t> render(const module& m, const std::string& args,
                            const module* library = nullptr) {
    std::string in = write_module(m, ".tkm"), out = in + ".raw";
    std::string lib = library ? write_module(*library, "_lib.tkm") : "";
    std::string cmd = tq_command("tqtool") + " render-module --raw " + args +
                      (library ? " --library '" + lib + "'" : "") + " '" + in + "' '" + out + "'";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    std::vector<uint8_t> bytes = read_all(out.c_str());
    for (const std::string& p : {in, out, lib}) std::remove(p.c_str());
    return bytes;
}

void expect_same(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(int(got[i]), int(want[i])) << "sample " << i << " (tick " << i / 848 << ")";
}

TEST(SoundGolden, NoteSlideVolumeSlidePortamentoVibrato) {
    // A 16-byte looping ramp, base rate 8000 (freq_factor 79512, slide_unit 260).
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 16; i++) ramp.push_back(uint8_t(64 + 8 * i));
    module m;
    m.tempo(132).speed(3).inst(0, ramp, 0, 16, 8000, 64).order({0});
    m.pattern(0,
              {
                  ev(0, note(4, 0), 1, 64),        // C-4
                  ev(0, -1, 0, -1, 6, 32),         // slide up by -126: down in pitch
                  ev(0, -1, 0, -1, 4, 0x02),       // volume down 2 a tick
                  ev(0, note(4, 4), 0, -1, 7, 4),  // glide towards E-4, 16 a tick
                  ev(0, -1, 0, -1, 8, 0x44),       // vibrato speed 4 depth 4
              })
        .end();
    // Speed 3 from tkm_start: ticks 0 and 1 count down, tick 2 reads row 0, and row r is
    // read at tick 2 + 3r. tick_len 848 throughout (tempo 132, no command 1).
    const std::vector<tick_state> ticks = {
        {0, 0, false},
        {0, 0, false},
        {46, 64, true},
        {46, 64, false},
        {46, 64, false},  // 79512 / 1712
        {46, 64, false},  // row 1 sets the slide only
        {43, 64, false},  // period 1838
        {40, 64, false},  // 1964
        {40, 64, false},  // row 2
        {40, 62, false},
        {40, 60, false},
        {40, 60, false},  // row 3: the note sets the target; the
                          // glide starts from 1964
        {40, 60, false},  // 1948
        {41, 60, false},  // 1932
        {41, 60, false},  // row 4: vibrato set, phase 0
        {40, 60, false},  // phase 4: +12, 1944
        {40, 60, false},  // phase 8: +20, 1952
        {40, 60, false},  // row 5, empty: the vibrato's last step stays
    };
    const size_t total = 15 * 1024;
    expect_same(render(m, "--music-volume 64 --blocks 15"),
                expected(ramp, 0, 16, ticks, 848, 64, total));
}

TEST(SoundGolden, OneShotSampleVolumeByteAndNoteCut) {
    // A non-looping 1200-byte sample played at step 46 (C-4) on 4096-byte blocks, music
    // volume 32; speed 2 from tkm_start: row r is read at tick 1 + 2r. At 46/256 of a
    // byte per sample it lasts into tick 7, where the instrument byte restarts it.
    std::vector<uint8_t> s;
    for (int i = 0; i < 1200; i++) s.push_back(uint8_t(i * 37));
    module m;
    m.speed(2).inst(0, s, 0, 0, 8000, 48).order({0});
    m.pattern(0, {ev(0, note(4, 0), 1), ev(0, -1, 0, 20), ev(0, 0xFE, 0), ev(0, note(4, 0), 1)})
        .end();
    const std::vector<tick_state> ticks = {
        {0, 0, false},   {46, 48, true},  {46, 48, false},  // row 0
        {46, 20, false}, {46, 20, false},                   // row 1: volume byte 20
        {46, 0, false},  {46, 0, false},                    // row 2: cut
        {46, 48, true},  {46, 48, false},  // row 3: the instrument restarts the sample
        {46, 48, false}, {46, 48, false},  // row 4, empty
    };
    expect_same(render(m, "--music-volume 32 --block-exp 12 --blocks 2"),
                expected(s, 0, 0, ticks, 848, 32, 8192));
}

TEST(SoundGolden, ASongReparametersTheLibrarysSampleAfterItsUnfinishedTick) {
    // The library's sample at base rate 8000; the song's "F" chunk plays it at 16000:
    // freq_factor 16000 x 54784 / 5512 = 159024, C-4 step 159024 / 1712 = 92.
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 16; i++) ramp.push_back(uint8_t(64 + 8 * i));
    module library;
    library.inst(0, ramp, 0, 16, 8000, 64).end();
    module song;
    song.word('F', 0).header(16, 0, 16, 16000, 64).order({0});
    song.pattern(0, {ev(0, note(4, 0), 1)}).end();
    // The library's start mixed one block: its second tick has 672 samples left, which the
    // song's first block finishes (silent) before its own ticks. Speed 6 (no "S" in either):
    // five ticks count down, the sixth reads row 0.
    std::vector<tick_state> ticks(6, tick_state{0, 0, false});
    ticks.push_back({92, 64, true});
    expect_same(render(song, "--music-volume 64 --blocks 8", &library),
                expected(ramp, 0, 16, ticks, 848, 64, 8192, 672));
}

// A song that re-uses the library's samples is silent without it: the tool says so.
TEST(SoundGolden, RenderModuleWarnsOfASongWithoutItsLibrary) {
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 16; i++) ramp.push_back(uint8_t(64 + 8 * i));
    module library;
    library.inst(0, ramp, 0, 16, 8000, 64).end();
    module song;
    song.word('F', 0).header(16, 0, 16, 16000, 64).order({0});
    song.pattern(0, {ev(0, note(4, 0), 1)}).end();
    std::string in = write_module(song, ".tkm"), lib = write_module(library, "_lib.tkm");
    std::string err = temp_path("golden_warn.txt");
    for (bool with_library : {false, true}) {
        std::string cmd = std::string("'") + TQ_BIN_DIR + "/tqtool' render-module --blocks 8 " +
                          (with_library ? "--library '" + lib + "' " : "") + "'" + in +
                          "' /dev/null 2>'" + err + "'";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        std::vector<uint8_t> bytes = read_all(err.c_str());
        std::string text(bytes.begin(), bytes.end());
        if (with_library)
            EXPECT_EQ(text, "");
        else
            EXPECT_NE(text.find("warning: " + in +
                                " re-uses 1 instrument of the instrument library, which was not "
                                "given: the whole output is silent"),
                      std::string::npos)
                << text;
    }
    for (const std::string& p : {in, lib, err}) std::remove(p.c_str());
}

TEST(SoundGolden, RenderModuleRefusesWhatItCannotPlay) {
    std::string bad = temp_path("golden_bad.tkm");
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("TKM", f);
    std::fclose(f);
    const std::string tool = tq_command("tqtool") + " render-module ";
    const struct {
        std::string args;
        int code;
    } cases[] = {
        {"--blocks 2 '" + bad + "' /dev/null", 1},
        {"--blocks 2 /nonexistent.tkm /dev/null", 1},
        {"'" + bad + "' /dev/null", 2},  // neither --blocks nor --seconds
        {"--blocks 2 --seconds 1 '" + bad + "' /dev/null", 2},
        {"--block-exp 9 --blocks 2 '" + bad + "' /dev/null", 2},
        {"--blocks 0 '" + bad + "' /dev/null", 2},
    };
    for (const auto& c : cases) {
        int status = std::system((tool + c.args + " 2>/dev/null").c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args;
    }
    std::remove(bad.c_str());
}

}  // namespace
