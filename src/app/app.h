// The top of the program: the start-up sequence, the main flow and the two ways out.
// Nothing below includes this; the window procedure reaches app_shutdown through its
// close hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct rp_record;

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
// app_levels_verify's checks without the fatal message: false with why (one line).
bool app_levels_check(std::string& why);
// Builds the levels of a level script (bytes, named name) in place of the levels in use,
// checked as start-up checks them. False with why (one line, naming the file and the line
// where the script says so), and then the levels in use are built again as they were.
bool app_levels_from_script(const uint8_t* bytes, size_t n, const char* name, std::string& why);
// The level script in use as its bytes, *n their count; null when the levels are the
// archive's (the hall of fame's sender sends a record with its script: hs_script_hook).
const uint8_t* app_levels_script(size_t* n);

// Plays a checked record from its start state; what the player had set comes back after it.
// verify 1: as fast as it goes (the headless program's --verify).
void app_replay(const rp_record& r, int verify);
// Opens a game record or a level script given after start-up (a file dropped on the window,
// -open, a link): watches the record or plays the levels from their first. A refusal is one
// line, on standard error, beside the picture (plat_notice) and on a screen of its own for a
// few seconds; the game then goes on with the levels it had. what is a path or a link.
void app_open(const char* what);
// Opens everything dropped on the window since the last call, one after the other.
void app_open_drops();
