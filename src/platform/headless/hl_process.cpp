// The headless backend's process services: the runner's calendar time, where the
// executable is, and the end (captures are written first).
#ifdef _WIN32
#include "platform/common/plat_win32.h"
#else
#include <unistd.h>
#endif

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless/headless.h"
#include "platform/headless/hl_state.h"

// Gives back the stored number and never reads the system clock, so a run sees the time set with
// hl_set_calendar_time.
uint32_t plat_calendar_time() {
    return hl.calendar;
}

// The path is looked up on the first call and kept in a static, so the returned pointer stays good
// after the call. The directory keeps its trailing slash; the result is "" when the path is
// unknown.
const char* plat_exe_dir() {
    static std::string dir = [] {
#ifdef _WIN32
        std::string path = plat_win_exe_path();
        size_t slash = path.find_last_of("\\/");
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
#else
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return std::string();
        // readlink adds no terminating zero, so the length comes from its result.
        std::string path(buf, size_t(n));
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
#endif
    }();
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
