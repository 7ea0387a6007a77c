// What the level checker says of the loaded level table, in the words of `tqtool check`,
// and a level's picture as `tqtool render-level` draws it: shared by the tool and the web
// page's level editor. Header-only, so that each program compiles it against its own
// build of the core.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "game/worm.h"
#include "harness/harness.h"
#include "render/build.h"
#include "render/check.h"
#include "render/draw.h"
#include "video/video.h"
#include "world/levels.h"
#include "world/world.h"

// Every problem of the loaded table, one line each naming the level. `music_ok` says
// whether a music name is available (null: not checked).
inline std::vector<std::string> table_problems(bool (*music_ok)(const char* name, void* ctx),
                                               void* ctx) {
    std::vector<std::string> out;
    char line[256];
    if (levels_overflow || scene_count > MAX_SCENES - 1) {
        std::snprintf(line, sizeof line,
                      "too many levels: at most %d (the demo needs the last "
                      "record)",
                      MAX_SCENES - 1);
        out.push_back(line);
    }
    if (levels_error[0]) out.push_back(std::string("loading stopped early: ") + levels_error);
    if (scene_count == 0) out.push_back("no levels");
    for (uint16_t i = 0; i < scene_count; i++) {
        scene* s = &scene_table[i];
        check_report r;
        int n = check_scene(s, i, CHECK_FULL, &r);
        for (int k = 0; k < n && k < 16; k++) {
            std::snprintf(line, sizeof line, "level %d \"%s\": %s", i + 1, s->name, r.lines[k]);
            out.push_back(line);
        }
        if (music_ok && !music_ok(s->music, ctx)) {
            std::snprintf(line, sizeof line, "level %d \"%s\": music \"%s\" is not in the archive",
                          i + 1, s->name, s->music);
            out.push_back(line);
        }
    }
    return out;
}

// The last script read's warnings, "FILE, line N: warning: ...", with a line for those
// beyond the ones the reader kept.
inline std::vector<std::string> level_warning_lines(const char* file) {
    std::vector<std::string> out;
    for (int i = 0; i < script_warning_count && i < SCRIPT_WARNINGS; i++) {
        std::string w = script_warnings[i];
        size_t colon = w.find(": ");
        out.push_back(std::string(file) + ", " + w.substr(0, colon) + ": warning" +
                      w.substr(colon));
    }
    if (script_warning_count > SCRIPT_WARNINGS)
        out.push_back(std::string(file) + ": " +
                      std::to_string(script_warning_count - SCRIPT_WARNINGS) + " more warnings");
    return out;
}

// Draws a scene that passed the load check as render-level shows it, into v_back of a
// 640 x 480 canvas of its own: the scene, the worm as an attempt begins and the frames of
// its sound displays.
inline void level_picture(scene* s) {
    harness_canvas(SCREEN_W, SCREEN_H, true);  // teleports drawn outside play go to the target
    cur_scene = s;
    span_build(s);
    draw_scene(0);
    // The worm as an attempt begins: the set-up's head step leaves the straight piece on the
    // start cell and the head one cell on.
    worm_start(s);
    // A sound display shows the music playing; with none here, its frame marks the place.
    for (uint16_t i = 0; i < s->obj_count; i++) {
        const obj& o = s->objs[i];
        if (o.kind != KIND_VIS || o.aux_x > uint32_t(SCREEN_W - 128) ||
            o.aux_y > uint32_t(SCREEN_H - 16))
            continue;
        pen_x = int32_t(o.aux_x), pen_y = int32_t(o.aux_y);
        pen_w = 128, pen_h = 16;
        pen_color = 163;
        v_frame();
    }
}
