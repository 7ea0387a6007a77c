// tqtool: the content and modding tool. Commands register themselves (tool.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/menu.h"
#include "platform/common/plat_win32.h"
#include "tool.h"

// Keeps the registries of commands and content generators and runs the command named by the first
// argument. Each registry is a static inside its function, built on the first call, so static
// initialisers in other files can register before main whatever order they run in.
std::vector<tool_command>& tool_commands() {
    static std::vector<tool_command> commands;
    return commands;
}

std::vector<content_gen>& content_gens() {
    static std::vector<content_gen> gens;
    return gens;
}

// The commands, to standard output when asked for, to standard error after a mistake.
static void usage(std::FILE* out) {
    std::vector<tool_command> cs = tool_commands();
    std::sort(cs.begin(), cs.end(), [](const tool_command& a, const tool_command& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    std::fprintf(out, "usage: tqtool COMMAND ...\n");
    for (const tool_command& c : cs) std::fprintf(out, "  tqtool %s\n", c.usage);
    std::fprintf(out, "  tqtool --version   the version of the game it builds content for\n");
}

int main(int argc, char** argv) {
#ifdef _WIN32
    plat_win_console_utf8();  // names and texts are printed as UTF-8
#endif
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
        usage(stdout);
        return 0;
    }
    // The version of the game whose readers it shares, as the games print it.
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("%s\n", menu_version);
        return 0;
    }
    for (const tool_command& c : tool_commands())
        if (!std::strcmp(c.name, argv[1])) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "tqtool: unknown command '%s'\n", argv[1]);
    usage(stderr);
    return 2;
}
