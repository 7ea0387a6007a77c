// The top of the program: the start-up sequence, the main flow and the two ways out.
// Nothing below includes this; the window procedure reaches app_shutdown through its
// close hook.
#pragma once

#include <cstdint>

// Wave-out volume of device 0 as found at start-up.
extern uint32_t saved_volume;

int WinMain(void* instance, void* prev_instance, const char* cmd_line, int show_cmd);
[[noreturn]] void app_shutdown();
// Writes "tq.cfg", shows the farewell screen for up to 5 seconds, then app_shutdown.
[[noreturn]] void quit_path();

// Finds "tq.rhf": the current directory, next to the executable, the installed tree the
// executable is in, the data directory it was built for.
// Returns the path to open (the plain name when none exists); *place, when given, says
// which of them it was (ARCHIVE_HERE, ... of shell/settings.h).
const char* archive_path(uint8_t* place = nullptr);

// A fatal start-up error that concerns the archive: standard error names its path
// ("tqworm: /path/tq.rhf: WHY"); the console shows text as fatal_error does.
[[noreturn]] void archive_fatal(const char* text, const char* why);

// Start-up's levels (steps 10 and 11): ". processing levels...", the levels from the
// external script or from "LEVELS.DAT", their checks, "OK", then the demonstration scene.
void app_levels_startup();
// Checks every level in the table (all but the demonstration scene, which is appended
// after) and ends with a fatal message naming the first level in fault; a table with too
// many levels or none at all is refused too.
void app_levels_verify();
