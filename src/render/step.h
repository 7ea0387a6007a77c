// The movers' one rule for a step over the planes of the scene built last: the move to the
// next cell (across an edge through the edge links), the direction's remap between xy and
// xz planes, and the jumps at teleports. The play loop moves the worm with it and the level
// checker walks a level with it, so the two cannot disagree. Pure: it reads the scene, the
// layout and the cell codes it is given, and changes only the position and direction.
#pragma once

#include <cstdint>

struct plane;
struct scene;
struct obj;

struct step_pos {
    plane* p;
    uint8_t col, row;
};

// How a step ended.
enum : uint8_t {
    STEP_MOVED,   // on a cell whose code is not a teleport's
    STEP_STAYED,  // an open edge at the first move: still on the cell it left
    STEP_SHUT,    // on a teleport that leads nowhere (no target, or none with that tag)
    // On a teleport after every jump the scene's objects allow: 4 for each object (a jump
    // leaves a target in one of 4 directions), so another jump would repeat one already
    // taken and jump for ever.
    STEP_CIRCLE,
};

// Crosses edge e (0..3) at position k of p's plane onto the plane linked there; false,
// with p unchanged, where the edge is open (or the layout is not s's).
bool step_cross(const scene* s, uint8_t e, uint16_t k, step_pos* p);
// From an xy plane to an xz plane direction 0 becomes 1 and 2 becomes 3; back, 3 becomes 2
// and 1 becomes 0; every other crossing keeps the direction.
void step_remap(uint8_t before, uint8_t after, uint8_t* d);
// One step of a mover at p heading *d: a move, then a jump at every cell whose code in
// cells[] (count bytes, indexed as the cell map) is a teleport's, each jump followed by a
// move from its target in the same direction. *first (when given) gets the first teleport
// jumped from, or none.
uint8_t step_take(const scene* s, const uint8_t* cells, uint32_t count, step_pos* p, uint8_t* d,
                  const obj** first = nullptr);
// Sets the cell code of every teleport of s that lies on a cell of its plane, as the scene
// drawing does for play (count bytes of cells, indexed as the cell map).
void step_mark_teleports(const scene* s, uint8_t* cells, uint32_t count);
