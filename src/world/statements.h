// The effects of the level statements, shared by the level table walk and the level-script
// reader so that both build exactly the same scenes. Each returns 0 when the statement has
// no scene (or no plane) to act on.
#pragma once

#include <cstdint>

int lv_scene();
int lv_name(const char* text);
int lv_time(int16_t v);
int lv_growth(int16_t v);
int lv_charges(int16_t v);
int lv_plane(uint8_t orient, uint8_t x, uint8_t y, uint8_t z, uint8_t w, uint8_t h);
// True when the last plane of cur_scene was refused for want of room (beyond 128), so
// that a teleport or start after it has no plane to sit on.
bool lv_planes_full();
int lv_teleport(uint8_t tag, uint8_t col, uint8_t row, uint8_t target, uint8_t animate);
int lv_brief(const char* text);
int lv_music(const char* text);
int lv_start(uint8_t col, uint8_t row, uint8_t dir);
int lv_vis(uint32_t x, uint32_t y);
// Resets the overflow note before a load (cut notes are kept per scene).
void lv_begin();
