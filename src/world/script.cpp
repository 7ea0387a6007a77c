// The level-script reader: a text file of statements split into words by the shared
// tokenizer, building the same scenes as the level table.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/console.h"
#include "shell/settings.h"
#include "world/levels.h"
#include "world/statements.h"
#include "world/world.h"

uint8_t script_echo = 0;

namespace {

// Set when a statement had no scene or plane to act on; it fails the line whatever follows.
uint8_t script_refused = 0;
// Set by a plane of unknown type until the next plane or scene: the teleports and the start
// that follow it belong to the plane that was left out, and are left out with it.
uint8_t plane_left_out = 0;
// Where the reader is, for its messages.
const char* script_file = "";
int script_line = 0;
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

// The next argument: a missing one repeats the last token of the line.
const char* arg() {
    next_token();
    return tok_buf;
}

// Decimal conversion as the standard library's atoi reads it, saturating instead of
// overflowing.
int32_t num() {
    long long v = std::strtoll(arg(), nullptr, 10);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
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
            int32_t v = num();
            if (cur_scene && out_of_range("time", v, 32767)) return ST_END;
            done = lv_time(int16_t(v));
            break;
        }
        case ST_GROWTH: {
            int32_t v = num();
            if (cur_scene && out_of_range("growth", v, 255)) return ST_END;
            done = lv_growth(int16_t(v));
            break;
        }
        case ST_CHARGES: {
            int32_t v = num();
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
            int32_t v[5];
            for (int32_t& n : v) n = num();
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
            static const char* const fields[5] = {"plane x", "plane y", "plane z", "plane width",
                                                  "plane height"};
            for (int i = 0; i < 5; i++)
                if (out_of_range(fields[i], v[i], 255)) return ST_END;
            done = lv_plane(uint8_t(orient), uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]),
                            uint8_t(v[3]), uint8_t(v[4]));
            break;
        }
        case ST_TELEPORT: {
            uint8_t tag = uint8_t(arg()[0]);
            int32_t col = num();
            int32_t row = num();
            uint8_t target = uint8_t(arg()[0]);
            uint8_t animate = uint8_t(num());  // a switch: only 0 (modulo 256) keeps it still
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
            int32_t col = num();
            int32_t row = num();
            int32_t dir = num();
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
            int32_t x = num();
            int32_t y = num();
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

// One read of at most 127 characters of a line, as the reader's 128-byte buffer takes
// it; a longer line goes on in the next read. `starts_line` tells whether this read begins
// a line of the file. Zero bytes are kept (they end the words there). False at the end.
bool read_piece(std::FILE* f, char (&piece)[128], bool& starts_line, bool& ended_line,
                long& total) {
    starts_line = ended_line;
    ended_line = false;
    size_t n = 0;
    int ch = 0;
    while (n < sizeof piece - 1 && (ch = std::getc(f)) != EOF) {
        piece[n++] = char(ch);
        total++;
        if (ch == '\n') {
            ended_line = true;
            break;
        }
    }
    piece[n] = 0;
    return n > 0;
}

}  // namespace

uint8_t script_load(const char* file_name) {
    std::FILE* f = std::fopen(file_name, "r");
    uint8_t result = script_read(f, file_name);
    if (f) std::fclose(f);
    return result;
}

uint8_t script_read(std::FILE* f, const char* file_name) {
    lv_begin();
    levels_error[0] = 0;
    plane_left_out = 0;
    script_file = file_name;
    script_line = 0;
    script_noted = 0;
    if (!f) {
        std::snprintf(levels_error, sizeof levels_error, "cannot open %.100s", file_name);
        return ST_END;
    }
    uint8_t result = 0;
    char line[128];
    bool starts_line = true, ended_line = true;
    long total = 0;
    while (read_piece(f, line, starts_line, ended_line, total)) {
        if (starts_line) script_line++;
        script_refused = 0;
        char word[128];
        tok_cursor = line;
        while (next_token()) {
            if (tok_buf[0] == '#') break;  // a comment runs to the end of the line
            std::memcpy(word, tok_buf, sizeof word);
            result = script_statement(word);
            if (result == ST_END && !script_refused)
                std::snprintf(levels_error, sizeof levels_error, "unknown word \"%.60s\"", word);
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
    // A folder opens but cannot be read.
    if (result != ST_END && std::ferror(f) && script_line == 0) {
        std::snprintf(levels_error, sizeof levels_error, "cannot open %.100s", file_name);
        return ST_END;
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
