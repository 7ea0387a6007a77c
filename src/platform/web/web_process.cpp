// The web backend's process services: the calendar, the page's folder of the archive,
// saved files kept in browser storage, and the end.
#include <cstdio>
#include <ctime>

#include "platform/platform.h"
#include "platform/web/web_state.h"

uint32_t plat_calendar_time() {
    return uint32_t(std::time(nullptr));
}

// The page loads the archive into this folder.
const char* plat_exe_dir() {
    return "/game/";
}

void plat_file_saved(const char* path) {
    web_persist(path ? path : "tq.cfg");
}

void plat_exit(int code) {
    plat_timer_stop();
    std::fflush(stdout);
    std::fflush(stderr);
    web_halt(code);
}
