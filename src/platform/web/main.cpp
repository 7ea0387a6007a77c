// Entry of the page: hands the page's command-line words (none) to WinMain as one text.
#include "app/app.h"

#include <string>

#include "platform/plat_common.h"

int main(int argc, char** argv) {
    std::string text = plat_cmdline_text(argc, argv);
    return WinMain(nullptr, nullptr, text.c_str(), 1);
}
