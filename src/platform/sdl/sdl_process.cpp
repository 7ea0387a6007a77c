// The SDL backend's process services: the calendar, where the executable is, the end.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/platform.h"

uint32_t plat_calendar_time() {
    return uint32_t(std::time(nullptr));
}

const char* plat_exe_dir() {
    static std::string dir = [] {
        char* base = SDL_GetBasePath();
        std::string d = base ? base : "";
        SDL_free(base);
        if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
        return d;
    }();
    return dir.c_str();
}

void plat_exit(int code) {
    plat_timer_stop();
    std::fflush(stdout);
    std::exit(code);
}
