// The answer to --help and --version: standard output, or on Windows a message box when the
// program has nowhere else to show it.
#include <cstdio>

#include "platform/common/plat_win32.h"
#include "platform/platform.h"

void plat_info_text(const char* text) {
#ifdef _WIN32
    if (plat_win_info_box(text)) return;
#endif
    std::fputs(text, stdout);
    std::fflush(stdout);
}
