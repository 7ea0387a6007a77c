// The folder an installed game writes the user's files to: the XDG data folder where there
// is one, the roaming application data folder on Windows.
#include <cstdlib>
#include <string>

#include "platform/platform.h"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>

// %APPDATA%\tqworm\ as the shell names it (the known folder, not the environment, which a
// caller may have changed), in UTF-8, the program's code page for file names.
static std::string user_dir_find(const char** missing) {
    std::string dir;
    PWSTR wide = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &wide) == S_OK) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (n > 1) {
            dir.resize(size_t(n));
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, dir.data(), n, nullptr, nullptr);
            dir.resize(size_t(n - 1));
        }
    }
    CoTaskMemFree(wide);
    if (dir.empty()) {
        if (missing) *missing = "Windows names no application data folder";
        return "";
    }
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    return dir + "\\tqworm\\";
}
#else
// $XDG_DATA_HOME/tqworm/ (an absolute XDG_DATA_HOME only), else ~/.local/share/tqworm/.
static std::string user_dir_find(const char** missing) {
    auto below = [](std::string dir, const char* rest) {
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();  // "/home/u/" as "/home/u"
        return (dir == "/" ? "" : dir) + rest;
    };
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return below(xdg, "/tqworm/");
    const char* home = std::getenv("HOME");
    if (home && home[0]) return below(home, "/.local/share/tqworm/");
    if (missing) *missing = "neither XDG_DATA_HOME nor HOME is set";
    return "";
}
#endif

const char* plat_user_dir(const char** missing) {
    // Asked again on every call: tests change the environment between runs.
    static std::string dir;
    dir = user_dir_find(missing);
    return dir.c_str();
}
