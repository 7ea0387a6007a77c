// Level validation on the built layout: what start-up refuses (a level that would draw
// outside the screen, write outside its cell map or jump between teleports for ever) and,
// for the tools, what makes a level unfair or unplayable.
#pragma once

#include <cstdint>

struct scene;

struct check_report {
    int count;            // problems found (may exceed the lines kept)
    char lines[16][112];  // one short sentence each, without the level's name
};

enum : int { CHECK_LOAD = 0, CHECK_FULL = 1 };

// Builds the scene (replacing the layout built before) and checks it; returns the number
// of problems. CHECK_LOAD finds only what would break the program; CHECK_FULL adds the
// first steps, teleport targets, room for the charges and the exit, and field sizes.
int check_scene(scene* s, int level, int mode, check_report* out);
