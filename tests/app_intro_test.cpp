// The intro and the farewell screen: the headless program run on a test archive with a
// known logo, palette and big font, probed in screenshots; the start-up messages for
// missing and damaged display entries; the texts' fit on the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/intro.h"
#include "archive/rhf.h"
#include "platform/headless/headless.h"
#include "shell/console.h"
#include "support/program.h"
#include "support/rhf_writer.h"
#include "support/sandbox.h"
#include "support/video_fixture.h"
#include "video/bind.h"
#include "video/text.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t LOGO = 77, GLYPH = 90;

// A big font whose every printable code is a solid 4 x 6 block of one colour.
std::vector<uint8_t> block_font() {
    std::vector<uint8_t> f(128 * 4, 0);
    for (int c = 33; c < 128; c++) {
        uint32_t off = uint32_t(f.size());
        std::memcpy(&f[4 * c], &off, 4);
        std::vector<uint8_t> img = rle_image(4, 6, {});
        for (int r = 0; r < 6; r++) img.insert(img.end(), {0xFC, GLYPH, 0, 0});
        f.insert(f.end(), img.begin(), img.end());
    }
    return f;
}

std::vector<uint8_t> test_palette() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 768; i++) p[i] = uint8_t(i % 61);
    return p;
}

// The entries of the archive the build made (when there is one), so that every later
// start-up step finds its data; then the display entries the test knows, and every
// name obj_patch binds.
std::map<std::string, std::vector<uint8_t>> intro_entries() {
    std::map<std::string, std::vector<uint8_t>> e;
    std::string real = std::string(TQ_BIN_DIR) + "/tq.rhf";
    if (rhf_open(real.c_str()) != 0 && rhf_load() == 0) {
        for (uint16_t i = 0; i < rhf_count; i++) {
            const rhf_entry& d = rhf_dir[i];
            std::string name(d.name, strnlen(d.name, sizeof d.name));
            e[name].assign(rhf_data + d.offset, rhf_data + d.offset + d.size);
        }
    }
    rhf_close();
    const char* names[512];
    int n = obj_patch_names(names, 512);
    for (int i = 0; i < n; i++)
        if (!e.count(names[i]))
            e[names[i]] = std::string(names[i]).ends_with(".HPX")
                              ? rle_image(1, 1, {0xFF, 1, 0, 0})
                              : std::vector<uint8_t>{0x80, 0x80};
    if (!e.count("LEVELS.DAT")) e["LEVELS.DAT"] = {0xFF};
    std::vector<uint8_t> logo = rle_image(8, 4, {});
    for (int r = 0; r < 4; r++) logo.insert(logo.end(), {0xF8, LOGO, 0, 0});
    e["CRESTPIC.HPX"] = logo;
    e["TQ_FONT.DAT"] = block_font();
    e["TQ_PAL.COL"] = test_palette();
    return e;
}

struct run_dir {
    temp_dir tmp{"tq_video"};
    fs::path dir = tmp.root;
    bool write_archive(const std::map<std::string, std::vector<uint8_t>>& entries) {
        std::vector<rhf_fixture_entry> list;
        for (const auto& [name, data] : entries) list.push_back({name, data});
        return rhf_write_file((dir / "tq.rhf").string(), list);
    }
    // Runs the headless program with a script; returns its exit code and its log.
    int run(const std::string& script, std::string& log, const std::string& options = "") {
        std::ofstream(dir / "s.txt") << script;
        std::string cmd = "cd '" + dir.string() + "' && " + tq_command("tqworm-headless") + " " +
                          "--script s.txt --log log.txt " + options + " -- -nosound >out.txt 2>&1";
        int status = std::system(cmd.c_str());
        std::ifstream in(dir / "log.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        log = ss.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    hl_png_image shot(const char* name) {
        hl_png_image img;
        std::string err;
        EXPECT_TRUE(hl_png_read((dir / name).string(), img, err)) << name << ": " << err;
        return img;
    }
};

int pixel(const hl_png_image& img, int x, int y) {
    if (!img.indexed || x < 0 || y < 0 || x >= img.width || y >= img.height) return -1;
    return img.pixels[size_t(y) * img.width + x];
}

uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whether pixel (x, y) of small-font glyph c drawn with its cursor at (0, 0) is set.
bool small_bit(uint8_t c, int x, int y) {
    uint8_t row = font_small[rd32(font_small + 4 + 4 * c) + 1 + y];
    return x >= 1 && x <= 8 && (row >> (8 - x) & 1);
}

TEST(VideoIntro, LogoCaptionAndStoryAppearWhereTheyBelong) {
    run_dir d;
    ASSERT_TRUE(d.write_archive(intro_entries()));
    std::string log;
    d.run(
        "10 shot logo.png\n"
        "20 key 0x1C\n"
        "150 shot story.png\n"
        "160 key 0x1C\n",
        log, "--max-ticks 400");
    EXPECT_NE(log.find(". initializing graphics...\n"), std::string::npos) << log;

    hl_png_image logo = d.shot("logo.png");
    ASSERT_EQ(logo.width, SCREEN_W);
    ASSERT_TRUE(logo.indexed);
    EXPECT_EQ(pixel(logo, 184, 64), LOGO);
    EXPECT_EQ(pixel(logo, 191, 67), LOGO);
    EXPECT_EQ(pixel(logo, 183, 64), 0);
    EXPECT_EQ(pixel(logo, 192, 64), 0);
    EXPECT_EQ(pixel(logo, 184, 68), 0);
    // The palette is in force, entry 250 set for the intro.
    std::vector<uint8_t> pal = test_palette();
    EXPECT_EQ(logo.palette[3 * LOGO], pal[3 * LOGO] * 4);
    EXPECT_EQ(logo.palette[3 * 250 + 0], 16 * 4);
    EXPECT_EQ(logo.palette[3 * 250 + 1], 24 * 4);
    EXPECT_EQ(logo.palette[3 * 250 + 2], 20 * 4);
    // The caption's first glyph in colour 232 at (164, 440).
    uint8_t first = uint8_t(intro_caption[0]);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 9; x++)
            ASSERT_EQ(pixel(logo, 164 + x, 440 + y), small_bit(first, x, y) ? 232 : 0)
                << x << "," << y;

    hl_png_image story = d.shot("story.png");
    EXPECT_EQ(pixel(story, 184, 64), 0);  // the fade cleared the logo
    // English lines at (100, 100) step 26: block glyphs 4 + 2 pixels apart.
    EXPECT_EQ(pixel(story, 100, 100), GLYPH);
    EXPECT_EQ(pixel(story, 103, 105), GLYPH);
    EXPECT_EQ(pixel(story, 104, 100), 0);
    EXPECT_EQ(pixel(story, 106, 100), GLYPH);
    EXPECT_EQ(pixel(story, 99, 100), 0);
    EXPECT_EQ(pixel(story, 100, 99), 0);
    for (int line = 1; line < 7; line++)
        EXPECT_EQ(pixel(story, 100, 100 + 26 * line), GLYPH) << line;
    // Russian lines in colour 163 at (176, 116) step 26, 16 pixels under each English one.
    for (int line = 0; line < 7; line++) {
        const char* s = intro_story_ru;
        for (int i = 0; i < line; i++) s = std::strchr(s, '\n') + 1;
        // The next English line may overlap the lower rows: only the glyph's bits count.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 9; x++)
                ASSERT_EQ(pixel(story, 176 + x, 116 + 26 * line + y) == 163,
                          small_bit(uint8_t(*s), x, y))
                    << "line " << line << " " << x << "," << y;
    }
}

TEST(VideoIntro, MissingOrDamagedDisplayEntriesAreFatalStartUpMessages) {
    std::vector<uint8_t> bad_logo = rle_image(8, 2, {0xF8, 1, 0, 0, 0xF0, 1, 0, 0});
    std::vector<uint8_t> bad_font = block_font();
    bad_font.resize(bad_font.size() - 3);
    const struct {
        const char* what;
        const char* entry;
        std::vector<uint8_t> data;  // empty: the entry is left out
        const char* report;
    } cases[] = {
        {"palette missing", "TQ_PAL.COL", {}, "! missing archive entry TQ_PAL.COL\n"},
        {"palette short", "TQ_PAL.COL", std::vector<uint8_t>(767, 1),
         "! bad archive entry TQ_PAL.COL\n"},
        {"logo missing", "CRESTPIC.HPX", {}, "! missing archive entry CRESTPIC.HPX\n"},
        {"logo row past its width", "CRESTPIC.HPX", bad_logo, "! bad archive entry CRESTPIC.HPX\n"},
        {"logo too wide for its place", "CRESTPIC.HPX", rle_image(457, 1, {0, 0}),
         "! bad archive entry CRESTPIC.HPX\n"},
        {"big font cut short", "TQ_FONT.DAT", bad_font, "! obj_patch failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_dir d;
        auto entries = intro_entries();
        if (c.data.empty())
            entries.erase(c.entry);
        else
            entries[c.entry] = c.data;
        ASSERT_TRUE(d.write_archive(entries));
        std::string log;
        EXPECT_EQ(d.run("10 shot s.png\n20 key 0x1C\n", log, "--max-ticks 200"), 1);
        // The code word, then the archive named on a line of its own, why and what to do
        // (the start-up tests hold their words), then the key.
        const std::string head = std::string(c.report) + "  " +
                                 tq_program_path(fs::canonical(d.dir).string() + "/tq.rhf") +
                                 ":\n  ";
        EXPECT_NE(log.find(head), std::string::npos) << log;
        const std::string prompt = "  press any key to exit...\n";
        ASSERT_GE(log.size(), prompt.size()) << log;
        EXPECT_EQ(log.substr(log.size() - prompt.size()), prompt) << log;
        // Nothing of a damaged logo reached the screen.
        if (std::string(c.entry) == "CRESTPIC.HPX") {
            hl_png_image s = d.shot("s.png");
            EXPECT_NE(pixel(s, 184, 64), 1);
        }
    }
}

int lines(const char* s) {
    int n = 1;
    for (; *s; s++) n += *s == '\n';
    return n;
}

// Every line of a small-font text at column x ends on the screen.
bool fits(const char* s, int x) {
    int len = 0;
    for (; *s; s++) {
        len = *s == '\n' ? 0 : len + 1;
        if (x + 8 * len > SCREEN_W) return false;
    }
    return true;
}

TEST(VideoIntro, TextsHaveTheirLinesAndFitTheScreen) {
    EXPECT_EQ(lines(intro_story_en), 7);
    EXPECT_EQ(lines(intro_story_ru), 7);
    EXPECT_EQ(lines(intro_caption), 1);
    EXPECT_TRUE(fits(intro_caption, 164));
    EXPECT_TRUE(fits(intro_story_ru, 176));
    EXPECT_TRUE(fits(farewell_note, 128));
    EXPECT_EQ(lines(farewell_note), 5);
    // The caption is letter-spaced: every other character is a blank.
    for (size_t i = 1; i < std::strlen(intro_caption); i += 2)
        EXPECT_EQ(intro_caption[i], ' ') << i;
}

// The caption's ink, drawn from column 164, leaves as many columns free on the left as on
// the right of the 640-pixel screen (to the pixel that whole glyph cells allow).
TEST(VideoIntro, CaptionIsCentredOnTheScreen) {
    int first = SCREEN_W, last = -1;
    for (int i = 0; intro_caption[i]; i++)
        for (int y = 0; y < 16; y++)
            for (int x = 1; x <= 8; x++)
                if (small_bit(uint8_t(intro_caption[i]), x, y)) {
                    first = std::min(first, 164 + 8 * i + x);
                    last = std::max(last, 164 + 8 * i + x);
                }
    ASSERT_LE(first, last);
    int left = first, right = SCREEN_W - 1 - last;
    EXPECT_LE(std::abs(left - right), 1) << "ink " << first << ".." << last;
}

class VideoFarewell : public ::testing::TestWithParam<int32_t> {};
INSTANTIATE_TEST_SUITE_P(Pitch, VideoFarewell, test_pitches());

TEST_P(VideoFarewell, TitleAndNoteOnAClearedScreen) {
    test_screen s;
    s.init(GetParam());
    use_screen(s);
    std::vector<uint8_t> font = block_font();
    font_big = font.data();
    app_farewell();
    font_big = nullptr;
    EXPECT_EQ(s.at(0, 0), 0);
    EXPECT_EQ(s.at(128, 100), GLYPH);
    EXPECT_EQ(s.at(127, 100), 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 9; x++)
            ASSERT_EQ(s.at(128 + x, 164 + y), small_bit(uint8_t(farewell_note[0]), x, y) ? 232 : 0);
    const char* last = std::strrchr(farewell_note, '\n') + 1;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 9; x++)
            ASSERT_EQ(s.at(128 + x, 164 + 80 + y), small_bit(uint8_t(last[0]), x, y) ? 232 : 0);
    s.mark_padding();  // v_clear fills the whole buffer, padding included
    EXPECT_TRUE(s.padding_clean());
}

}  // namespace
