// Entry of the windowed programs: hands the command-line words to WinMain as one text.
#include <string>

#include "app/app.h"
#include "platform/common/plat_common.h"
#include "platform/common/plat_win32.h"
#include "platform/sdl/sdl_state.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    // A GUI program has no console of its own: --help and --version answer in the one that
    // started it, or in a message box.
    plat_win_console_attach();
#endif
    std::string text = plat_cmdline_text(argc, argv);
    int code = WinMain(nullptr, nullptr, text.c_str(), 1);
    // WinMain comes back without a window after answering --help or --version (a success)
    // and when the window could not be opened (the reason is on standard error by then):
    // a failure for whoever started the program.
    return sdl_window_failed ? 1 : code;
}
