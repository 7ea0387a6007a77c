// Statement effects on the building cursors (cur_scene, cur_plane, cur_obj).
#include "world/statements.h"

#include <cstring>

#include "world/levels.h"
#include "world/world.h"

uint8_t levels_overflow = 0;
uint8_t levels_cut[MAX_SCENES];

void lv_begin() {
    levels_overflow = 0;
    world_nomem = 0;
}

static void note_cut(uint8_t what) {
    if (cur_scene) levels_cut[cur_scene - scene_table] |= what;
}

// Copies text into a fixed field, cut so that the field keeps its terminating zero.
static void copy_field(char* field, size_t size, const char* text, uint8_t what) {
    size_t n = std::strlen(text);
    if (n > size - 1) {
        n = size - 1;
        note_cut(what);
    }
    std::memset(field, 0, size);
    std::memcpy(field, text, n);
}

int lv_scene() {
    cur_scene = scene_new(0, 0);
    // Teleports and the start refer to a plane of this scene only.
    cur_plane = nullptr;
    cur_obj = nullptr;
    if (!cur_scene) {
        // Refused for want of memory, or because the table is full.
        if (!world_nomem) levels_overflow = 1;
        return 0;
    }
    levels_cut[cur_scene - scene_table] = 0;
    return 1;
}

int lv_name(const char* text) {
    if (!cur_scene) return 0;
    copy_field(cur_scene->name, sizeof cur_scene->name, text, CUT_NAME);
    return 1;
}

int lv_time(int16_t v) {
    if (!cur_scene) return 0;
    cur_scene->time = v;
    return 1;
}

int lv_growth(int16_t v) {
    if (!cur_scene) return 0;
    cur_scene->growth = v;
    return 1;
}

int lv_charges(int16_t v) {
    if (!cur_scene) return 0;
    cur_scene->charges = v;
    return 1;
}

int lv_plane(uint8_t orient, uint8_t x, uint8_t y, uint8_t z, uint8_t w, uint8_t h) {
    if (!cur_scene) return 0;
    plane* p = plane_new();
    cur_plane = p;  // none when the scene is full: what follows has no plane
    if (p)
        *p = plane{orient, x, y, z, w, h, 0, 0};
    else
        note_cut(CUT_PLANES);
    return 1;
}

bool lv_planes_full() {
    // A failed plane_new is the only way a scene that has planes loses its cur_plane.
    return cur_scene && !cur_plane && (levels_cut[cur_scene - scene_table] & CUT_PLANES);
}

int lv_teleport(uint8_t tag, uint8_t col, uint8_t row, uint8_t target, uint8_t animate) {
    if (!cur_scene || !cur_plane) return 0;
    cur_obj = obj_add(&teleport_tpl);
    if (cur_obj) {
        cur_obj->tag = tag;
        cur_obj->col = col;
        cur_obj->row = row;
        cur_obj->target = target;
        if (animate == 0) cur_obj->frames = 0;
    } else {
        note_cut(CUT_OBJS);
    }
    return 1;
}

int lv_brief(const char* text) {
    if (!cur_scene) return 0;
    size_t before = cur_scene->brief ? std::strlen(cur_scene->brief) : 0;
    scene_brief_add(cur_scene, text);
    size_t after = cur_scene->brief ? std::strlen(cur_scene->brief) : 0;
    if (after - before != std::strlen(text) + 1) note_cut(CUT_BRIEF);
    return 1;
}

int lv_music(const char* text) {
    if (!cur_scene) return 0;
    copy_field(cur_scene->music, sizeof cur_scene->music, text, CUT_MUSIC);
    return 1;
}

int lv_start(uint8_t col, uint8_t row, uint8_t dir) {
    if (!cur_scene || !cur_plane) return 0;
    cur_scene->start_plane = cur_plane;
    cur_scene->start_col = col;
    cur_scene->start_row = row;
    cur_scene->start_dir = dir;
    return 1;
}

int lv_vis(uint32_t x, uint32_t y) {
    if (!cur_scene) return 0;
    cur_obj = obj_new();
    if (cur_obj) {
        cur_obj->kind = KIND_VIS;
        cur_obj->frames = 0;
        cur_obj->aux_x = x;
        cur_obj->aux_y = y;
    } else {
        note_cut(CUT_OBJS);
    }
    return 1;
}
