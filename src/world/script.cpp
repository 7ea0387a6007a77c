// The level-script reader: a text file of statements split into words by the shared
// tokenizer, building the same scenes as the level table.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/keyboard.h"
#include "shell/settings.h"
#include "world/levels.h"
#include "world/statements.h"
#include "world/world.h"

namespace {

// Set when a statement had no scene or plane to act on; it fails the line whatever follows.
uint8_t script_refused = 0;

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

const char* const keywords[12] = {"scene", nullptr,    "name",  "time",  "growth", "charges",
                                  "plane", "teleport", "brief", "music", "start",  "vis"};

uint8_t refuse(uint8_t code) {
    script_refused = 1;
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
            break;
        case ST_NAME:
            done = lv_name(arg());
            break;
        case ST_TIME:
            done = lv_time(int16_t(num()));
            break;
        case ST_GROWTH:
            done = lv_growth(int16_t(num()));
            break;
        case ST_CHARGES:
            done = lv_charges(int16_t(num()));
            break;
        case ST_PLANE: {
            const char* o = arg();
            int orient = !std::strncmp(o, "xy", 2)   ? ORIENT_XY
                         : !std::strncmp(o, "yz", 2) ? ORIENT_YZ
                         : !std::strncmp(o, "xz", 2) ? ORIENT_XZ
                                                     : -1;
            if (orient < 0) {
                std::fputs("unknown plane type\n", stdout);
                std::fflush(stdout);
                key_wait();
            }
            uint8_t v[5];
            for (uint8_t& b : v) b = uint8_t(num());
            if (orient < 0) {
                // The plane is left out; what follows has no plane until the next good one.
                if (!cur_scene) return refuse(code);
                levels_cut[cur_scene - scene_table] |= CUT_PLANE;
                cur_plane = nullptr;
                break;
            }
            done = lv_plane(uint8_t(orient), v[0], v[1], v[2], v[3], v[4]);
            break;
        }
        case ST_TELEPORT: {
            uint8_t tag = uint8_t(arg()[0]);
            uint8_t col = uint8_t(num());
            uint8_t row = uint8_t(num());
            uint8_t target = uint8_t(arg()[0]);
            uint8_t animate = uint8_t(num());
            done = lv_teleport(tag, col, row, target, animate);
            break;
        }
        case ST_BRIEF:
            done = lv_brief(arg());
            break;
        case ST_MUSIC:
            done = lv_music(arg());
            break;
        case ST_START: {
            uint8_t col = uint8_t(num());
            uint8_t row = uint8_t(num());
            uint8_t dir = uint8_t(num());
            done = lv_start(col, row, dir);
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

uint8_t script_load(const char* file_name) {
    lv_begin();
    levels_error[0] = 0;
    std::FILE* f = std::fopen(file_name, "r");
    if (!f) {
        std::snprintf(levels_error, sizeof levels_error, "cannot open %.100s", file_name);
        return ST_END;
    }
    uint8_t result = 0;
    char line[128];
    int line_no = 0;
    while (std::fgets(line, sizeof line, f)) {
        line_no++;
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
        if (result == ST_END) {
            char detail[128];
            std::snprintf(detail, sizeof detail, "line %d: %s", line_no, levels_error);
            std::memcpy(levels_error, detail, sizeof levels_error);
            break;
        }
    }
    std::fclose(f);
    if (result != ST_END) levels_error[0] = 0;
    return result;
}
