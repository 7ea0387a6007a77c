// The null backend's process services.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/common/plat_common.h"
#include "platform/null/null_state.h"
#include "platform/platform.h"

// Gives the program the wall-clock time and its own directory, and ends the process, first
// printing the counts kept by the display and sound code if a report was asked for.
uint32_t plat_calendar_time() {
    return uint32_t(std::time(nullptr));
}

const char* plat_exe_dir() {
    // Static storage keeps the returned pointer valid after the call.
    static const std::string dir = plat_process_exe_dir();  // asked once
    return dir.c_str();
}

uint8_t null_report = 0;

void plat_exit(int code) {
    plat_timer_stop();
    // Flushed here so that buffered output comes out ahead of the report on standard error.
    std::fflush(stdout);
    if (null_report)
        std::fprintf(stderr,
                     "null: exit %d after %u ms, %u palettes set, %llu sound bytes mixed, %s\n",
                     code, unsigned(null_elapsed_ms()), unsigned(null_palettes_set.load()),
                     static_cast<unsigned long long>(null_sound_bytes.load()),
                     null_closed ? "close requested" : "no close request");
    std::exit(code);
}
