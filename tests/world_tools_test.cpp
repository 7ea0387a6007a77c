// The level commands of tqtool, run as a modder runs them: compile, list, check, render.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "platform/headless/headless.h"
#include "render/build.h"
#include "support/program.h"
#include "support/world_fixture.h"
#include "video/video.h"
#include "world/levels.h"
#include "world/world.h"

namespace {

struct Tools : WorldTest {
    // Runs tqtool with the arguments; returns its standard output, sets rc.
    std::string tool(const std::string& args, int& rc) {
        std::string cmd =
            "cd '" + dir.string() + "' && " + tq_command("tqtool") + " " + args + " 2>/dev/null";
        std::FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        size_t n;
        while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int status = p ? pclose(p) : -1;
        rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return tq_printed(out);
    }
    std::string path(const char* name) { return (dir / name).string(); }
    // Draws a level with render-level (its arguments before the level number) and reads the
    // picture back, with the built archive loaded here as the tool loaded it.
    void render(const std::string& source, int level, hl_png_image& png) {
        int rc;
        tool("render-level " + source + " --archive '" TQ_BIN_DIR "/tq.rhf' " +
                 std::to_string(level) + " level.png",
             rc);
        ASSERT_EQ(rc, 0);
        std::string err;
        ASSERT_TRUE(hl_png_read(path("level.png"), png, err)) << err;
        ASSERT_TRUE(png.indexed);
        ASSERT_EQ(png.width, 640);
        ASSERT_EQ(png.height, 480);
        ASSERT_NE(rhf_open(TQ_BIN_DIR "/tq.rhf"), 0u);
        ASSERT_EQ(rhf_load(), 0u);
        rhf_close();
    }
    void write(const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
};

TEST_F(Tools, CompiledScriptBuildsTheSameScenes) {
    for (const char* level : {"09_first_gate.txt", "29_night_city.txt"}) {
        std::string src = std::string(TQ_SOURCE_DIR "/content/levels/") + level;
        int rc;
        tool("levels '" + src + "' out.dat", rc);
        ASSERT_EQ(rc, 0) << level;
        scene_table_clear();
        ASSERT_NE(script_load(src.c_str()), ST_END);
        std::string from_script = table_text();
        ASSERT_FALSE(from_script.empty());
        std::ifstream in(dir / "out.dat", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        scene_table_clear();
        levels_unpack(bytes.data(), uint32_t(bytes.size()));
        EXPECT_EQ(table_text(), from_script) << level;
    }
}

TEST_F(Tools, LevelsRefusesABadScript) {
    std::string many;  // 64 levels: one more than the game takes beside its demonstration
    for (int i = 0; i < 64; i++) many += "scene plane xz 0 0 0 4 4\n";
    for (const std::string& text : {std::string("scene\nplane xy 0 0 0 3 3\nfoo\n"), many}) {
        write("bad.txt", text);
        int rc;
        tool("levels bad.txt out.dat", rc);
        EXPECT_EQ(rc, 1);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
    }
}

TEST_F(Tools, CheckNamesTheLevelOfEachProblem) {
    write("two.txt",
          "scene name Fine time 60\nplane xz 0 0 0 6 6\n"
          "scene name Broken\nplane xz 0 0 0 3 3\nteleport a 1 1 z 1\nstart 2 0 1\n");
    int rc;
    std::string out = tool("check --file two.txt", rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out,
              "level 2 \"Broken\": the worm's step 1 from the start is not onto free surface\n"
              "level 2 \"Broken\": teleport 'a' leads to 'z', which does not exist\n");
    write("fine.txt", "scene name Fine time 60\nplane xz 0 0 0 6 6\n");
    EXPECT_EQ(tool("check --file fine.txt", rc), "1 levels, no problems\n");
    EXPECT_EQ(rc, 0);
}

// The game reads on where a word stands for a number (as 0, or the number it begins with)
// and past a word that is no keyword before a statement; check says where, and passes.
TEST_F(Tools, CheckWarnsOfWordsTheGameReadsOn) {
    write("words.txt",
          "scene name Words time 90s\nplane xz 0 0 0 6 6\nstart 3 3 banana\n"
          "bogus 7 charges 2\nplane xy 0 0 0 6\n");
    int rc;
    std::string out = tool("check --file words.txt", rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out,
              "words.txt, line 1: warning: \"90s\" stands where time needs a number: read as 90\n"
              "words.txt, line 3: warning: \"banana\" stands where start direction needs a "
              "number: read as 0\n"
              "words.txt, line 4: warning: unknown word \"bogus\" is skipped: \"charges\" follows "
              "it\n"
              "1 levels, no problems, 3 warnings\n");
    // Missing arguments repeat the last word of their line: the gate's tag here.
    write("words.txt", "scene\nplane xz 0 0 0 6 6\nstart 3 3 1 teleport a\n");
    out = tool("check --file words.txt", rc);
    EXPECT_EQ(rc, 1);
    for (const char* field : {"column", "row", "animate"})
        EXPECT_NE(out.find("words.txt, line 3: warning: \"a\" stands where teleport " +
                           std::string(field) + " needs a number: read as 0\n"),
                  std::string::npos)
            << out;
}

TEST_F(Tools, BuiltInLevelsPassTheChecks) {
    int rc;
    std::string out = tool("check --archive '" TQ_BIN_DIR "/tq.rhf'", rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("no problems"), std::string::npos) << out;
}

TEST_F(Tools, ScenesAsJson) {
    write("one.txt",
          "scene name \"A, B\" brief Hi brief \"\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\"\n"
          "plane yz 1 2 3 4 5\n"
          "teleport a 1 1 b 0\nvis 10 20\n");
    int rc;
    std::string out = tool("scenes --file one.txt", rc);
    EXPECT_EQ(rc, 0);
    for (const char* want :
         {"\"level\": 1", "\"name\": \"A, B\"", "\"start\": null",
          // The game's Windows-1251 as Unicode.
          "\"brief\": \"Hi\\n\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442 \\u0401\\n\"",
          "{\"orient\": 1, \"x\": 1, \"y\": 2, \"z\": 3, \"width\": 4, \"height\": 5}",
          "{\"kind\": \"teleport\", \"plane\": 0, \"col\": 1, \"row\": 1, \"tag\": 97, "
          "\"target\": 98, \"frames\": 0, \"period\": 16}",
          "{\"kind\": \"vis\", \"x\": 10, \"y\": 20}"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

TEST_F(Tools, PackFailsOnABadLevel) {
    namespace fs = std::filesystem;
    fs::copy(TQ_SOURCE_DIR "/content", dir / "content", fs::copy_options::recursive);
    write("content/levels/99_loop.txt",
          "scene name Loop\nplane xy 0 0 0 4 1\nteleport a 0 0 b 1\nteleport b 1 0 a 1\n");
    std::string cmd = tq_command("tqtool") + " pack '" + path("content") + "' '" + path("out.rhf") +
                      "' 2>'" + path("err.txt") + "'";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "out.rhf"));
    std::ifstream in(dir / "err.txt");
    std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(err.find("\"Loop\": teleports lead into each other in a circle"), std::string::npos)
        << err;
}

// A built-in level drawn by the tool: every surface cell shows its tile at the pen that
// cell_to_screen gives it.
TEST_F(Tools, RenderedLevelShowsEveryTileAtItsCell) {
    hl_png_image png;
    ASSERT_NO_FATAL_FAILURE(render("", 8, png));
    uint32_t size = 0;
    const uint8_t* stream = rhf_find_sized("LEVELS.DAT", &size);
    ASSERT_NE(stream, nullptr);
    levels_unpack(stream, size);
    ASSERT_GE(scene_count, 8);
    scene* s = &scene_table[7];
    span_build(s);

    // Each tile drawn alone into a scratch screen gives the colour expected at a probe
    // point inside its cell.
    const char* names[3] = {"LSIDE.HPX", "RSIDE.HPX", "TOP.HPX"};
    const int probe[3][2] = {{4, 6}, {4, 6}, {8, 4}};
    uint8_t expect[3];
    std::vector<uint8_t> scratch(640 * 480, 0);
    int32_t pitch = v_pitch;
    v_pitch = 640;
    for (int o = 0; o < 3; o++) {
        const uint8_t* img = rhf_find(names[o]);
        ASSERT_NE(img, nullptr) << names[o];
        pen_x = 100, pen_y = 100;
        v_rle_to(img, scratch.data());
        expect[o] = scratch[(100 + probe[o][1]) * 640 + 100 + probe[o][0]];
    }
    v_pitch = pitch;

    int checked = 0;
    for (int k = 0; k < s->plane_count; k++) {
        const plane& p = s->planes[k];
        for (int r = 0; r < p.height; r++)
            for (int c = 0; c < p.width; c++) {
                if (&p == s->start_plane && std::abs(c - s->start_col) <= 1 &&
                    std::abs(r - s->start_row) <= 1)
                    continue;  // the worm's head is drawn there
                cell_to_screen(&p, uint16_t(c), uint16_t(r));
                int x = pen_x + probe[p.orient][0], y = pen_y + probe[p.orient][1];
                ASSERT_EQ(png.pixels[size_t(y) * 640 + x], expect[p.orient])
                    << "plane " << k << " cell " << c << "," << r;
                checked++;
            }
    }
    EXPECT_GT(checked, 500);
}

// The tool draws the worm as an attempt begins: the straight piece on the start cell and
// the head one cell on, as the set-up's first head step leaves them.
TEST_F(Tools, RenderedLevelShowsTheWormAfterTheFirstStep) {
    write("one.txt", "scene\nplane xz 0 0 0 6 6\nstart 1 2 1\n");
    hl_png_image png;
    ASSERT_NO_FATAL_FAILURE(render("--file one.txt", 1, png));
    ASSERT_NE(script_load(path("one.txt").c_str()), ST_END);
    span_build(&scene_table[0]);
    const plane* p = &scene_table[0].planes[0];
    int32_t pitch = v_pitch;
    v_pitch = 640;
    const struct {
        int col;
        const char* image;
    } cells[] = {{1, "TS_W0101.HPX"}, {2, "TS_WH1.HPX"}};
    for (const auto& c : cells) {
        // The image over two grounds: where both agree, it is opaque.
        std::vector<uint8_t> a(640 * 480, 0), b(640 * 480, 1);
        cell_to_screen(p, uint16_t(c.col), 2);
        v_rle_to(rhf_find(c.image), a.data());
        v_rle_to(rhf_find(c.image), b.data());
        int opaque = 0;
        for (size_t i = 0; i < a.size(); i++) {
            if (a[i] != b[i]) continue;
            ASSERT_EQ(png.pixels[i], a[i]) << c.image << " at pixel " << i;
            opaque++;
        }
        EXPECT_GT(opaque, 40) << c.image;
    }
    v_pitch = pitch;
}

// A script that reads both as UTF-8 and as Windows-1251 is read as UTF-8; check names it with
// its first such word in both readings, also when the UTF-8 reading refuses it. A byte-order
// mark, a small Russian letter in Windows-1251 or the byte 0x98 (no Windows-1251 character)
// settles it; ASCII reads the same either way.
TEST_F(Tools, CheckNamesAScriptThatReadsBothWays) {
    const std::string level = "\nplane xz 0 0 0 6 6\n";
    const std::string notice = "both.txt: notice: valid both as UTF-8 and as Windows-1251, and "
                               "read as UTF-8: ";
    const struct {
        std::string bytes;  // the brief
        int rc;
        std::string says;   // "" when no notice
    } cases[] = {
        {"\xD0\xB8 hint", 0, "\"\xD0\xB8\" would be \"\xD0\xA0\xD1\x91\" in Windows-1251"},
        {"\xDF\xBB", 1, "\"\xDF\xBB\" would be \"\xD0\xAF\xC2\xBB\" in Windows-1251"},
        {"\xD0\xB8\" # \xE5\xEB\xEA\xE0 \"", 0, ""},  // a Windows-1251 comment in small letters
        {"\xD0\x98", 0, ""},                          // UTF-8 "И": its 0x98 is no Windows-1251
        {"plain", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        write("both.txt", "scene name Both time 60 brief \"" + c.bytes + "\"" + level);
        int rc;
        std::string out = tool("check --file both.txt", rc);
        EXPECT_EQ(rc, c.rc) << out;
        if (c.says.empty())
            EXPECT_EQ(out.find("notice"), std::string::npos) << out;
        else
            EXPECT_NE(out.find(notice + c.says), std::string::npos) << out;
    }
    write("both.txt", "\xEF\xBB\xBFscene name Both time 60 brief \"\xD0\xB8\"" + level);
    int rc;
    EXPECT_EQ(tool("check --file both.txt", rc), "1 levels, no problems\n");
}

}  // namespace

