// The scene table and its appenders: scenes, planes and objects as the level loaders and
// start-up build them, the object templates and the demonstration scene.
#include "world/world.h"

#include <cstdlib>
#include <cstring>

#include "video/bind.h"

// The appenders below work through these cursors: plane_new and obj_new add to cur_scene, and
// obj_add ties its object to cur_plane. scene_new only returns its record, so the caller has to
// store it in cur_scene before adding anything.
scene* scene_table = nullptr;
uint16_t scene_count = 0;
scene* cur_scene = nullptr;
plane* cur_plane = nullptr;
obj* cur_obj = nullptr;

uint8_t* cell_map = nullptr;
uint32_t cell_count = 0;

// The frame tables are bound by obj_patch; the templates only hold their addresses.
const obj charge_tpl = {nullptr, KIND_CHARGE, 0, 0, 12, 0, 0, 4, 0, ea_img, 0, 0};
const obj teleport_tpl = {nullptr, KIND_TELEPORT, 0, 0, 16, 0, 0, 8, 0, ca_img, 0, 0};
const obj exit_tpl = {nullptr, KIND_EXIT, 0, 0, 14, 0, 0, 3, 0, ta_img, 0, 0};

int scene_table_alloc() {
    // Zeroed records matter: scene_new and scene_table_clear free the pointers of slots that were
    // never filled, which is harmless only while those are null.
    scene_table = static_cast<scene*>(std::calloc(MAX_SCENES, sizeof(scene)));
    scene_count = 0;
    return scene_table != nullptr;
}

void scene_table_clear() {
    if (!scene_table) return;
    for (int i = 0; i < MAX_SCENES; i++) {
        std::free(scene_table[i].planes);
        std::free(scene_table[i].objs);
        std::free(scene_table[i].brief);
    }
    std::memset(scene_table, 0, sizeof(scene) * MAX_SCENES);
    scene_count = 0;
    // The cursors pointed into the memory just released.
    cur_scene = nullptr;
    cur_plane = nullptr;
    cur_obj = nullptr;
}

uint8_t world_nomem = 0;

// Null means either a full table or failed memory; only the latter sets world_nomem, which is how
// lv_scene tells them apart. A capacity of 0 or above the limit becomes the limit, so scene_new(0,
// 0) gives room for 128 planes and 32 objects.
scene* scene_new(uint16_t plane_cap, uint16_t obj_cap) {
    if (!scene_table || scene_count >= MAX_SCENES) return nullptr;
    if (plane_cap == 0 || plane_cap > MAX_PLANES) plane_cap = MAX_PLANES;
    if (obj_cap == 0 || obj_cap > MAX_OBJS) obj_cap = MAX_OBJS;
    scene* s = &scene_table[scene_count];
    // A slot left by a failed call is reused; release what it may still hold.
    std::free(s->planes);
    std::free(s->objs);
    std::free(s->brief);
    std::memset(s, 0, sizeof(scene));
    s->planes = static_cast<plane*>(std::calloc(plane_cap, sizeof(plane)));
    s->objs = static_cast<obj*>(std::calloc(obj_cap, sizeof(obj)));
    if (!s->planes || !s->objs) {
        std::free(s->planes);
        std::free(s->objs);
        // scene_count has not moved, so the next call frees this slot's pointers again; left
        // dangling, they would be freed twice.
        s->planes = nullptr;
        s->objs = nullptr;
        world_nomem = 1;
        return nullptr;
    }
    // Defaults for a level that omits these statements.
    s->time = 128;
    s->growth = 1;
    s->charges = 2;
    std::strcpy(s->music, "TQ_MOBIL");
    s->plane_cap = plane_cap;
    s->obj_cap = obj_cap;
    scene_count++;
    return s;
}

// The array never moves once allocated, so start_plane and each object's plane can point into it.
plane* plane_new() {
    scene* s = cur_scene;
    if (!s || s->plane_count >= s->plane_cap || s->plane_count >= MAX_PLANES) return nullptr;
    plane* p = &s->planes[s->plane_count++];
    std::memset(p, 0, sizeof(plane));
    return p;
}

obj* obj_new() {
    scene* s = cur_scene;
    if (!s || s->obj_count >= s->obj_cap || s->obj_count >= MAX_OBJS) return nullptr;
    obj* o = &s->objs[s->obj_count++];
    std::memset(o, 0, sizeof(obj));
    return o;
}

obj* obj_add(const obj* tpl) {
    obj* o = obj_new();
    if (!o) return nullptr;
    *o = *tpl;
    // Must follow the copy, which brings in the template's null plane.
    o->plane = cur_plane;
    return o;
}

// Order is not kept: removing object 1 of 4 moves object 3 into its place, so pointers to the
// former last object go stale.
void obj_remove(obj* o) {
    scene* s = cur_scene;
    if (!s || !o || o < s->objs || o >= s->objs + s->obj_count) return;
    s->obj_count--;
    *o = s->objs[s->obj_count];  // the last object fills the hole
}

void obj_drop_placed() {
    scene* s = cur_scene;
    if (!s) return;
    uint16_t i = 0;
    while (i < s->obj_count) {
        uint8_t k = s->objs[i].kind;
        if (k == KIND_CHARGE || k == KIND_EXIT)
            obj_remove(&s->objs[i]);  // the slot now holds another object: look again
        else
            i++;
    }
}

obj* demo_obj_new(uint16_t i) {
    // Index 0 matches no template, so the first cube stays empty and null is returned.
    cur_obj = nullptr;
    if (i == 1) cur_obj = obj_add(&charge_tpl);
    if (i == 2) cur_obj = obj_add(&teleport_tpl);
    if (i == 3) cur_obj = obj_add(&exit_tpl);
    if (cur_obj) {
        cur_obj->col = 1;
        cur_obj->row = 1;
    }
    return cur_obj;
}

int demo_scene() {
    scene* s = scene_new(12, 12);
    if (!s) return 0;
    cur_scene = s;
    cur_plane = nullptr;
    for (uint16_t i = 0; i < 4; i++) {
        static const uint8_t orient[3] = {ORIENT_XY, ORIENT_YZ, ORIENT_XZ};
        static const uint8_t px[3] = {0, 3, 0};
        for (int f = 0; f < 3; f++) {
            plane* p = plane_new();
            if (!p) return 0;
            *p = plane{orient[f], px[f], uint8_t(8 * i), 0, 3, 3, 0, 0};
            // demo_obj_new reads cur_plane through obj_add, so it is set first.
            cur_plane = p;
            demo_obj_new(i);
        }
    }
    return 1;
}

void scene_brief_add(scene* s, const char* line) {
    if (!s) return;
    if (!s->brief) {
        s->brief = static_cast<char*>(std::calloc(BRIEF_SIZE, 1));
        if (!s->brief) {
            world_nomem = 1;
            return;
        }
    }
    size_t len = std::strlen(s->brief);
    // Cut to fit: the buffer always keeps its terminating zero.
    for (const char* c = line; *c && len < BRIEF_SIZE - 1; c++) s->brief[len++] = *c;
    // A full buffer drops the line break: at length 1020, "abcdef" adds only "abc". The growth of
    // 3 instead of 7 is what makes lv_brief note a cut.
    if (len < BRIEF_SIZE - 1) s->brief[len++] = '\n';
    s->brief[len] = 0;
}
