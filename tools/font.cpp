// The big font: "tqtool font-raster" turns a TrueType font into glyph art once (the art is
// the committed source, touched up by hand); the generator colours that art into
// "TQ_FONT.DAT" with a row gradient and a one-pixel shadow.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "content.h"

namespace {

constexpr int FIRST_CODE = 32;  // codes below have no glyph
constexpr int LAST_CODE = 126;  // 127 has none either

}  // namespace

std::string font_path(const std::string& content_dir) {
    return content_dir + "/fonts/bigfont.txt";
}

// Reads the glyph art: "glyph CODE" lines, each followed by FONT_ROWS rows of equal width.
bool art_load(const std::string& path, std::vector<glyph_art>& out, std::string& err) {
    std::string text;
    if (!file_read_text(path, text)) {
        err = path + ": cannot read the big font's glyph art";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    int line_no = 0;
    auto fail = [&](const std::string& why) {
        err = path + ":" + std::to_string(line_no) + ": " + why;
        return false;
    };
    std::vector<bool> seen(128);
    while (std::getline(lines, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        glyph_art g;
        if (std::sscanf(line.c_str(), "glyph %d", &g.code) != 1)
            return fail("expected 'glyph CODE'");
        if (g.code < FIRST_CODE || g.code > LAST_CODE)
            return fail("glyph code outside " + std::to_string(FIRST_CODE) + ".." +
                        std::to_string(LAST_CODE));
        if (seen[g.code]) return fail("glyph " + std::to_string(g.code) + " given twice");
        seen[g.code] = true;
        for (int r = 0; r < FONT_ROWS; ++r) {
            if (!std::getline(lines, line)) return fail("glyph art ends early");
            ++line_no;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line.find_first_not_of("#.") != std::string::npos)
                return fail("a glyph row is made of '#' and '.' only");
            if (!g.rows.empty() && line.size() != g.rows[0].size())
                return fail("the rows of a glyph differ in width");
            if (line.size() > 60) return fail("glyph wider than 60 pixels");
            g.rows.push_back(line);
        }
        out.push_back(std::move(g));
    }
    return true;
}

namespace {

// One glyph coloured: letter pixels by row band, the shadow one pixel down and right, but
// only to the right of the baseline row, so that nothing but descenders reaches below it
// (small text drawn close under big text stays clear).
image8 glyph_image(const glyph_art& g) {
    const int w = int(g.rows[0].size());
    int last = -1;
    for (int y = 0; y < FONT_ROWS; ++y)
        if (g.rows[y].find('#') != std::string::npos) last = y;
    image8 im(w + 1, last < 0 ? 1 : last + 2);
    for (int y = 0; y <= last; ++y)
        for (int x = 0; x < w; ++x)
            if (g.rows[y][x] == '#') {
                im.at(x, y) = font_band(y);  // over any shadow already there
                const int sy = y == FONT_BASELINE ? y : y + 1;
                if (im.at(x + 1, sy) < 0) im.at(x + 1, sy) = FONT_SHADOW;
            }
    return im;
}

bool gen_font(const std::string& content_dir, entry_map& out, std::string& err) {
    std::vector<glyph_art> art;
    const std::string path = font_path(content_dir);
    if (!art_load(path, art, err)) return false;
    std::vector<uint8_t> f(128 * 4, 0);
    uint32_t offset_of[128] = {};
    for (const glyph_art& g : art) {
        offset_of[g.code] = uint32_t(f.size());
        std::vector<uint8_t> img = hpx_encode(glyph_image(g));
        f.insert(f.end(), img.begin(), img.end());
    }
    // Lower case shares the capitals' images.
    for (int c = 'a'; c <= 'z'; ++c)
        if (!offset_of[c]) offset_of[c] = offset_of[c - 'a' + 'A'];
    for (int c = 0; c < 128; ++c)
        for (int i = 0; i < 4; ++i) f[c * 4 + i] = uint8_t(offset_of[c] >> (8 * i));
    if (!offset_of[int(' ')] || !offset_of[int('A')]) {
        err = path + ": the font needs at least the space and the capitals";
        return false;
    }
    out["TQ_FONT.DAT"] = std::move(f);
    return true;
}
TQ_CONTENT_GEN("big font", 20, gen_font);

// tqtool font-raster FONT.ttf OUT.txt [WIDTH_PX HEIGHT_PX]: mono, autohinted, capitals'
// top on row 3 (the rows above keep big text clear of small text ending 26 rows below the
// line before).
// Lower case is left out (it shares the capitals).
int run_font_raster(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: tqtool font-raster FONT.ttf OUT.txt [WIDTH_PX HEIGHT_PX]\n");
        return 2;
    }
    const int px_w = argc == 5 ? std::atoi(argv[3]) : 10;
    const int px_h = argc == 5 ? std::atoi(argv[4]) : 14;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
        std::fprintf(stderr, "tqtool: %s: cannot open the font\n", argv[1]);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, FT_UInt(px_w), FT_UInt(px_h));
    const FT_Int32 load = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT;
    // The baseline row puts the top of 'H' on row 3.
    const int top_row = 3;
    if (FT_Load_Char(face, 'H', load)) {
        std::fprintf(stderr, "tqtool: %s: no glyph H\n", argv[1]);
        return 1;
    }
    const int baseline = top_row + face->glyph->bitmap_top;
    std::string s;
    s +=
        "# Big font glyph art, rasterised once by \"tqtool font-raster\" and touched up by hand.\n";
    s += "# '#' is ink; rows count from the top of the text line (16 rows each). pack adds the\n";
    s += "# colour gradient by row and the one-pixel shadow. Lower case uses the capitals.\n";
    for (int c = FIRST_CODE; c <= LAST_CODE; ++c) {
        if (c >= 'a' && c <= 'z') continue;
        if (FT_Load_Char(face, FT_ULong(c), load)) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int top = baseline - face->glyph->bitmap_top;
        int w = int(bm.width);
        if (c == ' ') w = std::max(3, int(face->glyph->advance.x >> 6) - 2);
        if (w == 0) continue;
        s += "glyph " + std::to_string(c) + "\n";
        for (int y = 0; y < FONT_ROWS; ++y) {
            std::string row(size_t(w), '.');
            const int by = y - top;
            if (c != ' ' && by >= 0 && by < int(bm.rows))
                for (int x = 0; x < w; ++x)
                    if (bm.buffer[by * bm.pitch + (x >> 3)] & (0x80 >> (x & 7))) row[x] = '#';
            s += row + "\n";
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!file_write(argv[2], std::vector<uint8_t>(s.begin(), s.end()))) {
        std::fprintf(stderr, "tqtool: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
TQ_TOOL_COMMAND("font-raster", "font-raster FONT.ttf OUT.txt [WIDTH_PX HEIGHT_PX]",
                run_font_raster);

}  // namespace

// Light top edge (the capitals' top is row 3), then darker toward the baseline and below.
uint8_t font_band(int y) {
    static constexpr uint8_t bands[FONT_ROWS] = {207, 207, 207, 207, 205, 204, 202, 201,
                                                 200, 198, 197, 196, 195, 194, 193, 193};
    return bands[y < 0 ? 0 : y >= FONT_ROWS ? FONT_ROWS - 1 : y];
}
