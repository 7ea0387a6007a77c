// The folder of the running executable as the system tells it, for the backends whose
// plat_exe_dir has no library of their own to ask (headless, null).
#ifdef _WIN32
#include "platform/common/plat_win32.h"
#else
#include <unistd.h>
#endif

#include <climits>
#include <string>

#include "platform/common/plat_common.h"

std::string plat_process_exe_dir() {
#ifdef _WIN32
    std::string path = plat_win_exe_path();
    size_t slash = path.find_last_of("\\/");
#else
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
