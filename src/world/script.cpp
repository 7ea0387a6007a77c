// The level-script reader: a text file of statements split into words by the shared
// tokenizer, building the same scenes as the level table.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/plat_cp1251.h"
#include "shell/console.h"
#include "shell/settings.h"
#include "shell/tokenizer.h"
#include "world/levels.h"
#include "world/statements.h"
#include "world/world.h"

uint8_t script_echo = 0;
char script_warnings[SCRIPT_WARNINGS][112];
uint16_t script_warning_count = 0;
char script_both_word[32] = "";

namespace {

// Set when a statement had no scene or plane to act on; it fails the line whatever follows.
uint8_t script_refused = 0;
// Set by a plane of unknown type until the next plane or scene: the teleports and the start
// that follow it belong to the plane that was left out, and are left out with it.
uint8_t plane_left_out = 0;
// Where the reader is, for its messages.
const char* script_file = "";
int script_line = 0;  // the line being read (1 is the first)
// The first note ends start-up's progress line (". processing levels...").
uint8_t script_noted = 0;

// A reader's note on the console (and, at start-up, on standard error), naming the file and
// the line. A warning ("?") waits for a key as start-up warnings do.
void script_note(char cls, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void script_note(char cls, const char* fmt, ...) {
    char what[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    char line[320];
    std::snprintf(line, sizeof line, "%s%c %.120s, line %d: %s\n", script_noted ? "" : "\n", cls,
                  script_file, script_line, what);
    if (script_echo) std::fprintf(stderr, "tqworm: %s", std::strchr(line, ' ') + 1);
    script_noted = 1;
    if (cls == '?')
        soft_error(line);
    else
        con_print(line);
}

// A warning for the tools, naming the line: what the game reads on without a word.
void script_warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void script_warn(const char* fmt, ...) {
    if (script_warning_count < SCRIPT_WARNINGS) {
        char what[96];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(what, sizeof what, fmt, ap);
        va_end(ap);
        std::snprintf(script_warnings[script_warning_count], sizeof script_warnings[0],
                      "line %d: %s", script_line, what);
    }
    if (script_warning_count < UINT16_MAX) script_warning_count++;
}

// The next argument: a missing one repeats the last token of the line.
const char* arg() {
    tok_next();
    return tok_buf;
}

// Decimal conversion as the standard library's atoi reads it, saturating instead of
// overflowing. A word that is not wholly a number is read the same way ("banana" as 0,
// "90s" as 90), with a warning that names the field.
int32_t num(const char* field) {
    const char* t = arg();
    char* end = nullptr;
    long long v = std::strtoll(t, &end, 10);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    if (end == t || *end)
        script_warn("\"%.24s\" stands where %s needs a number: read as %d", t, field, int(v));
    return int32_t(v);
}

// A number its field cannot hold would be stored wrapped (width 1000 as 232, time -5 as
// 65531 seconds on the panel): it fails the line, naming the field and the number read.
bool out_of_range(const char* field, int32_t v, int32_t most) {
    if (v >= 0 && v <= most) return false;
    script_refused = 1;
    if (v < 0)
        std::snprintf(levels_error, sizeof levels_error, "%s %d is below 0", field, int(v));
    else
        std::snprintf(levels_error, sizeof levels_error, "%s %d is more than %d", field, int(v),
                      int(most));
    return true;
}

const char* const keywords[12] = {"scene", nullptr,    "name",  "time",  "growth", "charges",
                                  "plane", "teleport", "brief", "music", "start",  "vis"};

uint8_t refuse(uint8_t code) {
    script_refused = 1;
    if (world_nomem)
        std::snprintf(levels_error, sizeof levels_error, "out of memory");
    else if (lv_planes_full())
        std::snprintf(levels_error, sizeof levels_error,
                      "%s on a plane beyond the %d planes a level holds", keywords[code],
                      MAX_PLANES);
    else
        std::snprintf(levels_error, sizeof levels_error, "%s before any %s", keywords[code],
                      !cur_scene ? "scene" : "plane");
    return ST_END;
}

}  // namespace

uint8_t script_statement(const char* word) {
    uint8_t code = ST_END;
    for (uint8_t i = 0; i < 12; i++)
        if (keywords[i] && !std::strcmp(word, keywords[i])) code = i;
    if (code == ST_END) return ST_END;

    int done = 1;
    switch (code) {
        case ST_SCENE:
            lv_scene();
            plane_left_out = 0;
            break;
        case ST_NAME:
            done = lv_name(arg());
            break;
        case ST_TIME: {
            int32_t v = num("time");
            if (cur_scene && out_of_range("time", v, 32767)) return ST_END;
            done = lv_time(int16_t(v));
            break;
        }
        case ST_GROWTH: {
            int32_t v = num("growth");
            if (cur_scene && out_of_range("growth", v, 255)) return ST_END;
            done = lv_growth(int16_t(v));
            break;
        }
        case ST_CHARGES: {
            int32_t v = num("charges");
            if (cur_scene && out_of_range("charges", v, 32767)) return ST_END;
            done = lv_charges(int16_t(v));
            break;
        }
        case ST_PLANE: {
            const char* o = arg();
            int orient = !std::strncmp(o, "xy", 2)   ? ORIENT_XY
                         : !std::strncmp(o, "yz", 2) ? ORIENT_YZ
                         : !std::strncmp(o, "xz", 2) ? ORIENT_XZ
                                                     : -1;
            char word[40];
            std::snprintf(word, sizeof word, "%.32s", o);
            static const char* const fields[5] = {"plane x", "plane y", "plane z", "plane width",
                                                  "plane height"};
            int32_t v[5];
            for (int i = 0; i < 5; i++) v[i] = num(fields[i]);
            if (!cur_scene) return refuse(code);
            if (orient < 0) {
                std::fputs("unknown plane type\n", stdout);
                std::fflush(stdout);
                script_note('?', "unknown plane type \"%s\": the plane is left out", word);
                levels_cut[cur_scene - scene_table] |= CUT_PLANE;
                cur_plane = nullptr;
                plane_left_out = 1;
                break;
            }
            plane_left_out = 0;
            for (int i = 0; i < 5; i++)
                if (out_of_range(fields[i], v[i], 255)) return ST_END;
            done = lv_plane(uint8_t(orient), uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]),
                            uint8_t(v[3]), uint8_t(v[4]));
            break;
        }
        case ST_TELEPORT: {
            uint8_t tag = uint8_t(arg()[0]);
            int32_t col = num("teleport column");
            int32_t row = num("teleport row");
            uint8_t target = uint8_t(arg()[0]);
            // A switch: only 0 (modulo 256) keeps it still.
            uint8_t animate = uint8_t(num("teleport animate"));
            if (plane_left_out && cur_scene && !cur_plane) {
                script_note('*', "teleport '%c' is left out with its plane", tag);
                break;
            }
            if (cur_plane && (out_of_range("teleport column", col, 255) ||
                              out_of_range("teleport row", row, 255)))
                return ST_END;
            done = lv_teleport(tag, uint8_t(col), uint8_t(row), target, animate);
            break;
        }
        case ST_BRIEF:
            done = lv_brief(arg());
            break;
        case ST_MUSIC:
            done = lv_music(arg());
            break;
        case ST_START: {
            int32_t col = num("start column");
            int32_t row = num("start row");
            int32_t dir = num("start direction");
            if (plane_left_out && cur_scene && !cur_plane) {
                script_note('*', "the start is left out with its plane");
                break;
            }
            if (cur_plane &&
                (out_of_range("start column", col, 255) || out_of_range("start row", row, 255) ||
                 out_of_range("start direction", dir, 255)))
                return ST_END;
            done = lv_start(uint8_t(col), uint8_t(row), uint8_t(dir));
            break;
        }
        case ST_VIS: {
            int32_t x = num("vis x");
            int32_t y = num("vis y");
            done = lv_vis(uint32_t(x), uint32_t(y));
            break;
        }
    }
    return done ? code : refuse(code);
}

namespace {

// A level script is a few hundred kilobytes at most (64 levels of 128 planes and 32
// objects); reading stops here, so a device or a file that never ends cannot hold up
// start-up.
constexpr long SCRIPT_MAX_BYTES = 4L << 20;

// A script read whole before its lines, so that its encoding is known: one that is valid
// UTF-8 and holds a multi-byte sequence is UTF-8, converted to Windows-1251 as it is read;
// anything else is Windows-1251 already. Reading stops a piece past the size limit.
struct script_source {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    bool utf8 = false;
};

// Length of the well-formed UTF-8 sequence at p (n bytes left) with its code point, or 0.
int utf8_at(const uint8_t* p, size_t n, uint32_t* cp) {
    uint8_t b = p[0];
    int len;
    uint32_t c;
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF)
        len = 2, c = b & 0x1Fu;
    else if (b >= 0xE0 && b <= 0xEF)
        len = 3, c = b & 0x0Fu;
    else if (b >= 0xF0 && b <= 0xF4)
        len = 4, c = b & 0x07u;
    else
        return 0;
    if (n < size_t(len)) return 0;
    for (int i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[i] & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past Unicode's last are not UTF-8.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *cp = c;
    return len;
}

// For a script read as UTF-8: when no byte-order mark begins it and it has no 0x98, the one
// byte Windows-1251 leaves without a character, it is valid in both readings, and
// script_both_word takes its first word beyond ASCII (cut at a character's start).
void both_readings(const std::vector<uint8_t>& b) {
    size_t n = b.size(), first = n;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return;
    for (size_t i = 0; i < n; i++) {
        if (b[i] == 0x98) return;
        if (b[i] >= 0x80 && first == n) first = i;
    }
    if (first == n) return;
    size_t from = first, to = first;
    while (from > 0 && b[from - 1] > ' ' && b[from - 1] != '"') from--;
    while (to < n && b[to] > ' ' && b[to] != '"') to++;
    if (to - from > sizeof script_both_word - 1) to = from + sizeof script_both_word - 1;
    while (to < n && to > first && (b[to] & 0xC0) == 0x80) to--;
    std::memcpy(script_both_word, &b[from], to - from);
    script_both_word[to - from] = 0;
}

// Whether the bytes are UTF-8 with a character beyond ASCII (else Windows-1251 is read).
void detect_source(script_source& src) {
    bool multi = false;
    for (size_t i = 0; i < src.bytes.size();) {
        uint32_t cp;
        int len = utf8_at(&src.bytes[i], src.bytes.size() - i, &cp);
        if (!len) return;  // not UTF-8: Windows-1251
        multi |= len > 1;
        i += size_t(len);
    }
    src.utf8 = multi;
    if (multi) both_readings(src.bytes);
}

void read_source(std::FILE* f, script_source& src) {
    uint8_t buf[4096];
    size_t n;
    const size_t cap = size_t(SCRIPT_MAX_BYTES) + 128;
    while (src.bytes.size() < cap &&
           (n = std::fread(buf, 1, std::min(sizeof buf, cap - src.bytes.size()), f)) > 0)
        src.bytes.insert(src.bytes.end(), buf, buf + n);
    detect_source(src);
}

// One read of at most 127 characters of a line, as the reader's 128-byte buffer takes
// it; a longer line goes on in the next read. `starts_line` tells whether this read begins
// a line of the file. Zero bytes are kept (they end the words there). A UTF-8 character
// counts as the one byte it becomes; one with no Windows-1251 byte ends the read with its
// code point in `bad`. False at the end.
bool read_piece(script_source& src, char (&piece)[128], bool& starts_line, bool& ended_line,
                long& total, uint32_t& bad) {
    starts_line = ended_line;
    ended_line = false;
    bad = 0;
    size_t n = 0;
    while (n < sizeof piece - 1 && src.pos < src.bytes.size()) {
        uint8_t b = src.bytes[src.pos];
        uint32_t cp = b;
        size_t len = 1;
        if (src.utf8 && b >= 0x80)
            len = size_t(utf8_at(&src.bytes[src.pos], src.bytes.size() - src.pos, &cp));
        bool first = src.pos == 0;
        src.pos += len;
        total += long(len);
        if (src.utf8 && cp >= 0x80) {
            if (cp == 0xFEFF && first) continue;  // a byte-order mark opens the file
            b = plat_cp1251_byte(cp);
            if (!b) {
                bad = cp;
                break;
            }
        }
        piece[n++] = char(b);
        if (b == '\n') {
            ended_line = true;
            break;
        }
    }
    piece[n] = 0;
    return n > 0 || bad;
}

}  // namespace

uint8_t script_load(const char* file_name) {
    std::FILE* f = std::fopen(file_name, "r");
    uint8_t result = script_read(f, file_name);
    if (f) std::fclose(f);
    return result;
}

// The reader's state at the start of a script.
static void script_begin(const char* file_name) {
    lv_begin();
    levels_error[0] = 0;
    plane_left_out = 0;
    script_file = file_name;
    script_line = 0;
    script_noted = 0;
    script_warning_count = 0;
    script_both_word[0] = 0;
}

static uint8_t script_run(script_source& src);

uint8_t script_read(std::FILE* f, const char* file_name) {
    script_begin(file_name);
    if (!f) {
        std::snprintf(levels_error, sizeof levels_error, "cannot open %.100s", file_name);
        return ST_END;
    }
    script_source src;
    read_source(f, src);
    // A folder opens but cannot be read.
    if (src.bytes.empty() && std::ferror(f)) {
        std::snprintf(levels_error, sizeof levels_error, "cannot open %.100s", file_name);
        return ST_END;
    }
    return script_run(src);
}

uint8_t script_read_bytes(const uint8_t* bytes, size_t n, const char* file_name) {
    script_begin(file_name);
    script_source src;
    src.bytes.assign(bytes, bytes + std::min(n, size_t(SCRIPT_MAX_BYTES) + 128));
    detect_source(src);
    return script_run(src);
}

// Reads the statements of the whole source into the scene table.
static uint8_t script_run(script_source& src) {
    uint8_t result = 0;
    char line[128];
    bool starts_line = true, ended_line = true;
    long total = 0;
    uint32_t bad = 0;
    while (read_piece(src, line, starts_line, ended_line, total, bad)) {
        if (starts_line) script_line++;
        if (bad) {
            std::snprintf(levels_error, sizeof levels_error,
                          "character U+%04X has no Windows-1251 byte", unsigned(bad));
            result = ST_END;
            break;
        }
        script_refused = 0;
        char word[128];
        // The first of the words that are no keyword, up to the next statement: the one
        // to name when they stop the reading.
        bool unknown_run = false;
        char unknown[64] = "";
        tok_cursor = line;
        while (tok_next()) {
            if (tok_buf[0] == '#') break;  // a comment runs to the end of the line
            std::memcpy(word, tok_buf, sizeof word);
            result = script_statement(word);
            if (result == ST_END && !script_refused) {
                if (!unknown_run) std::snprintf(unknown, sizeof unknown, "%.60s", word);
                unknown_run = true;
                std::snprintf(levels_error, sizeof levels_error, "unknown word \"%s\"", unknown);
            } else if (unknown_run && !script_refused) {
                script_warn("unknown word \"%.40s\" is skipped: \"%.16s\" follows it", unknown,
                            word);
                unknown_run = false;
            }
        }
        if (script_refused) result = ST_END;
        if (result == ST_END) break;
        if (total >= SCRIPT_MAX_BYTES) {
            std::snprintf(levels_error, sizeof levels_error,
                          "more than %ld MiB, far more than any level script",
                          SCRIPT_MAX_BYTES >> 20);
            result = ST_END;
            break;
        }
    }
    if (result == ST_END) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "line %d: %.100s", script_line, levels_error);
        std::memcpy(levels_error, detail, sizeof levels_error);
    }
    if (result != ST_END) levels_error[0] = 0;
    return result;
}

void script_error_text(const char* file_name, char* out, size_t size) {
    bool at_line = !std::strncmp(levels_error, "line ", 5);
    std::snprintf(out, size, "%s%s%s", at_line ? file_name : "", at_line ? ", " : "", levels_error);
}
