// The headless backend's process services: the runner's calendar time, where the
// executable is, and the end (captures are written first).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/plat_common.h"
#include "platform/headless/headless.h"
#include "platform/headless/hl_state.h"

// Gives back the stored number and never reads the system clock, so a run sees the time set with
// hl_set_calendar_time.
uint32_t plat_calendar_time() {
    return hl.calendar;
}

const char* plat_exe_dir() {
    static const std::string dir = plat_process_exe_dir();  // asked once
    return dir.c_str();
}

void plat_exit(int code) {
    hl_flush_captures();
    std::fflush(stdout);
    std::exit(code);
}

void hl_set_calendar_time(uint32_t seconds) {
    hl.calendar = seconds;
}
