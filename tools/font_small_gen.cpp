// tqtool font-small: converts a PSF console font with a Unicode table into the
// built-in 8 x 16 font of the program (src/shell/font_small.cpp): Windows-1251 codes,
// a few shapes drawn here, and the layout the console and the small-text routine read.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/plat_cp1251.h"
#include "tool.h"

namespace {

const char default_source[] = "/usr/share/consolefonts/Uni2-TerminusBold16.psf.gz";

// Unicode of the bytes 0x80..0xFF in code page 866.
const uint16_t cp866_high[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The small symbols of the control codes, as the classic PC character set has them;
// 0 where the shape is drawn here instead (the source font lacks it or substitutes one).
const uint16_t control_symbol[32] = {
    0, 0x263A, 0x263B, 0,      0x2666, 0,      0,      0x2022, 0,      0,      0,
    0, 0,      0,      0,      0x263C, 0,      0,      0x2195, 0x203C, 0x00B6, 0x00A7,
    0, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0,      0,
};

struct drawn_glyph {
    uint8_t code;
    uint8_t rows[16];
};

// Shapes drawn for this font, in the weight of the converted glyphs.
const drawn_glyph drawn[] = {
    {0x03, {0, 0, 0, 0, 0x6C, 0xFE, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0, 0, 0, 0}},     // heart
    {0x05, {0, 0, 0, 0x38, 0x7C, 0x38, 0xD6, 0xFE, 0xD6, 0x10, 0x10, 0x38, 0, 0, 0, 0}},  // club
    {0x06, {0, 0, 0, 0x10, 0x38, 0x7C, 0xFE, 0xFE, 0x7C, 0x10, 0x10, 0x38, 0, 0, 0, 0}},  // spade
    {0x08,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF}},                                                                    // inverse bullet
    {0x09, {0, 0, 0, 0, 0, 0x3C, 0x66, 0x42, 0x42, 0x66, 0x3C, 0, 0, 0, 0, 0}},  // circle
    {0x0A,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC3, 0x99, 0xBD, 0xBD, 0x99, 0xC3, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF}},  // inverse circle
    {0x0B, {0, 0, 0x1E, 0x0E, 0x1A, 0x32, 0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0x78, 0, 0, 0, 0}},  // male
    {0x0C,
     {0, 0, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x18, 0x7E, 0x18, 0x18, 0, 0, 0, 0}},  // female
    {0x0D, {0, 0, 0x3E, 0x36, 0x3E, 0x30, 0x30, 0x30, 0x30, 0x70, 0xF0, 0xE0, 0, 0, 0, 0}},  // note
    {0x0E,
     {0, 0, 0x7E, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x66, 0x66, 0xEE, 0xEE, 0xCC, 0, 0, 0}},  // notes
    {0x10,
     {0, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0, 0, 0, 0}},  // right
    {0x11,
     {0, 0x02, 0x06, 0x0E, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x0E, 0x06, 0x02, 0, 0, 0, 0}},  // left
    {0x16, {0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE, 0xFE, 0xFE, 0, 0, 0, 0}},                 // bar
    {0x1E, {0, 0, 0, 0, 0x10, 0x38, 0x38, 0x7C, 0x7C, 0xFE, 0xFE, 0, 0, 0, 0, 0}},        // up
    {0x1F, {0, 0, 0, 0, 0xFE, 0xFE, 0x7C, 0x7C, 0x38, 0x38, 0x10, 0, 0, 0, 0, 0}},        // down
    // 0x98 has no character in Windows-1251: an empty box marks it.
    {0x98, {0, 0, 0, 0xFE, 0x82, 0x82, 0x82, 0x82, 0x82, 0x82, 0x82, 0xFE, 0, 0, 0, 0}},
    // The capital A has the program's own shape; the Cyrillic capital matches it.
    {0x41, {0, 0, 0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
    {0xC0, {0, 0, 0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
    // Blank in the program's font.
    {0x20, {0}},
    {0xBF, {0}},
};

// Seven-column shapes for the glyphs the source font draws across all eight columns: a
// letter, digit or symbol keeps the eighth column blank, as in every 8 x 16 font of this
// kind, so right-aligned text ends a pixel short of its cell and neighbours never touch.
// Rows start at `top`; each is seven columns, '#' ink.
struct narrow_glyph {
    uint8_t code;
    uint8_t top;
    const char* rows;  // rows of seven (six) characters, separated by spaces
};

const narrow_glyph narrowed[] = {
    {0x04, 4, "...#... ..###.. .#####. ####### .#####. ..###.. ...#..."},  // diamond
    {0x0F, 3, "...#... #..#..# .#####. .##.##. ###.### .##.##. .#####. #..#..# ...#..."},  // sun
    {0x1D, 5, "..#.#.. .##.##. ####### ####### .##.##. ..#.#.."},  // left-right arrow
    {0x25, 2,
     "###..## #.#.##. ###.##. ...##.. ...##.. ..##... ..##... .##.### .##.#.# "
     "##..###"},  // percent
    {0x54, 2,
     "####### ...##.. ...##.. ...##.. ...##.. ...##.. ...##.. ...##.. ...##.. "
     "...##.."},  // T
    {0x59, 2,
     "##...## ##...## ##...## .##.##. .##.##. ..###.. ..###.. ..###.. ..###.. "
     "..###.."},                           // Y
    {0x7E, 6, ".###.## ##.#### ##..##."},  // tilde
    {0x85, 10, "#..#..# #..#..#"},         // ellipsis
    {0x88, 3, "..####. .##..## ##..... #####.. ##..... #####.. ##..... .##..## ..####."},
    {0x89, 2,
     "###..## #.#.##. ###.##. ...##.. ..##... .##.... ##..... ###.### #.#.#.# "
     "###.###"},                                                                   // per mille
    {0x99, 2, "###.#.# .#..### .#..#.# .#..#.#"},                                  // trade mark
    {0xA9, 3, ".#####. #.....# #.###.# #.#...# #.#...# #.###.# #.....# .#####."},  // copyright
    {0xAB, 6, "..##.## .##.##. ##.##.. .##.##. ..##.##"},                          // left guillemet
    {0xAE, 3, ".#####. #.....# #.##..# #.#.#.# #.##..# #.#.#.# #.....# .#####."},  // registered
    {0xBB, 6, "##.##.. .##.##. ..##.## .##.##. ##.##.."},  // right guillemet
    {0xC4, 2,
     "..##### .##..## .##..## .##..## .##..## .##..## .##..## .##..## .##..## ####### "
     "##...##"},  // De
    {0xD2, 2,
     "####### ...##.. ...##.. ...##.. ...##.. ...##.. ...##.. ...##.. ...##.. "
     "...##.."},  // Te
    {0xD6, 2,
     "##...## ##...## ##...## ##...## ##...## ##...## ##...## ##...## ##...## .###### "
     ".....## .....##"},  // Tse
    {0xD9, 2,
     "##.#.## ##.#.## ##.#.## ##.#.## ##.#.## ##.#.## ##.#.## ##.#.## ##.#.## .###### "
     ".....## .....##"},                                                                   // Shcha
    {0xE4, 5, "..##### .##..## .##..## .##..## .##..## .##..## ####### ##...##"},          // de
    {0xF2, 5, "####### ...##.. ...##.. ...##.. ...##.. ...##.. ...##.."},                  // te
    {0xF6, 5, "##...## ##...## ##...## ##...## ##...## ##...## .###### .....## .....##"},  // tse
    {0xF9, 5, "##.#.## ##.#.## ##.#.## ##.#.## ##.#.## ##.#.## .###### .....## .....##"},
};

// Six-column digits and colon. The small-text routine draws a glyph's first column one
// pixel right of the cursor, so a right-aligned value (the status panel's, at 640 - 8n)
// puts a seventh-column pixel on the screen's last column; these keep two columns blank
// and end a pixel short of the edge. Rows start at `top`; each is six columns, '#' ink.
const narrow_glyph six_column[] = {
    {'0', 2, ".####. ##..## ##..## ##..## ##.### ###.## ##..## ##..## ##..## .####."},
    {'1', 2, "..##.. .###.. ####.. ..##.. ..##.. ..##.. ..##.. ..##.. ..##.. ######"},
    {'2', 2, ".####. ##..## ##..## ....## ...##. ..##.. .##... ##.... ##.... ######"},
    {'3', 2, ".####. ##..## ##..## ....## ..###. ....## ....## ##..## ##..## .####."},
    {'4', 2, "....## ...### ..#### .##.## ##..## ##..## ###### ....## ....## ....##"},
    {'5', 2, "###### ##.... ##.... ##.... #####. ....## ....## ....## ##..## .####."},
    {'6', 2, "..###. .##... ##.... ##.... #####. ##..## ##..## ##..## ##..## .####."},
    {'7', 2, "###### ....## ....## ...##. ...##. ..##.. ..##.. .##... .##... .##..."},
    {'8', 2, ".####. ##..## ##..## ##..## .####. ##..## ##..## ##..## ##..## .####."},
    {'9', 2, ".####. ##..## ##..## ##..## ##..## .##### ....## ....## ...##. .###.."},
    {':', 5, "..##.. ..##.. ...... ...... ...... ..##.. ..##.."},
};

// The characters of the panel's values, which must stay within six columns.
bool six_columns_wide(int code) {
    return (code >= '0' && code <= '9') || code == ':';
}

// The block shapes, which fill the whole cell so that rows of them join.
bool full_cell(int code) {
    return code == 0x08 || code == 0x0A;
}

bool read_gzip(const char* path, std::vector<uint8_t>& out) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    uint8_t buf[4096];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

// A PSF font of 8 x 16 glyphs: bitmaps and the first glyph for each code point.
struct psf_font {
    std::vector<uint8_t> bitmaps;  // 16 bytes a glyph
    std::map<uint32_t, uint32_t> glyph_of;
};

bool parse_psf(const std::vector<uint8_t>& d, psf_font& font, std::string& err) {
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(d[at] | d[at + 1] << 8); };
    auto u32 = [&](size_t at) {
        return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
    };
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        uint32_t count = (d[2] & 1) ? 512 : 256;
        uint32_t height = d[3];
        if (height != 16 || !(d[2] & 2)) {
            err = "not an 8 x 16 font with a Unicode table";
            return false;
        }
        size_t table = 4 + size_t{count} * 16;
        if (d.size() < table) {
            err = "glyphs cut short";
            return false;
        }
        font.bitmaps.assign(d.begin() + 4, d.begin() + table);
        size_t at = table;
        bool in_sequence = false;
        for (uint32_t g = 0; g < count && at + 2 <= d.size(); at += 2) {
            uint32_t v = u16(at);
            if (v == 0xFFFF) {
                ++g;
                in_sequence = false;
            } else if (v == 0xFFFE) {
                in_sequence = true;
            } else if (!in_sequence) {
                font.glyph_of.emplace(v, g);
            }
        }
        return true;
    }
    if (d.size() >= 32 && u32(0) == 0x864AB572u) {
        uint32_t header = u32(8), flags = u32(12), count = u32(16), bytes = u32(20);
        uint32_t height = u32(24), width = u32(28);
        if (width != 8 || height != 16 || bytes != 16 || !(flags & 1)) {
            err = "not an 8 x 16 font with a Unicode table";
            return false;
        }
        size_t table = header + size_t{count} * 16;
        if (d.size() < table) {
            err = "glyphs cut short";
            return false;
        }
        font.bitmaps.assign(d.begin() + header, d.begin() + table);
        size_t at = table;
        bool in_sequence = false;
        for (uint32_t g = 0; g < count && at < d.size();) {
            uint8_t b = d[at];
            if (b == 0xFF) {
                ++g;
                ++at;
                in_sequence = false;
                continue;
            }
            if (b == 0xFE) {
                in_sequence = true;
                ++at;
                continue;
            }
            // One UTF-8 sequence.
            int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (at + len > d.size()) break;
            uint32_t cp = len == 1 ? b : b & (0x7F >> len);
            for (int i = 1; i < len; ++i) cp = cp << 6 | (d[at + i] & 0x3F);
            if (!in_sequence) font.glyph_of.emplace(cp, g);
            at += len;
        }
        return true;
    }
    err = "not a PSF font";
    return false;
}

uint32_t unicode_of(int code) {
    if (code < 0x20) return control_symbol[code];
    if (code == 0x7F) return 0x2302;
    if (code < 0x80) return static_cast<uint32_t>(code);
    return plat_cp1251_unicode(uint8_t(code));
}

// The same character's byte in code page 866, 0 where it has none.
uint8_t cp866_of(int code) {
    if (code < 0x80) return static_cast<uint8_t>(code);
    uint32_t u = plat_cp1251_unicode(uint8_t(code));
    for (int i = 0; u && i < 128; ++i)
        if (cp866_high[i] == u) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

// Replaces a glyph's rows with its art, `width` columns to a row.
bool narrow_rows(const narrow_glyph& g, size_t width, uint8_t shape[16], std::string& err) {
    std::memset(shape, 0, 16);
    int row = g.top;
    for (const char* p = g.rows; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (row >= 16 || std::strspn(p, "#.") != width) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "bad %zu-column art for code 0x%02X", width, g.code);
            err = msg;
            return false;
        }
        for (size_t i = 0; i < width; ++i)
            if (p[i] == '#') shape[row] |= static_cast<uint8_t>(0x80 >> i);
        p += width;
        ++row;
    }
    return true;
}

// A glyph other than the blocks leaves the eighth column (bit 0) blank: one that does not
// use the first column moves left by one, any other needs seven-column art above. The
// digits and the colon also leave the seventh (bit 1) blank.
bool keep_eighth_column_blank(int c, uint8_t shape[16], std::string& err) {
    uint8_t used = 0;
    for (int r = 0; r < 16; ++r) used |= shape[r];
    if (six_columns_wide(c) && (used & 3)) {
        char msg[80];
        std::snprintf(msg, sizeof msg,
                      "code 0x%02X reaches the seventh column: give it six-column art", c);
        err = msg;
        return false;
    }
    if (full_cell(c) || !(used & 1)) return true;
    if (!(used & 0x80)) {
        for (int r = 0; r < 16; ++r) shape[r] = static_cast<uint8_t>(shape[r] << 1);
        return true;
    }
    char msg[80];
    std::snprintf(msg, sizeof msg, "code 0x%02X fills all eight columns: give it seven-column art",
                  c);
    err = msg;
    return false;
}

bool build_font(const psf_font& psf, std::vector<uint8_t>& out, std::string& err) {
    out.assign(1028 + 255 * 18, 0);
    out[0] = 1;
    out[1] = 16;
    for (int c = 1; c < 256; ++c) {
        uint32_t record = 1028 + 18 * static_cast<uint32_t>(c - 1);
        uint32_t advance_at = record + 1;
        for (int i = 0; i < 4; ++i)
            out[4 + 4 * c + i] = static_cast<uint8_t>(advance_at >> (8 * i));
        out[record] = cp866_of(c);
        out[record + 1] = 8;
        const uint8_t* rows = nullptr;
        for (const drawn_glyph& g : drawn)
            if (g.code == c) rows = g.rows;
        if (!rows) {
            auto it = psf.glyph_of.find(unicode_of(c));
            if (it == psf.glyph_of.end() || unicode_of(c) == 0) {
                char msg[64];
                std::snprintf(msg, sizeof msg, "no glyph for code 0x%02X", c);
                err = msg;
                return false;
            }
            rows = psf.bitmaps.data() + size_t{it->second} * 16;
        }
        uint8_t shape[16];
        std::memcpy(shape, rows, 16);
        for (const narrow_glyph& g : narrowed)
            if (g.code == c && !narrow_rows(g, 7, shape, err)) return false;
        for (const narrow_glyph& g : six_column)
            if (g.code == c && !narrow_rows(g, 6, shape, err)) return false;
        if (!keep_eighth_column_blank(c, shape, err)) return false;
        std::memcpy(&out[record + 2], shape, 16);
    }
    return true;
}

std::string font_source(const std::vector<uint8_t>& font) {
    std::string s;
    s += "// GENERATED by \"tqtool font-small\" (tools/font_small_gen.cpp): do not edit.\n"
         "// \"TQ Small\", the built-in 8 x 16 font in Windows-1251 order, converted from a\n"
         "// console font licensed under the SIL Open Font License 1.1, with shapes of our\n"
         "// own for the control codes; it is a Modified Version under that licence, which\n"
         "// is in content/fonts/OFL-small.txt with the original's copyright notice.\n"
         "#include \"shell/console.h\"\n\n"
         "const uint8_t font_small[FONT_SMALL_SIZE] = {\n";
    char line[160];
    // Header and offset table, 16 bytes a line.
    for (size_t i = 0; i < 1028; i += 16) {
        size_t end = i + 16 < 1028 ? i + 16 : 1028;
        std::string l = "   ";
        for (size_t j = i; j < end; ++j) {
            std::snprintf(line, sizeof line, " 0x%02X,", font[j]);
            l += line;
        }
        s += l + "\n";
    }
    // Each glyph record on two lines: its code byte and advance, then its 16 rows.
    for (int c = 1; c < 256; ++c) {
        size_t r = 1028 + 18 * static_cast<size_t>(c - 1);
        if (c > 0x20 && c < 0x7F)
            std::snprintf(line, sizeof line, "    0x%02X, 0x%02X,  // 0x%02X '%c'\n", font[r],
                          font[r + 1], c, c);
        else
            std::snprintf(line, sizeof line, "    0x%02X, 0x%02X,  // 0x%02X\n", font[r],
                          font[r + 1], c);
        s += line;
        std::string l = "   ";
        for (size_t j = r + 2; j < r + 18; ++j) {
            std::snprintf(line, sizeof line, " 0x%02X,", font[j]);
            l += line;
        }
        s += l + "\n";
    }
    s += "};\n";
    return s;
}

int run_font_small(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tqtool font-small [FONT.psf.gz] OUT.cpp\n");
        return 2;
    }
    const char* source = argc == 3 ? argv[1] : default_source;
    const char* out_path = argv[argc - 1];
    std::vector<uint8_t> data;
    if (!read_gzip(source, data)) {
        std::fprintf(stderr, "tqtool font-small: cannot read %s\n", source);
        return 1;
    }
    psf_font psf;
    std::string err;
    std::vector<uint8_t> font;
    if (!parse_psf(data, psf, err) || !build_font(psf, font, err)) {
        std::fprintf(stderr, "tqtool font-small: %s: %s\n", source, err.c_str());
        return 1;
    }
    std::string text = font_source(font);
    std::FILE* f = std::fopen(out_path, "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "tqtool font-small: cannot write %s\n", out_path);
        return 1;
    }
    return 0;
}

}  // namespace

TQ_TOOL_COMMAND("font-small", "font-small [FONT.psf.gz] OUT.cpp", run_font_small);
