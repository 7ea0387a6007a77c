// Windows pieces the backends share: the program's path and its console (see plat_win32.h).
#ifdef _WIN32
#include "platform/common/plat_win32.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
        if (n < buf.size()) return utf8_from_wide(buf.data(), int(n));
        if (buf.size() >= 32768) return "";
        buf.resize(buf.size() * 2);
    }
}

// Where standard output goes when there is no console to show it in.
static std::FILE* boxed_output = nullptr;

// At the end of the run: whatever was written on standard output, in a message box.
static void show_boxed_output() {
    std::fflush(stdout);
    std::string text;
    char block[4096];
    std::rewind(boxed_output);
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, boxed_output)) > 0) text.append(block, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    std::wstring title = L"tqworm";
    MessageBoxW(nullptr, wide_from_utf8(text).c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

static bool handle_usable(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void plat_win_console_attach() {
    // The console's own text is shown as UTF-8, the program's code page.
    bool out_ok = handle_usable(STD_OUTPUT_HANDLE), err_ok = handle_usable(STD_ERROR_HANDLE);
    if (out_ok && err_ok) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        SetConsoleOutputCP(CP_UTF8);
        if (!out_ok) (void)std::freopen("CONOUT$", "w", stdout);
        if (!err_ok) (void)std::freopen("CONOUT$", "w", stderr);
        return;
    }
    if (!out_ok) {
        // A temporary file that goes away by itself, read back at the end of the run.
        boxed_output = std::tmpfile();
        if (boxed_output && _dup2(_fileno(boxed_output), _fileno(stdout)) == 0) {
            std::setvbuf(stdout, nullptr, _IOFBF, 4096);
            std::atexit(show_boxed_output);
        }
    }
}
#endif
