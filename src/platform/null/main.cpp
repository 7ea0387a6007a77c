// Entry of the null programs: the null backend's own options come first, the rest of the
// command-line words go to WinMain as one text.
//   --close-after MS   a close request MS milliseconds after the start
//   --close-when FILE  a close request as soon as FILE exists (a file the game writes)
//   --press-every MS   Enter pressed every MS milliseconds until then
//   --report           what the run did, on standard error at exit
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/common/plat_common.h"
#include "platform/null/null_state.h"

static bool milliseconds(const char* text, uint32_t* out) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v == 0 || v > 86400000ul || text[0] == '-') return false;
    *out = uint32_t(v);
    return true;
}

int main(int argc, char** argv) {
    int i = 1;
    for (; i < argc; i++) {
        bool timed =
            !std::strcmp(argv[i], "--close-after") || !std::strcmp(argv[i], "--press-every");
        if (timed) {
            uint32_t* to = argv[i][2] == 'c' ? &null_close_after_ms : &null_press_every_ms;
            if (i + 1 >= argc || !milliseconds(argv[i + 1], to)) {
                std::fprintf(stderr, "%s: %s takes milliseconds (1..86400000)\n", argv[0], argv[i]);
                return 2;
            }
            i++;
        } else if (!std::strcmp(argv[i], "--close-when")) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fprintf(stderr, "%s: --close-when takes a file's name\n", argv[0]);
                return 2;
            }
            null_close_when = argv[++i];
        } else if (!std::strcmp(argv[i], "--report")) {
            null_report = 1;
        } else {
            break;
        }
    }
    // The program's own name stays first, as plat_cmdline_text expects.
    argv[i - 1] = argv[0];
    std::string text = plat_cmdline_text(argc - (i - 1), argv + (i - 1));
    return WinMain(nullptr, nullptr, text.c_str(), 1);
}
