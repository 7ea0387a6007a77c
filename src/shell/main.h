// Start-up, main flow and shutdown.
#pragma once

#include <atomic>
#include <cstdint>

// 0 while sound is in use; raised by -nosound and a failed ds_init.
extern std::atomic<uint8_t> sound_off;
// 1 once the palette has first been loaded.
extern uint8_t video_ready;
// Wave-out volume of device 0 as found at start-up.
extern uint32_t saved_volume;
// The program's window (the backend has only one).
extern void* main_window;

int WinMain(void* instance, void* prev_instance, const char* cmd_line, int show_cmd);
[[noreturn]] void app_shutdown();
// Writes "tq.cfg", shows the farewell screen for up to 5 seconds, then app_shutdown.
[[noreturn]] void quit_path();

// Finds "tq.rhf": the current directory, next to the executable, the data directory.
// Returns the path to open (the plain name when none exists).
const char* archive_path();
