// Laying a scene out: cell map and edge-link ranges, plane edges as spans on the grid
// lines, the links between overlapping edges and the screen origin.
#pragma once

#include <cstdint>

struct plane;
struct scene;

struct span {
    uint8_t axis;   // 0 along x, 1 along y, 2 along z
    uint16_t line;  // the two fixed coordinates, first * 256 + second
    uint8_t start;
    uint8_t length;
};

constexpr int MAX_SPANS = 512;
constexpr uint16_t LINK_OPEN = 0xFFFF;

extern span* span_table;     // MAX_SPANS records
extern uint16_t span_count;  // records in use, four per plane
// Per cell of each plane's four edges (from plane::link_base): the span of the edge it
// meets, or LINK_OPEN.
extern uint16_t* edge_links;
extern uint32_t link_count;         // entries of edge_links
extern int16_t x_origin, y_origin;  // screen position of the scene's origin
extern scene* built_scene;          // the scene whose planes the spans refer to

int span_table_alloc();
void span_build(scene* s);
void span_add(uint8_t axis, uint8_t first, uint8_t second, uint8_t start, uint8_t length);
void span_fill(uint16_t span_index, uint16_t offset, uint16_t count, uint16_t value);
void cell_to_screen(const plane* p, uint16_t col, uint16_t row);
