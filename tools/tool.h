// tqtool's plumbing: each command and each content generator registers itself from
// its own file, so the tool grows without a central list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using tool_fn = int (*)(int argc, char** argv);  // argv[0] is the command name

struct tool_command {
    const char* name;
    const char* usage;  // one line, shown by "tqtool help"
    tool_fn run;
};

// Entries of the archive being packed, by name (sorted, so packing is deterministic).
using entry_map = std::map<std::string, std::vector<uint8_t>>;

// A content generator: reads its sources under content_dir and adds entries.
// Returns false and sets err (naming the file) on a bad source.
using content_fn = bool (*)(const std::string& content_dir, entry_map& out, std::string& err);

struct content_gen {
    const char* name;
    int order;  // generators run in ascending order; later ones may read earlier entries
    content_fn run;
};

std::vector<tool_command>& tool_commands();
std::vector<content_gen>& content_gens();

struct tool_register {
    tool_register(const tool_command& c) { tool_commands().push_back(c); }
    tool_register(const content_gen& g) { content_gens().push_back(g); }
};

#define TQ_CAT2(a, b) a##b
#define TQ_CAT(a, b) TQ_CAT2(a, b)
// TQ_TOOL_COMMAND("pack", "pack CONTENT_DIR OUT.rhf", run_pack);
#define TQ_TOOL_COMMAND(name, usage, fn)             \
    static tool_register TQ_CAT(tq_cmd_, __LINE__) { \
        tool_command {                               \
            name, usage, fn                          \
        }                                            \
    }
// TQ_CONTENT_GEN("palette", 10, gen_palette);
#define TQ_CONTENT_GEN(name, order, fn)              \
    static tool_register TQ_CAT(tq_gen_, __LINE__) { \
        content_gen {                                \
            name, order, fn                          \
        }                                            \
    }
