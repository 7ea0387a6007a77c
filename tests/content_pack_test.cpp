// The packed archive: deterministic bytes, every name the game looks up, valid images,
// artists' PNG overrides, and clear refusals of bad sources.
#include <atomic>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>

#include "support/content_tool.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/levels.h"
#include "world/world.h"

using namespace content_test;

// Runs the packing tool through tqtool and judges the archives it makes, either as raw bytes or
// through the game's own loader and decoders. Tests that go through the game call load_archive
// first, then find entries by name or walk rhf_dir. They share the game's globals, so each decode
// sets v_pitch and the pen itself before v_rle_to. Tests that alter sources do so in a private
// copy of the content folder, each in a fresh directory.
TEST(ContentPack, SameSourcesGiveIdenticalBytes) {
    const std::string dir = fresh_dir();
    const tool_run a = tqtool(dir, "pack '" TQ_SOURCE_DIR "/content' a.rhf");
    const tool_run b = tqtool(dir, "pack '" TQ_SOURCE_DIR "/content' b.rhf");
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    const std::string x = slurp(dir + "/a.rhf"), y = slurp(dir + "/b.rhf");
    EXPECT_GT(x.size(), 20u);
    EXPECT_TRUE(x == y) << "two packs of the same sources differ";
    EXPECT_FALSE(fs::exists(dir + "/a.rhf.tmp"));
}

TEST(ContentPack, HeaderAndDirectoryAreSortedAndPacked) {
    const std::string bytes = slurp(packed_archive());
    ASSERT_GT(bytes.size(), 20u);
    // Six bytes are compared, so the NUL after "RHF32" is checked too.
    EXPECT_EQ(std::memcmp(bytes.data(), "RHF32\0", 6), 0);
    // Each byte goes through uint8_t first: where char is signed, a byte of 0x80 or more would
    // otherwise sign-extend and spoil the OR.
    auto u16 = [&](size_t o) { return unsigned(uint8_t(bytes[o]) | uint8_t(bytes[o + 1]) << 8); };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    const unsigned n = u16(8);
    EXPECT_EQ(u16(10), 48u);
    // The data begins right after the 20-byte header and the 48-byte entries: with 10 entries, at
    // 500.
    EXPECT_EQ(u32(12), 20 + 48 * n);
    // Offsets count from the start of the data, not of the file, so the first entry must have
    // offset 0.
    uint32_t next = 0;
    std::string prev;
    for (unsigned i = 0; i < n; ++i) {
        const size_t e = 20 + 48 * size_t(i);
        // The name field is 32 bytes and a full one has no terminator, hence the bounded length.
        const std::string name(bytes.data() + e + 16, strnlen(bytes.data() + e + 16, 32));
        // The strict comparison also rules out duplicates and, as prev starts empty, an empty
        // first name.
        EXPECT_LT(prev, name) << "directory not sorted by name";
        // Sizes of 100 and 40 must give offsets 0 and 100 and leave next at 140, so entries
        // neither overlap nor leave gaps.
        EXPECT_EQ(u32(e + 4), next) << name << " does not follow the entry before it";
        EXPECT_GT(u32(e + 12), 0u) << name << " is empty";
        next += u32(e + 12);
        prev = name;
    }
    // Nothing may trail the last entry.
    EXPECT_EQ(bytes.size(), 20 + 48 * n + next);
}

TEST(ContentPack, ListShowsEveryNameTheGameLooksUp) {
    const tool_run r = tqtool(fresh_dir(), "list '" + packed_archive() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<std::string> listed;
    // Each line is read as name, size and offset. Extraction stops at the first line that doesn't
    // fit, and the names after it would then be reported as missing.
    std::istringstream lines(r.out);
    std::string name;
    unsigned size, offset;
    while (lines >> name >> size >> offset) listed.insert(name);
    const char* names[256];
    const int n = obj_patch_names(names, 256);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(listed.count(names[i])) << names[i];
    for (const char* s : {"TQ_PAL.COL", "TQ_FONT.DAT", "CRESTPIC.HPX", "LEVELS.DAT", "TQ_NOISE.TKM",
                          "TQ_THEME.TKM", "TQ_MOBIL.TKM", "TQ_DEATH.TKM", "TQ_RAIN.TKM"})
        EXPECT_TRUE(listed.count(s)) << s;
}

TEST(ContentPack, EveryImageDecodesInsideItsBox) {
    ASSERT_TRUE(load_archive(packed_archive()));
    // Wider than the screen, so there are spare columns to the right of even a full-width image;
    // the extra row in buf does the same below.
    const int32_t pitch = 704;
    std::vector<uint8_t> buf(size_t(pitch) * (SCREEN_H + 1));
    int images = 0;
    for (uint16_t i = 0; i < rhf_count; ++i) {
        const rhf_entry& e = rhf_dir[i];
        const std::string name(e.name, strnlen(e.name, 32));
        // The length test comes first because size() - 4 would wrap around on a shorter name. A
        // nonzero compare means the suffix differs.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".HPX")) continue;
        ++images;
        const uint8_t* img = rhf_data + e.offset;
        // This has to pass before decoding, as v_rle_to is given no size to stop at.
        ASSERT_TRUE(rle_valid(img, e.size)) << name;
        // Width and height are little-endian 16-bit values: bytes 0x58 0x02 make 600.
        const int w = img[0] | img[1] << 8, h = img[2] | img[3] << 8;
        EXPECT_GE(h, 1) << name;
        std::fill(buf.begin(), buf.end(), 0xEE);
        v_pitch = pitch;
        pen_x = 0;
        pen_y = 0;
        v_rle_to(img, buf.data());
        // For a 10 x 2 image, rows 0 and 1 are checked from column 10 and the rows below from
        // column 0. Pixels inside the box are not looked at.
        for (int y = 0; y <= SCREEN_H; ++y)
            for (int x = (y < h ? w : 0); x < pitch; ++x)
                ASSERT_EQ(buf[size_t(y) * pitch + x], 0xEE)
                    << name << " (" << w << " x " << h << ") writes at " << x << ", " << y;
    }
    // Without this, an archive with no images would pass the loop unnoticed.
    EXPECT_GT(images, 0);
}

TEST(ContentPack, LevelTableBuildsScenes) {
    ASSERT_TRUE(load_archive(packed_archive()));
    uint32_t size = 0;
    const uint8_t* levels = rhf_find_sized("LEVELS.DAT", &size);
    ASSERT_NE(levels, nullptr);
    // The table is a global that outlives the test, so it is allocated only if nothing has done so
    // yet.
    if (!scene_table) {
        ASSERT_TRUE(scene_table_alloc());
    }
    scene_table_clear();
    levels_unpack(levels, size);
    // Fatal, because the next line reads the first scene.
    ASSERT_GE(scene_count, 1);
    EXPECT_GE(scene_table[0].plane_count, 1);
    scene_table_clear();
}

// An indexed PNG replaces a generated image; its indices, skips for transparent pixels
// and long runs of every command kind come back from the game's decoder unchanged.
TEST(ContentPack, IndexedPngOverridesAnImage) {
    const std::string dir = fresh_dir();
    const std::string content = copy_content(dir);
    fs::create_directories(content + "/images");
    const std::vector<uint8_t> pal = game_palette_rgb();
    ASSERT_EQ(pal.size(), 768u);
    const int w = 600, h = 6;
    // Neither formula below yields 255 (row 1 stops at 200, row 5 at 249), so only pixels left
    // unset are transparent.
    std::vector<uint8_t> px(size_t(w) * h, 255);  // 255 is transparent below
    for (int x = 0; x < w; ++x) {
        px[x] = 20;                                      // one long run (fills of 128 and less)
        // Neighbours always differ: the row starts 1, 8, 15, 23.
        px[w + x] = uint8_t(1 + (x * 7 + x / 3) % 200);  // no runs: long copies
        if (x >= 300) px[2 * w + x] = 163;               // a long skip first
        // Opaque pixels 0 to 9 and 201 to 204 leave a skip of 191 between them and a transparent
        // tail to the end of the row.
        if (x < 10 || (x > 200 && x < 205)) px[3 * w + x] = 0;  // colour 0 is opaque
        // row 4 stays transparent; row 5 mixes short runs and single pixels
        px[5 * w + x] = (x % 5 < 3) ? 98 : uint8_t(x % 250);
    }
    std::vector<uint8_t> alpha(256, 255);
    alpha[255] = 0;
    ASSERT_TRUE(write_png(content + "/images/CRESTPIC.png", w, h, px, pal, alpha));
    const tool_run r = tqtool(dir, "pack content out.rhf");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(load_archive(dir + "/out.rhf"));
    uint32_t size = 0;
    // The file name's stem picks the entry: CRESTPIC.png is stored as CRESTPIC.HPX.
    const uint8_t* img = rhf_find_sized("CRESTPIC.HPX", &size);
    ASSERT_NE(img, nullptr);
    ASSERT_TRUE(rle_valid(img, size));
    EXPECT_EQ(img[0] | img[1] << 8, w);
    EXPECT_EQ(img[2] | img[3] << 8, h);
    std::vector<uint8_t> buf(size_t(SCREEN_W) * SCREEN_H, 0xEE);
    v_pitch = SCREEN_W;
    pen_x = 0;
    pen_y = 0;
    v_rle_to(img, buf.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A transparent pixel must leave the background as it was, while colour 0 must really
            // be written.
            const uint8_t want = px[size_t(y) * w + x] == 255 ? 0xEE : px[size_t(y) * w + x];
            ASSERT_EQ(buf[size_t(y) * SCREEN_W + x], want) << "pixel " << x << ", " << y;
        }
}

// Each bad source stops the pack with a message naming the file, and leaves whatever was
// at the output path untouched.
TEST(ContentPack, BadSourcesAreRefusedByName) {
    struct bad_case {
        const char* what;
        const char* named;  // the file the message must name
        const char* why;    // and what is wrong with it
        // A plain function pointer, so the lambdas capture nothing and get all they need as
        // arguments. A failed ASSERT inside one returns from that lambda only; the test goes on.
        void (*damage)(const std::string& content, const std::vector<uint8_t>& pal);
    };
    static const bad_case cases[] = {
        {"missing palette", "palette.txt", "cannot read",
         [](const std::string& c, const std::vector<uint8_t>&) {
             fs::remove(c + "/palette/palette.txt");
         }},
        {"palette level above 63", "palette.txt", "6-bit",
         [](const std::string& c, const std::vector<uint8_t>&) {
             std::string s = slurp(c + "/palette/palette.txt");
             ASSERT_NE(s.find("color 0    0,0,0"), std::string::npos);
             // The 16 characters replaced are the whole search text; 64 is the first value that
             // does not fit in six bits.
             s.replace(s.find("color 0    0,0,0"), 16, "color 0    64,0,0");
             std::ofstream(c + "/palette/palette.txt") << s;
         }},
        {"ramp whose lightness falls", "palette.txt", "lightness",
         [](const std::string& c, const std::vector<uint8_t>&) {
             std::string s = slurp(c + "/palette/palette.txt");
             const std::string from = "ramp 251 255  251:8,8,10  255:40,40,44";
             ASSERT_NE(s.find(from), std::string::npos);
             // The two end colours swap places, so the ramp runs from light to dark.
             s.replace(s.find(from), from.size(), "ramp 251 255  251:40,40,44  255:8,8,10");
             std::ofstream(c + "/palette/palette.txt") << s;
         }},
        {"damaged glyph art", "bigfont.txt", "'#' and '.'",
         [](const std::string& c, const std::vector<uint8_t>&) {
             std::string s = slurp(c + "/fonts/bigfont.txt");
             const size_t at = s.find("glyph 65\n");
             ASSERT_NE(at, std::string::npos);
             // "glyph 65\n" is nine characters long, so at + 9 is the first character of the next
             // line.
             s[at + 9] = 'x';  // a stray character in the first row of 'A'
             std::ofstream(c + "/fonts/bigfont.txt") << s;
         }},
        {"non-indexed PNG", "LSIDE.png", "indexed",
         [](const std::string& c, const std::vector<uint8_t>&) {
             // No palette is passed here, unlike in the other PNG cases.
             ASSERT_TRUE(write_png(c + "/images/LSIDE.png", 4, 4, std::vector<uint8_t>(16, 9), {}));
         }},
        {"colour not in the palette", "TOP.png", "colour index 70",
         [](const std::string& c, const std::vector<uint8_t>& pal) {
             std::vector<uint8_t> p = pal;
             // Flipping the top bit moves the red of colour 70 by 128 levels. Only pixel 5 uses
             // that colour; the other 15 use 64, which still agrees with the game's palette.
             p[70 * 3] = uint8_t(p[70 * 3] ^ 0x80);
             std::vector<uint8_t> px(16, 64);
             px[5] = 70;
             ASSERT_TRUE(write_png(c + "/images/TOP.png", 4, 4, px, p));
         }},
        {"wider than the screen", "RSIDE.png", "641 x 1 is larger",
         [](const std::string& c, const std::vector<uint8_t>& pal) {
             // One pixel over the limit in one direction only; the next case does the same for the
             // height.
             ASSERT_TRUE(
                 write_png(c + "/images/RSIDE.png", 641, 1, std::vector<uint8_t>(641, 1), pal));
         }},
        {"taller than the screen", "RSIDE.png", "1 x 481 is larger",
         [](const std::string& c, const std::vector<uint8_t>& pal) {
             ASSERT_TRUE(
                 write_png(c + "/images/RSIDE.png", 1, 481, std::vector<uint8_t>(481, 1), pal));
         }},
        {"not a PNG at all", "TOP.png", "PNG",
         [](const std::string& c, const std::vector<uint8_t>&) {
             std::ofstream(c + "/images/TOP.png") << "GIF89a";
         }},
        {"PNG for no image", "LSIDEX.png", "no image LSIDEX.HPX",
         [](const std::string& c, const std::vector<uint8_t>& pal) {
             ASSERT_TRUE(
                 write_png(c + "/images/LSIDEX.png", 2, 2, std::vector<uint8_t>(4, 1), pal));
         }},
    };
    const std::vector<uint8_t> pal = game_palette_rgb();
    ASSERT_EQ(pal.size(), 768u);
    // Each case damages a copy of its own; the packs then run four at a time.
    const size_t n = std::size(cases);
    std::vector<std::string> dirs(n);
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE(cases[i].what);
        dirs[i] = fresh_dir();
        const std::string content = copy_content(dirs[i]);
        fs::create_directories(content + "/images");
        cases[i].damage(content, pal);
        // Stands in for an earlier archive, to be found intact after the failed pack.
        std::ofstream(dirs[i] + "/out.rhf") << "old archive";
    }
    std::vector<tool_run> runs(n);
    // Each next++ hands out an index once, and each worker writes only runs[i] in a vector already
    // at full size, so no lock is needed. With ten cases the counter ends at 14, one extra step
    // for each worker that finds no work left.
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; w++)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < n;) runs[i] = tqtool(dirs[i], "pack content out.rhf");
        });
    // The results are read only after every worker has finished, and then in the order of the
    // cases.
    for (std::thread& t : workers) t.join();
    for (size_t i = 0; i < n; i++) {
        const bad_case& bc = cases[i];
        const std::string& dir = dirs[i];
        const tool_run& r = runs[i];
        SCOPED_TRACE(bc.what);
        // Exactly 1, so a run that ends with some other failure code does not count as a refusal.
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(bc.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(bc.why), std::string::npos) << r.err;
        EXPECT_EQ(slurp(dir + "/out.rhf"), "old archive");
        EXPECT_FALSE(fs::exists(dir + "/out.rhf.tmp"));
    }
}
