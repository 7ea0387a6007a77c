// Scenes, planes, objects and the cell map: the world that levels build and play uses.
#pragma once

#include <cstdint>

// Plane orientations and what each is drawn as.
enum : uint8_t { ORIENT_XY = 0, ORIENT_YZ = 1, ORIENT_XZ = 2 };
// Object kinds, also the cell codes they leave in the cell map.
enum : uint8_t { KIND_CHARGE = 10, KIND_TELEPORT = 11, KIND_EXIT = 13, KIND_VIS = 14 };

constexpr int MAX_SCENES = 64;
constexpr int MAX_PLANES = 128;
constexpr int MAX_OBJS = 32;
constexpr int BRIEF_SIZE = 1024;

struct plane {
    uint8_t orient;
    uint8_t x, y, z;
    uint8_t width, height;
    uint32_t cell_base;  // first cell in cell_map
    uint32_t link_base;  // first entry in edge_links
};

struct obj {
    struct plane* plane;  // none for a vis object
    uint8_t kind;
    uint8_t col, row;
    uint8_t period;                // ticks between two frames
    uint8_t tag, target;           // teleport letters; target 0 leads nowhere
    uint8_t frames;                // per side; 0 = not animated
    uint8_t frame;                 // shown next
    const uint8_t* const* images;  // left-side frames, right-side frames, top frames
    uint32_t aux_x;                // vis: screen x
    uint32_t aux_y;                // vis: screen y; animated: tick when the next frame is due
};

struct scene {
    char name[32];
    uint8_t start_col, start_row, start_dir;
    int16_t time;
    int16_t growth;
    int16_t charges;
    uint16_t plane_count;
    uint16_t obj_count;
    struct plane* planes;
    struct plane* start_plane;  // none: first plane, cell (0, 0), direction 1
    struct obj* objs;
    char* brief;  // BRIEF_SIZE bytes once the first line is added
    char music[16];
    uint16_t plane_cap, obj_cap;  // room allocated by scene_new
};

extern scene* scene_table;    // MAX_SCENES records
extern uint16_t scene_count;  // records in use
extern scene* cur_scene;      // the scene being loaded, built or played
extern plane* cur_plane;      // the plane a loader adds to
extern obj* cur_obj;          // the object a loader adds to

// One byte per cell of the scene built last.
extern uint8_t* cell_map;
extern uint32_t cell_count;  // bytes of cell_map

extern const obj charge_tpl, teleport_tpl, exit_tpl;  // what random placement puts down

// Allocates scene_table; 0 on failure.
int scene_table_alloc();
// Frees every scene and empties the table (tools and tests that load more than once).
void scene_table_clear();
scene* scene_new(uint16_t plane_cap, uint16_t obj_cap);
// Set when scene_new or a briefing could not get its memory, so that the loaders and
// start-up report that and not the statements left without a scene; lv_begin clears it.
extern uint8_t world_nomem;
plane* plane_new();
obj* obj_new();
obj* obj_add(const obj* tpl);
void obj_remove(obj* o);
void obj_drop_placed();
obj* demo_obj_new(uint16_t i);
// Appends the demonstration scene (four cubes); 0 when the table is full.
int demo_scene();

// Appends one briefing line (cut to fit the buffer), creating the buffer when needed.
void scene_brief_add(scene* s, const char* line);
