// Starts a program the way Explorer or a shortcut starts a windowed one: no console and no
// standard handles at all. Waits for it and ends with its exit code (125 if it cannot start).
//   tq_no_handles.exe PROGRAM [ARGS]
#include <windows.h>

int main() {
    // The command line after this program's own name, as given.
    wchar_t* cmd = GetCommandLineW();
    bool quoted = false;
    for (; *cmd && (quoted || *cmd != L' '); cmd++)
        if (*cmd == L'"') quoted = !quoted;
    while (*cmd == L' ') cmd++;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;  // and every one of them null
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &si, &pi))
        return 125;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}
