// Windows pieces the backends share (built on Windows only): the program's own path, and
// the console that --help and --version answer in.
#pragma once

#ifdef _WIN32
#include <string>

// The running executable's full path in UTF-8; "" if unknown.
std::string plat_win_exe_path();
// Standard output and error of a GUI program: kept when the caller redirected them, else
// the console of the program that started this one, when there is one. Without either,
// what the program writes on standard output is shown in a message box when it ends.
void plat_win_console_attach();
#endif
