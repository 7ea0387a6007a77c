// tqtool's look into an archive: list, extract, repack and show, and their refusals.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/headless/headless.h"
#include "support/content_tool.h"
#include "support/rhf_writer.h"
#include "video/video.h"

using namespace content_test;

TEST(ToolInspect, ExtractGivesTheEntryBytes) {
    const std::string dir = fresh_dir();
    const tool_run r = tqtool(dir, "extract '" + packed_archive() + "' TQ_PAL.COL pal.col");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(load_archive(packed_archive()));
    uint32_t size = 0;
    const uint8_t* p = rhf_find_sized("TQ_PAL.COL", &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(slurp(dir + "/pal.col"), std::string(reinterpret_cast<const char*>(p), size));
}

// A repacked archive holds the named entries alone, each with the bytes it had.
TEST(ToolInspect, RepackKeepsTheNamedEntries) {
    const std::string dir = fresh_dir();
    const tool_run r =
        tqtool(dir, "repack '" + packed_archive() + "' small.rhf TQ_PAL.COL LEVELS.DAT");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string want[2];
    ASSERT_TRUE(load_archive(packed_archive()));
    const char* names[2] = {"LEVELS.DAT", "TQ_PAL.COL"};
    for (int i = 0; i < 2; i++) {
        uint32_t size = 0;
        const uint8_t* p = rhf_find_sized(names[i], &size);
        ASSERT_NE(p, nullptr);
        want[i].assign(reinterpret_cast<const char*>(p), size);
    }
    ASSERT_TRUE(load_archive(dir + "/small.rhf"));
    EXPECT_EQ(rhf_count, 2);
    for (int i = 0; i < 2; i++) {
        uint32_t size = 0;
        const uint8_t* p = rhf_find_sized(names[i], &size);
        ASSERT_NE(p, nullptr) << names[i];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), size), want[i]) << names[i];
    }
}

// An image comes out as an indexed PNG of its own size in the archive's palette, with the
// pixels the game's decoder draws and its transparent pixels see-through; the sheet holds
// every image, enlarged.
TEST(ToolInspect, ShowDrawsImagesWithTheArchivePalette) {
    const std::string dir = fresh_dir();
    tool_run r = tqtool(dir, "show '" + packed_archive() + "' CRESTPIC.HPX crest.png");
    ASSERT_EQ(r.code, 0) << r.err;
    hl_png_image png;
    std::string err;
    ASSERT_TRUE(hl_png_read(dir + "/crest.png", png, err)) << err;
    ASSERT_TRUE(load_archive(packed_archive()));
    uint32_t size = 0;
    const uint8_t* img = rhf_find_sized("CRESTPIC.HPX", &size);
    const uint8_t* pal = rhf_find_sized("TQ_PAL.COL", &size);
    ASSERT_TRUE(img && pal);
    EXPECT_TRUE(png.indexed);
    EXPECT_EQ(png.width, img[0] | img[1] << 8);
    EXPECT_EQ(png.height, img[2] | img[3] << 8);
    ASSERT_GE(png.palette.size(), 768u);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(png.palette[i], pal[i] * 4) << i;
    const uint8_t MARK = 0xEE;
    std::vector<uint8_t> screen(size_t(SCREEN_W) * SCREEN_H, MARK);
    v_pitch = SCREEN_W;
    pen_x = pen_y = 0;
    v_rle_to(img, screen.data());
    int clear = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const uint8_t c = png.pixels[size_t(y) * png.width + x];
            const bool see_through = c < png.alpha.size() && png.alpha[c] == 0;
            clear += see_through;
            ASSERT_EQ(see_through ? MARK : c, screen[size_t(y) * SCREEN_W + x]) << x << ", " << y;
        }
    EXPECT_GT(clear, 0) << "the logo's corners are transparent";

    r = tqtool(dir, "show '" + packed_archive() + "' --sheet sheet.png");
    ASSERT_EQ(r.code, 0) << r.err;
    hl_png_image sheet;
    ASSERT_TRUE(hl_png_read(dir + "/sheet.png", sheet, err)) << err;
    EXPECT_GE(sheet.width, png.width * 2);
    EXPECT_GE(sheet.height, png.height * 2);

    // The big font is shown as text set in it.
    r = tqtool(dir, "show '" + packed_archive() + "' TQ_FONT.DAT font.png");
    ASSERT_EQ(r.code, 0) << r.err;
    hl_png_image font;
    ASSERT_TRUE(hl_png_read(dir + "/font.png", font, err)) << err;
    int letters = 0;
    for (uint8_t c : font.pixels) letters += c >= 192 && c <= 207;
    EXPECT_GT(letters, 1000);
}

// What show writes is an override pack takes back: every image shown and packed again
// gives the archive it came from.
TEST(ToolInspect, ShownImagesPackBackUnchanged) {
    const std::string dir = fresh_dir();
    const std::string content = copy_content(dir);
    fs::create_directories(content + "/images");
    ASSERT_TRUE(load_archive(packed_archive()));
    std::vector<std::string> images;
    for (uint16_t i = 0; i < rhf_count; ++i) {
        const std::string name(rhf_dir[i].name, strnlen(rhf_dir[i].name, 32));
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".HPX") == 0)
            images.push_back(name);
    }
    ASSERT_FALSE(images.empty());
    // The hundred images are shown four at a time: each run waits mostly on its start.
    std::vector<tool_run> runs(images.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; w++)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < images.size();) {
                const std::string& name = images[i];
                const std::string png =
                    "content/images/" + name.substr(0, name.size() - 4) + ".png";
                const std::string args = "show '" + packed_archive() + "' " + name + " " + png;
                const std::string log = "show_" + name;
                tool_run r = tqtool(dir, args, log);
                // Under wine, one of these hundred program starts now and then fails in wine
                // itself (no word from the tool, or "wine client error"); showing an image
                // again is harmless, so such a start is tried once more and reported.
                if (r.code != 0 && tq_windows_programs() &&
                    r.err.find("tqtool:") == std::string::npos) {
                    std::printf("wine start for %s failed (%d: %s), tried again\n", name.c_str(),
                                r.code, r.err.c_str());
                    r = tqtool(dir, args, log);
                }
                runs[i] = r;
            }
        });
    for (std::thread& t : workers) t.join();
    for (size_t i = 0; i < images.size(); i++)
        ASSERT_EQ(runs[i].code, 0) << images[i] << ": " << runs[i].err;
    const tool_run r = tqtool(dir, "pack content again.rhf");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(slurp(dir + "/again.rhf") == slurp(packed_archive()));
}

TEST(ToolInspect, BadRequestsAreRefused) {
    const std::string dir = fresh_dir();
    std::ofstream(dir + "/junk.rhf") << "RHF33 not an archive";
    const std::string a = "'" + packed_archive() + "'";
    struct bad {
        std::string args, says;
    };
    const bad cases[] = {
        {"list junk.rhf", "junk.rhf"},
        {"list missing.rhf", "missing.rhf"},
        {"extract " + a + " NO_SUCH.DAT out", "NO_SUCH.DAT"},
        {"repack " + a + " out TQ_PAL.COL NO_SUCH.DAT", "NO_SUCH.DAT"},
        {"show " + a + " NO_SUCH.HPX out.png", "NO_SUCH.HPX"},
        {"show " + a + " LEVELS.DAT out.png", "not a valid run-length image"},
    };
    for (const bad& b : cases) {
        SCOPED_TRACE(b.args);
        const tool_run r = tqtool(dir, b.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir + "/out"));
    EXPECT_FALSE(fs::exists(dir + "/out.png"));
}

// A damaged image in an archive is reported by name, not read past its bytes; the other
// commands still work on the rest.
TEST(ToolInspect, DamagedImagesAreReportedByName) {
    const std::string dir = fresh_dir();
    std::vector<uint8_t> pal(768, 0);
    const std::vector<uint8_t> good = {2, 0, 1, 0, 2, 7, 8, 0, 0};  // 2 x 1, two pixels
    ASSERT_TRUE(rhf_write_file(dir + "/bad.rhf",
                               {{"A.HPX", good}, {"TQ_PAL.COL", pal}, {"ZZ_DAMAGED.HPX", {5}}}));
    tool_run r = tqtool(dir, "show bad.rhf --sheet sheet.png");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ZZ_DAMAGED.HPX is not a valid"), std::string::npos) << r.err;
    r = tqtool(dir, "show bad.rhf A.HPX a.png");
    EXPECT_EQ(r.code, 0) << r.err;
    r = tqtool(dir, "list bad.rhf");
    EXPECT_EQ(r.code, 0) << r.err;
    const size_t at = r.out.find("ZZ_DAMAGED.HPX");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::istringstream line(r.out.substr(at));
    std::string name;
    unsigned size = 0;
    line >> name >> size;
    EXPECT_EQ(size, 1u);
}
