// Windows pieces the backends share (built on Windows only): the program's own path, the
// console that --help and --version answer in, and its code page.
#pragma once

#ifdef _WIN32
#include <string>

// The running executable's full path in UTF-8; "" if unknown.
std::string plat_win_exe_path();
// Standard output and error of a GUI program: kept when the caller redirected them, else
// the console of the program that started this one, when there is one.
void plat_win_console_attach();
// Shows text (UTF-8) in a message box when standard output leads nowhere (no descriptor,
// no handle): true when it did. With TQ_INFO_BOX_COPY=FILE the text also goes to FILE, for
// the test that looks for the box.
bool plat_win_info_box(const char* text);
// A console program's text is UTF-8: the console shows it so while the program runs, and
// gets its own code page back at the end.
void plat_win_console_utf8();
#endif
