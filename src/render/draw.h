// Drawing the built scene's surfaces, objects and the worm's pieces.
#pragma once

#include <cstdint>

struct plane;
struct obj;

// Hooks for what lies above this layer: the status panel's frame (drawn first into
// v_back during play) and the sound-wave display of vis objects.
extern void (*draw_panel_hook)();                      // game/: panel_frame
extern void (*draw_vis_hook)(uint32_t x, uint32_t y);  // app/: the menus' sound scope

void draw_scene(int play);
void draw_obj_static(obj* o, int play);
void draw_objs_animate();

// The worm's images at a cell, drawn with v_rle into the current target.
void draw_body(const plane* p, uint16_t col, uint16_t row, uint8_t in_dir, uint8_t out_dir);
void draw_head(const plane* p, uint16_t col, uint16_t row, uint8_t dir);
void draw_tile(const plane* p, uint16_t col, uint16_t row);
