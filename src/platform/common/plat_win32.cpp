// Windows pieces the backends share: the program's path and its console (see plat_win32.h).
#ifdef _WIN32
#include "platform/common/plat_win32.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Finds the executable's path, and gives a program whose standard output leads nowhere a console
// or a message box to answer in. The path and the box rest on two converters between UTF-8 and
// wide text, which ask for the length first and then fill a string of that size, so a failed
// conversion gives an empty string. Attaching to the parent's console also switches its output to
// UTF-8, and an exit handler puts the remembered code page back.
static std::string utf8_from_wide(const wchar_t* w, int len) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, len, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w, len, s.data(), n, nullptr, nullptr);
    return s;
}

static std::wstring wide_from_utf8(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string plat_win_exe_path() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return "";
        // A path that does not fit is cut and n equals the buffer size, so only a smaller n means
        // the whole path arrived.
        if (n < buf.size()) return utf8_from_wide(buf.data(), int(n));
        // Doubling from 260 passes 16640 and reaches 33280, where a path that still does not fit
        // is given up.
        if (buf.size() >= 32768) return "";
        buf.resize(buf.size() * 2);
    }
}

static bool handle_usable(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// The code page the console had before plat_win_console_utf8 changed it (0: unchanged).
static UINT console_cp_before = 0;

static void console_cp_restore() {
    if (console_cp_before) SetConsoleOutputCP(console_cp_before);
}

void plat_win_console_utf8() {
    UINT cp = GetConsoleOutputCP();  // 0 without a console: nothing to change
    // The last test keeps the first remembered page and a single exit handler when this is called
    // again.
    if (cp == 0 || cp == CP_UTF8 || console_cp_before) return;
    if (!SetConsoleOutputCP(CP_UTF8)) return;
    console_cp_before = cp;
    std::atexit(console_cp_restore);
}

void plat_win_console_attach() {
    // Asked before attaching, so a stream the caller redirected is never reopened on the console.
    bool out_ok = handle_usable(STD_OUTPUT_HANDLE), err_ok = handle_usable(STD_ERROR_HANDLE);
    if (out_ok && err_ok) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        plat_win_console_utf8();
        if (!out_ok) (void)std::freopen("CONOUT$", "w", stdout);
        if (!err_ok) (void)std::freopen("CONOUT$", "w", stderr);
    }
}

bool plat_win_info_box(const char* text) {
    // Started without a console or any standard handle, the C runtime's stdout has no
    // descriptor (-2): what is written there is lost.
    int fd = _fileno(stdout);
    if (fd >= 0 && _get_osfhandle(fd) != -1) return false;
    std::string shown = text;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    if (const char* copy = std::getenv("TQ_INFO_BOX_COPY")) {
        if (std::FILE* f = std::fopen(copy, "wb")) {
            std::fwrite(shown.data(), 1, shown.size(), f);
            std::fclose(f);
        }
    }
    MessageBoxW(nullptr, wide_from_utf8(shown).c_str(), L"tqworm", MB_OK | MB_ICONINFORMATION);
    return true;
}
#endif
