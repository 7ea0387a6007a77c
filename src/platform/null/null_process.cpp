// The null backend's process services.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"

uint32_t plat_calendar_time() {
    return uint32_t(std::time(nullptr));
}

// Unknown: the archive is looked for in the current directory and the data directory.
const char* plat_exe_dir() {
    return "";
}

void plat_exit(int code) {
    plat_timer_stop();
    std::fflush(stdout);
    std::exit(code);
}
