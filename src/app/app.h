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
