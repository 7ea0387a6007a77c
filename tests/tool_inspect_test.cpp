// tqtool's look into an archive: list, extract and show, and their refusals.
#include "content_tool.h"
#include "platform/headless/headless.h"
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

// An image comes out as an indexed PNG of its own size in the archive's palette, with the
// pixels the game's decoder draws; the sheet holds every image, enlarged.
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
    std::vector<uint8_t> screen(size_t(SCREEN_W) * SCREEN_H, 0);
    v_pitch = SCREEN_W;
    pen_x = pen_y = 0;
    v_rle_to(img, screen.data());
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            ASSERT_EQ(png.pixels[size_t(y) * png.width + x], screen[size_t(y) * SCREEN_W + x]);

    r = tqtool(dir, "show '" + packed_archive() + "' --sheet sheet.png");
    ASSERT_EQ(r.code, 0) << r.err;
    hl_png_image sheet;
    ASSERT_TRUE(hl_png_read(dir + "/sheet.png", sheet, err)) << err;
    EXPECT_GE(sheet.width, png.width * 2);
    EXPECT_GE(sheet.height, png.height * 2);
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
