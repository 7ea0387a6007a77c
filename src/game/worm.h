// The worm's movement through the cell map, plane crossings, teleports, growth, and
// the random placement of charges and exits.
#pragma once

#include <cstdint>

struct plane;
struct scene;
struct obj;

struct worm_pos {
    struct plane* plane;
    uint8_t col, row;
    uint8_t dir;  // head: direction it entered its cell
};

extern worm_pos head, tail;                       // the cells of the two ends
extern uint8_t worm_dir, tail_dir, grow_pending;  // head and tail heading; cells to grow
extern uint16_t worm_length, charge_timer;        // cells long; seconds of the charge countdown

void worm_head_step();
// The worm as an attempt begins: head and tail on the scene's start (with none, the first
// plane's first cell heading 1), then the set-up's one head step, so it covers two cells.
void worm_start(scene* s);
void worm_tail_step();
obj* worm_place_random(const obj* tpl);
void worm_charge_relocate(int erase);
void worm_retract();
// Moves a position one cell in direction *d as both movers do: crossing edges, remapping
// *d and following teleports (the shared step of render/step.h on the cell map). Draws
// and writes nothing. A circle of teleports stops it on one of them, which the play loop
// reads as a crash.
void worm_move(worm_pos* p, uint8_t* d);

// The cell-map byte of a cell; a cell outside the map reads as 0xFF (a crash) and
// takes writes harmlessly.
uint8_t* worm_cell_at(const plane* p, uint16_t col, uint16_t row);
