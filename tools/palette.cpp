// The palette: read from its ramp description, linted, packed as "TQ_PAL.COL" and written
// as a GIMP palette for artists ("tqtool palette-gpl").
#include <cstdio>
#include <sstream>

#include "content.h"

// Turns the text description of the palette into 256 colours of three 6-bit levels, each with a
// role text, and hands them to two users: the generator that packs the raw levels for the game,
// and the command that scales them to 8 bits for GIMP. pal_load does the parsing and checking for
// both, and pack.cpp calls it again to compare artists' PNGs with the same colours. It accepts a
// source only if each of the 256 entries is defined exactly once; on failure the output may be
// partly filled and must not be used.
std::string pal_path(const std::string& content_dir) {
    return content_dir + "/palette/palette.txt";
}

namespace {

// The weights add up to 1000, so the result is the usual luma times 1000 and stays an exact
// integer: grey 10,10,10 gives 10000.
int luma(const uint8_t* c) {
    return 299 * c[0] + 587 * c[1] + 114 * c[2];
}

// The extra %c catches trailing text: "1,2,3" converts three items and passes, "1,2,3x" converts
// four and fails. The range is not checked here but where an entry is stored.
bool parse_rgb(const std::string& s, int rgb[3]) {
    char tail = 0;
    return std::sscanf(s.c_str(), "%d,%d,%d%c", &rgb[0], &rgb[1], &rgb[2], &tail) == 3;
}

// Takes what is left of the line without its leading blanks; the result is empty when nothing is
// left.
std::string rest_of(std::istringstream& in) {
    std::string r;
    std::getline(in, r);
    size_t a = r.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : r.substr(a);
}

}  // namespace

// Lines: "color IDX R,G,B ROLE" or "ramp FIRST LAST IDX:R,G,B ... ROLE", where the keys of
// a ramp start at FIRST, end at LAST and are interpolated linearly between.
bool pal_load(const std::string& path, palette_src& out, std::string& err) {
    std::string text;
    if (!file_read_text(path, text)) {
        err = path + ": cannot read the palette source";
        return false;
    }
    std::array<bool, 256> done{};
    std::istringstream lines(text);
    std::string line;
    int line_no = 0;
    // Returns false so that callers can report and leave in one statement; line_no is captured by
    // reference and names the line being read.
    auto fail = [&](const std::string& why) {
        err = path + ":" + std::to_string(line_no) + ": " + why;
        return false;
    };
    // Both kinds of line store their entries through here, which is how overlaps between them are
    // found. The index is tested first because it is then used to subscript the arrays.
    auto set = [&](int i, const int rgb[3], const std::string& role) {
        if (i < 0 || i > 255) return fail("index " + std::to_string(i) + " outside 0..255");
        if (done[i]) return fail("entry " + std::to_string(i) + " defined twice");
        for (int k = 0; k < 3; ++k)
            if (rgb[k] < 0 || rgb[k] > 63)
                return fail("entry " + std::to_string(i) + ": level outside the 6-bit range 0..63");
        for (int k = 0; k < 3; ++k) out.rgb[i * 3 + k] = uint8_t(rgb[k]);
        out.role[i] = role;
        done[i] = true;
        return true;
    };
    while (std::getline(lines, line)) {
        ++line_no;
        size_t hash = line.find('#');
        // Cut before parsing, so a role cannot contain '#', and a line holding only a comment is
        // skipped as blank.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string kind;
        if (!(in >> kind)) continue;
        if (kind == "color") {
            int i = -1, rgb[3];
            std::string c;
            if (!(in >> i >> c) || !parse_rgb(c, rgb))
                return fail("expected: color IDX R,G,B ROLE");
            if (!set(i, rgb, rest_of(in))) return false;
        } else if (kind == "ramp") {
            int first = -1, last = -1;
            if (!(in >> first >> last) || first < 0 || last > 255 || last <= first)
                return fail("expected: ramp FIRST LAST IDX:R,G,B ... ROLE");
            std::vector<std::pair<int, std::array<int, 3>>> keys;
            std::string word;
            std::streampos role_at = in.tellg();
            while (in >> word) {
                int idx, rgb[3];
                size_t colon = word.find(':');
                // The first word that is not a complete IDX:R,G,B ends the keys and starts the
                // role. A mistyped key in the middle also ends them, and the test on the last key
                // below then rejects the ramp.
                if (colon == std::string::npos || std::sscanf(word.c_str(), "%d:", &idx) != 1 ||
                    !parse_rgb(word.substr(colon + 1), rgb))
                    break;
                keys.push_back({idx, {rgb[0], rgb[1], rgb[2]}});
                role_at = in.tellg();
            }
            if (keys.size() < 2 || keys.front().first != first || keys.back().first != last)
                return fail("a ramp's keys must start at its first and end at its last entry");
            // Strictly rising keys keep b - a above zero in the division below.
            for (size_t k = 1; k < keys.size(); ++k)
                if (keys[k].first <= keys[k - 1].first) return fail("ramp keys out of order");
            in.clear();
            // The word that ended the loop belongs to the role, so reading resumes just after the
            // last key.
            in.seekg(role_at);
            std::string role = rest_of(in);
            for (size_t k = 0; k + 1 < keys.size(); ++k) {
                int a = keys[k].first, b = keys[k + 1].first;
                // A segment leaves out its end key, which the next segment writes as its start;
                // only the last one includes it. Otherwise set would refuse the shared key as
                // defined twice.
                for (int i = a; i < b || (i == b && k + 2 == keys.size()); ++i) {
                    int rgb[3];
                    for (int c = 0; c < 3; ++c) {
                        int va = keys[k].second[c], vb = keys[k + 1].second[c];
                        // Adding half the divisor rounds to the nearest level. Between key 16 at
                        // level 10 and key 20 at level 20, entry 17 gets (10 * 3 + 20 * 1 + 2) / 4
                        // = 13.
                        rgb[c] = (va * (b - i) + vb * (i - a) + (b - a) / 2) / (b - a);
                    }
                    // The role gains the entry's place in the ramp: in ramp 16 31, entry 18 ends
                    // in "3/16".
                    if (!set(i, rgb,
                             role + " " + std::to_string(i - first + 1) + "/" +
                                 std::to_string(last - first + 1)))
                        return false;
                }
            }
            // Tested on the rounded levels, so a ramp with too many entries for its range fails as
            // well: 16 greys from 0 to 5 must repeat some, and equal lightness is refused.
            for (int i = first + 1; i <= last; ++i)
                if (luma(&out.rgb[i * 3]) <= luma(&out.rgb[(i - 1) * 3]))
                    return fail("ramp " + std::to_string(first) + ".." + std::to_string(last) +
                                ": lightness does not rise at entry " + std::to_string(i));
        } else {
            return fail("unknown line '" + kind + "'");
        }
    }
    for (int i = 0; i < 256; ++i)
        if (!done[i]) {
            line_no = 0;
            err = path + ": entry " + std::to_string(i) + " is not defined";
            return false;
        }
    return true;
}

namespace {

// The levels are packed as they are, in 6 bits and without roles; check_entries later insists on
// 768 bytes.
bool gen_palette(const std::string& content_dir, entry_map& out, std::string& err) {
    palette_src pal;
    if (!pal_load(pal_path(content_dir), pal, err)) return false;
    out["TQ_PAL.COL"] = std::vector<uint8_t>(pal.rgb.begin(), pal.rgb.end());
    return true;
}
TQ_CONTENT_GEN("palette", 10, gen_palette);

// Takes the palette file itself, not the content directory. Returns 2 for wrong usage and 1 when
// reading or writing fails.
int run_palette_gpl(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqtool palette-gpl PALETTE.txt OUT.gpl\n");
        return 2;
    }
    palette_src pal;
    std::string err;
    if (!pal_load(argv[1], pal, err)) {
        std::fprintf(stderr, "tqtool: %s\n", err.c_str());
        return 1;
    }
    std::string s = "GIMP Palette\nName: tqworm\nColumns: 16\n";
    s += "# Generated by \"tqtool palette-gpl\" from palette.txt; edit that file, not this one.\n";
    for (int i = 0; i < 256; ++i) {
        char row[160];
        const uint8_t* c = &pal.rgb[i * 3];
        // Scales 0..63 to 0..255 with rounding: 32 becomes (32 * 255 + 31) / 63 = 130. Dropping
        // the low two bits, as the override check does, gives 32 again, so PNGs drawn with this
        // palette match.
        std::snprintf(row, sizeof row, "%3d %3d %3d\t%d %s\n", (c[0] * 255 + 31) / 63,
                      (c[1] * 255 + 31) / 63, (c[2] * 255 + 31) / 63, i, pal.role[i].c_str());
        s += row;
    }
    if (!file_write(argv[2], std::vector<uint8_t>(s.begin(), s.end()))) {
        std::fprintf(stderr, "tqtool: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
TQ_TOOL_COMMAND("palette-gpl", "palette-gpl PALETTE.txt OUT.gpl", run_palette_gpl);

}  // namespace
