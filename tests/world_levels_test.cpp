// The two level loaders: the level-table stream and the level-script text, and the
// stream writer that compiles one into the other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/keyboard.h"
#include "support/world_fixture.h"
#include "world/levels.h"
#include "world/world.h"

namespace {

struct Levels : WorldTest {
    // Loads a script text; returns script_load's result.
    uint8_t load(const std::string& text) {
        std::string path = (dir / "levels.txt").string();
        std::ofstream(path, std::ios::binary) << text;
        return script_load(path.c_str());
    }
    void unpack(const std::vector<uint8_t>& bytes) {
        levels_unpack(bytes.data(), uint32_t(bytes.size()));
    }
    std::string log_since(size_t mark) { return hl_log().substr(mark); }
};

// ---- level table ----

TEST_F(Levels, TableEndMarkAloneBuildsNothing) {
    unpack({0xFF});
    EXPECT_EQ(scene_count, 0);
}

TEST_F(Levels, TableStatements) {
    unpack({0, 3, 0x2C, 0x01, 0xFF});
    ASSERT_EQ(scene_count, 1);
    const scene& s = scene_table[0];
    EXPECT_EQ(s.time, 300);
    EXPECT_EQ(s.growth, 1);
    EXPECT_EQ(s.charges, 2);
    EXPECT_STREQ(s.music, "TQ_MOBIL");
    EXPECT_EQ(s.plane_count, 0);

    scene_table_clear();
    unpack({0, 2, 'H', 'o', 0, 4,   3, 0, 5,   7, 0,  9,    'T',  'Q',  0,    8,   'A',
            0, 8, 'B', 0,   6, 2,   1, 2, 3,   4, 5,  10,   1,    2,    3,    7,   'a',
            1, 1, 'b', 0,   7, 'b', 2, 2, 'a', 5, 11, 0x10, 0x01, 0x20, 0x00, 0xFF});
    ASSERT_EQ(scene_count, 1);
    const scene& t = scene_table[0];
    EXPECT_STREQ(t.name, "Ho");
    EXPECT_EQ(t.growth, 3);
    EXPECT_EQ(t.charges, 7);
    EXPECT_STREQ(t.music, "TQ");
    EXPECT_STREQ(t.brief, "A\nB\n");
    ASSERT_EQ(t.plane_count, 1);
    const plane& p = t.planes[0];
    EXPECT_EQ(p.orient, 2);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 3);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.height, 5);
    EXPECT_EQ(t.start_plane, &t.planes[0]);
    EXPECT_EQ(t.start_col, 1);
    EXPECT_EQ(t.start_row, 2);
    EXPECT_EQ(t.start_dir, 3);
    ASSERT_EQ(t.obj_count, 3);
    EXPECT_EQ(t.objs[0].kind, KIND_TELEPORT);
    EXPECT_EQ(t.objs[0].tag, 'a');
    EXPECT_EQ(t.objs[0].target, 'b');
    EXPECT_EQ(t.objs[0].frames, 0);  // animate 0
    EXPECT_EQ(t.objs[1].frames, 8);  // animate 5
    EXPECT_EQ(t.objs[1].plane, &t.planes[0]);
    EXPECT_EQ(t.objs[2].kind, KIND_VIS);
    EXPECT_EQ(t.objs[2].aux_x, 0x110u);
    EXPECT_EQ(t.objs[2].aux_y, 0x20u);
    EXPECT_EQ(t.objs[2].plane, nullptr);
}

TEST_F(Levels, TableInvalidCodeShowsTheNextByteAndStops) {
    size_t mark = hl_log().size();
    key_count = 0;
    unpack({0, 12, 7, 0xFF});
    EXPECT_EQ(scene_count, 1);
    EXPECT_EQ(log_since(mark), "*w=7\n");
    EXPECT_NE(key_count, 0);  // waited for a key

    scene_table_clear();
    mark = hl_log().size();
    unpack({0, 0x80, 0xF6, 0, 0xFF});  // the byte after is read signed
    EXPECT_EQ(scene_count, 1);
    EXPECT_EQ(log_since(mark), "*w=-10\n");
}

TEST_F(Levels, DamagedTablesStopSafely) {
    // Each stream ends too early somewhere; the walk stops without reading past it.
    const std::vector<std::vector<uint8_t>> streams = {
        {},     {0}, {0, 3, 0x2C}, {0, 2, 'a', 'b'}, {0, 6, 0, 0, 0}, {0, 7, 'a'}, {0, 11, 1, 0, 2},
        {0, 1},
    };
    for (const auto& bytes : streams) {
        scene_table_clear();
        // Exactly-sized copies, so a sanitizer build sees any read past the end.
        std::vector<uint8_t> copy(bytes);
        size_t mark = hl_log().size();
        levels_unpack(copy.empty() ? nullptr : copy.data(), uint32_t(copy.size()));
        EXPECT_NE(log_since(mark).find("! level table: "), std::string::npos)
            << bytes.size() << " bytes: " << log_since(mark);
    }
}

TEST_F(Levels, TableStatementsNeedASceneAndAPlane) {
    std::vector<uint8_t> full = {0};  // a scene of 129 planes, then its start
    for (int i = 0; i < 129; i++) full.insert(full.end(), {6, 2, 0, 0, 0, 2, 2});
    full.insert(full.end(), {10, 0, 0, 1, 0xFF});
    const struct {
        std::vector<uint8_t> bytes;
        const char* message;
        int scenes, planes;
    } cases[] = {
        {{3, 1, 0, 0xFF}, "time before any scene", 0, 0},
        {{0, 7, 'a', 0, 0, 'b', 1, 0xFF}, "teleport before any plane", 1, 0},
        {{0, 10, 0, 0, 1, 0xFF}, "start before any plane", 1, 0},
        // A new scene has no plane yet, even when the one before had.
        {{0, 6, 0, 0, 0, 0, 2, 2, 0, 10, 0, 0, 1, 0xFF}, "start before any plane", 2, 1},
        {full, "start on a plane beyond the 128 planes a level holds", 1, MAX_PLANES},
    };
    for (const auto& c : cases) {
        scene_table_clear();
        size_t mark = hl_log().size();
        unpack(c.bytes);
        EXPECT_NE(log_since(mark).find(c.message), std::string::npos) << log_since(mark);
        EXPECT_EQ(scene_count, c.scenes);
        EXPECT_EQ(scene_count ? scene_table[0].plane_count : 0, c.planes);
    }
}

TEST_F(Levels, TableTextsAreCutToTheirFields) {
    std::vector<uint8_t> bytes = {0, 2};
    bytes.insert(bytes.end(), 40, 'n');
    bytes.insert(bytes.end(), {0, 9});
    bytes.insert(bytes.end(), 20, 'm');
    bytes.insert(bytes.end(), {0, 0xFF});
    unpack(bytes);
    ASSERT_EQ(scene_count, 1);
    EXPECT_EQ(std::string(scene_table[0].name), std::string(31, 'n'));
    EXPECT_EQ(std::string(scene_table[0].music), std::string(15, 'm'));
    EXPECT_EQ(levels_cut[0], CUT_NAME | CUT_MUSIC);
}

TEST_F(Levels, TableWithTooManyScenesIsNoted) {
    // Each scene with a name and a plane: those of the 65th have no scene to act on, which
    // is the overflow, not a statement out of place.
    std::vector<uint8_t> bytes;
    for (int i = 0; i <= MAX_SCENES; i++)
        bytes.insert(bytes.end(), {0, 2, 'a', 0, 6, 2, 0, 0, 0, 4, 4, 7, 'a', 0, 0, 0, 1});
    bytes.push_back(0xFF);
    unpack(bytes);
    EXPECT_EQ(scene_count, MAX_SCENES);
    EXPECT_EQ(levels_overflow, 1);
    EXPECT_STREQ(levels_error, "");
}

// ---- level script ----

TEST_F(Levels, ScriptSceneLine) {
    EXPECT_EQ(load("scene name Home time 90 charges 3\n"), ST_CHARGES);
    ASSERT_EQ(scene_count, 1);
    EXPECT_STREQ(scene_table[0].name, "Home");
    EXPECT_EQ(scene_table[0].time, 90);
    EXPECT_EQ(scene_table[0].charges, 3);
    EXPECT_EQ(scene_table[0].growth, 1);
}

TEST_F(Levels, ScriptResults) {
    const struct {
        const char* text;
        uint8_t result;
        int scenes;
    } cases[] = {
        {"", 0, 0},
        {"# only a comment\n   # another\n", 0, 0},
        {"scene\n# scene\n", ST_SCENE, 1},
        {"scene time 90 # short scene\n", ST_TIME, 1},
        {"scene growth 2\n", ST_GROWTH, 1},
        {"scene\nvis 10 20\n", ST_VIS, 1},
        {"scene music TQ_THEME\n", ST_MUSIC, 1},
        {"scene\nbogus\nscene\n", ST_END, 1},
        {"scene bogus scene\n", ST_SCENE, 2},  // only the last word of a line counts
        {"Scene\n", ST_END, 0},                // keywords keep their case
        {"name Early\nscene\n", ST_END, 0},    // nothing to name yet
        {"scene\nteleport a 1 1 b 1\n", ST_END, 1},
        {"scene\nstart 0 0 1\n", ST_END, 1},
        {"name Early scene\n", ST_END, 1},  // a refusal is not undone later on its line
    };
    for (const auto& c : cases) {
        scene_table_clear();
        EXPECT_EQ(load(c.text), c.result) << c.text;
        EXPECT_EQ(scene_count, c.scenes) << c.text;
    }
}

TEST_F(Levels, ScriptErrorsNameTheLine) {
    const std::string long_line = "scene time 5" + std::string(200, ' ') + "charges 9\n";
    std::string full = "scene\n";  // and 129 planes
    for (int i = 0; i < 129; i++) full += "plane xz 0 0 0 2 2\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {"name Early\nscene\n", "line 1: name before any scene"},
        {"scene\n\n  # c\nteleport a 0 0 b 1\n", "line 4: teleport before any plane"},
        // A line longer than one read still counts as one line of the file.
        {long_line + "bogus\n", "line 2: unknown word \"bogus\""},
        // An unknown statement is named by its word, not by the last of its arguments.
        {"scene\nbanana 3 4\n", "line 2: unknown word \"banana\""},
        // A UTF-8 script (here with a Cyrillic brief) holds a character that no
        // Windows-1251 byte stands for.
        {"scene\nbrief \"\xD0\x9E\xD0\x9A\"\nbrief \"\xE2\x9C\x93\"\n",
         "line 3: character U+2713 has no Windows-1251 byte"},
        {"scene\nplane xy 0 0 0 3 3\nscene\nstart 0 0 1\n", "line 4: start before any plane"},
        // Numbers that their fields would store wrapped.
        {"scene\nplane xy 0 0 0 1000 1000\n", "line 2: plane width 1000 is more than 255"},
        {"scene\nplane yz 256 0 0 2 2\n", "line 2: plane x 256 is more than 255"},
        {"scene\nplane xz 0 -1 0 2 2\n", "line 2: plane y -1 is below 0"},
        {"scene time -5\n", "line 1: time -5 is below 0"},
        {"scene time 40000\n", "line 1: time 40000 is more than 32767"},
        {"scene charges -1\n", "line 1: charges -1 is below 0"},
        {"scene growth -1\n", "line 1: growth -1 is below 0"},
        {"scene growth 256\n", "line 1: growth 256 is more than 255"},
        {"scene\nplane xy 0 0 0 3 3\nteleport a 1 300 b 1\n",
         "line 3: teleport row 300 is more than 255"},
        {"scene\nplane xy 0 0 0 3 3\nstart -1 0 1\n", "line 3: start column -1 is below 0"},
        {"scene\nplane xy 0 0 0 3 3\nstart 0 0 257\n",
         "line 3: start direction 257 is more than 255"},
        // A start or gate after a plane the full scene had no room for.
        {full + "start 0 0 1\n", "line 131: start on a plane beyond the 128 planes a level holds"},
        {full + "teleport a 0 0 b 1\n",
         "line 131: teleport on a plane beyond the 128 planes a level holds"},
    };
    for (const auto& c : cases) {
        scene_table_clear();
        EXPECT_EQ(load(c.text), ST_END) << c.text;
        EXPECT_EQ(std::string(levels_error), c.error) << c.text;
    }
    const struct {
        std::string path, error;
    } files[] = {
        {(dir / "none.txt").string(), "cannot open " + (dir / "none.txt").string()},
        {dir.string(), "cannot open " + dir.string()},  // a folder opens but cannot be read
        // A file that never ends stops at a size no level script reaches.
        {"/dev/zero", "line 1: more than 4 MiB, far more than any level script"},
    };
    for (const auto& f : files) {
        scene_table_clear();
        EXPECT_EQ(script_load(f.path.c_str()), ST_END) << f.path;
        EXPECT_EQ(std::string(levels_error), f.error);
    }
}

// A script saved as UTF-8 is read as its Windows-1251 twin: the same scenes, the same bytes
// in every text, a line of 127 characters still one line however many bytes it takes; a
// byte-order mark at the start is dropped. One that is not valid UTF-8 is Windows-1251.
TEST_F(Levels, ScriptInUtf8ReadsAsItsWindows1251Twin) {
    const std::string zh8 = "\xD0\x96", zh1251 = "\xC6";  // Zh
    std::string long8, long1251;
    for (int i = 0; i < 110; i++) long8 += zh8, long1251 += zh1251;
    const std::string cp1251 =
        "scene name \"\xA8\xE6 \xB9"
        "1\"\nbrief \"\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\"\n"
        "brief \"" +
        long1251 + "\" time 77\nplane xz 0 0 0 4 4\n";
    const std::string utf8 =
        "scene name \"\xD0\x81\xD0\xB6 \xE2\x84\x96"
        "1\"\n"
        "brief \"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80\"\n"
        "brief \"" +
        long8 + "\" time 77\nplane xz 0 0 0 4 4\n";
    ASSERT_EQ(load(cp1251), ST_PLANE) << levels_error;
    const std::string want = table_text();
    EXPECT_NE(want.find("77"), std::string::npos);
    for (const std::string& text : {utf8, "\xEF\xBB\xBF" + utf8}) {
        scene_table_clear();
        ASSERT_EQ(load(text), ST_PLANE) << levels_error;
        EXPECT_EQ(table_text(), want);
    }
}

TEST_F(Levels, ScriptPlanes) {
    EXPECT_EQ(load("scene\nplane xz 0 0 0 3 3\nplane xzq 1 2 3 4 5\nplane yz 255 0 3 4 5\n"
                   "plane xy 1 2\n"),
              ST_PLANE);
    const scene& s = scene_table[0];
    ASSERT_EQ(s.plane_count, 4);
    EXPECT_EQ(s.planes[0].orient, ORIENT_XZ);
    EXPECT_EQ(s.planes[0].width, 3);
    EXPECT_EQ(s.planes[0].height, 3);
    EXPECT_EQ(s.planes[1].orient, ORIENT_XZ);  // only two letters count
    EXPECT_EQ(s.planes[1].z, 3);
    EXPECT_EQ(s.planes[2].orient, ORIENT_YZ);
    EXPECT_EQ(s.planes[2].x, 255);  // the most a byte holds
    // Missing arguments repeat the last token of the line.
    const plane& p = s.planes[3];
    EXPECT_EQ(p.orient, ORIENT_XY);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 2);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 2);
}

TEST_F(Levels, ScriptUnknownPlaneTypeIsLeftOut) {
    key_count = 0;
    size_t mark = hl_log().size();
    testing::internal::CaptureStdout();
    uint8_t r = load(
        "scene\nplane xy 0 0 0 2 2\nplane zz 0 0 0 3 3\nteleport a 0 0 b 1\n"
        "start 1 1 1\nplane xz 0 0 0 2 2\nteleport c 1 1 d 1\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "unknown plane type\n");
    EXPECT_NE(key_count, 0);
    // Reading goes on: the teleport and the start of the plane left out go with it, and
    // the next plane takes its own teleport again.
    EXPECT_EQ(r, ST_TELEPORT);
    const scene& s = scene_table[0];
    ASSERT_EQ(s.plane_count, 2);
    EXPECT_EQ(s.planes[1].orient, ORIENT_XZ);
    EXPECT_EQ(s.start_plane, nullptr);
    ASSERT_EQ(s.obj_count, 1);
    EXPECT_EQ(s.objs[0].tag, 'c');
    EXPECT_EQ(levels_cut[0], CUT_PLANE);
    std::string f = (dir / "levels.txt").string();
    EXPECT_EQ(log_since(mark), "\n? " + f +
                                   ", line 3: unknown plane type \"zz\": the plane is left out\n" +
                                   "  press any key to continue...\n" + "* " + f +
                                   ", line 4: teleport 'a' is left out with its plane\n" + "* " +
                                   f + ", line 5: the start is left out with its plane\n");
}

TEST_F(Levels, ScriptTeleports) {
    const struct {
        const char* line;
        uint8_t frames;
    } cases[] = {
        {"teleport a 1 1 b 0", 0},
        {"teleport a 1 1 b 256", 0},  // taken modulo 256
        {"teleport a 1 1 b 1", 8},
    };
    for (const auto& c : cases) {
        scene_table_clear();
        EXPECT_EQ(load(std::string("scene\nplane xy 0 0 0 3 3\n") + c.line + "\n"), ST_TELEPORT);
        const scene& s = scene_table[0];
        ASSERT_EQ(s.obj_count, 1) << c.line;
        const obj& o = s.objs[0];
        EXPECT_EQ(o.kind, KIND_TELEPORT);
        EXPECT_EQ(o.plane, &s.planes[0]);
        EXPECT_EQ(o.tag, 'a');
        EXPECT_EQ(o.target, 'b');
        EXPECT_EQ(o.col, 1);
        EXPECT_EQ(o.row, 1);
        EXPECT_EQ(o.period, 16);
        EXPECT_EQ(o.frames, c.frames) << c.line;
    }
}

TEST_F(Levels, ScriptBriefThatSwallowsAWord) {
    EXPECT_EQ(load("scene\nbrief Hello world\nscene\n"), ST_END);
    EXPECT_EQ(scene_count, 1);  // reading stopped after the brief line
    EXPECT_STREQ(scene_table[0].brief, "Hello\n");
}

TEST_F(Levels, ScriptQuotedTexts) {
    EXPECT_EQ(load("scene name \"Deep, dark cave\" brief \"Eat, then run.\"\n"
                   "brief \"left open\n"),
              ST_BRIEF);
    EXPECT_STREQ(scene_table[0].name, "Deep, dark cave");
    EXPECT_STREQ(scene_table[0].brief, "Eat, then run.\nleft open\n");
}

TEST_F(Levels, ScriptStartAndVis) {
    EXPECT_EQ(load("scene\nplane xy 0 0 0 4 4\nplane yz 4 0 0 4 4\nstart 2 3 0\n"
                   "plane xz 0 0 0 4 4\nvis 500 -1\n"),
              ST_VIS);
    const scene& s = scene_table[0];
    EXPECT_EQ(s.start_plane, &s.planes[1]);
    EXPECT_EQ(s.start_col, 2);
    EXPECT_EQ(s.start_row, 3);
    EXPECT_EQ(s.start_dir, 0);
    ASSERT_EQ(s.obj_count, 1);
    EXPECT_EQ(s.objs[0].kind, KIND_VIS);
    EXPECT_EQ(s.objs[0].aux_x, 500u);
    EXPECT_EQ(s.objs[0].aux_y, 0xFFFFFFFFu);
}

TEST_F(Levels, ScriptTextsAreCutToTheirFields) {
    std::string name(40, 'n'), music(20, 'm');
    EXPECT_EQ(load("scene name " + name + " music " + music + "\n"), ST_MUSIC);
    EXPECT_EQ(std::string(scene_table[0].name), std::string(31, 'n'));
    EXPECT_EQ(std::string(scene_table[0].music), std::string(15, 'm'));
    EXPECT_EQ(levels_cut[0], CUT_NAME | CUT_MUSIC);
}

TEST_F(Levels, ScriptLongLineIsReadInPieces) {
    // 127 characters fill one read; the rest of the line is read as the next line.
    std::string line = "scene time 5" + std::string(115, ' ') + "charges 9\n";
    EXPECT_EQ(load(line), ST_CHARGES);
    EXPECT_EQ(scene_table[0].charges, 9);
    scene_table_clear();
    std::string split = "scene time 5" + std::string(113, ' ') + "charges 9\n";
    EXPECT_EQ(load(split), ST_END);  // "ch" ends the first read, "arges" starts the next
}

// ---- both ways ----

TEST_F(Levels, PackedTableBuildsTheSameScenes) {
    const char* script =
        "scene name \"First, easy\" time 60 growth 2 charges 4 music TQ_THEME\n"
        "brief \"Line one\" brief \"\" brief three\n"
        "plane xy 0 0 0 5 5 plane yz 5 0 0 5 5\n"
        "teleport a 1 1 b 1 vis 10 20 teleport b 3 3 a 0\n"
        "start 2 2 1\n"
        "plane xz 0 0 0 5 5\n"
        "vis 30 40\n"
        "scene\n"
        "plane xz 10 10 10 2 2 teleport z 0 0 0 1 plane xy 0 0 0 1 1\n";
    ASSERT_NE(load(script), ST_END);
    std::string from_script = table_text();
    std::vector<uint8_t> stream(levels_pack(0, scene_count, nullptr, 0));
    ASSERT_EQ(levels_pack(0, scene_count, stream.data(), uint32_t(stream.size())), stream.size());
    scene_table_clear();
    unpack(stream);
    EXPECT_EQ(table_text(), from_script);
}

}  // namespace
