// Entry of the null programs: the command-line words go to WinMain as one text.
#include <string>

#include "app/app.h"
#include "platform/common/plat_common.h"

int main(int argc, char** argv) {
    std::string text = plat_cmdline_text(argc, argv);
    return WinMain(nullptr, nullptr, text.c_str(), 1);
}
