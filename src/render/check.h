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
int scene_check(scene* s, int level, int mode, check_report* out);

// Start-up: checks every level in the table (all but the demonstration scene, which is
// appended after) and ends with a fatal message naming the first level in fault; a table
// with too many levels or none at all is refused too.
void levels_verify();

// Start-up steps 10 and 11: ". processing levels...", the levels from the external script
// or from "LEVELS.DAT", their checks, "OK", then the demonstration scene.
void levels_startup();
