// Start-up's levels: the external script named with -file or the archive's "LEVELS.DAT",
// the checks that refuse a level the program cannot play, then the demonstration scene.
#include "world/levels.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "archive/rhf.h"
#include "render/check.h"
#include "shell/cmdline.h"
#include "shell/console.h"
#include "shell/link.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "world/world.h"

bool app_levels_check(std::string& why) {
    char text[200];
    if (levels_overflow || scene_count > MAX_SCENES - 1) {
        std::snprintf(text, sizeof text, "too many levels: at most %d fit beside the demo",
                      MAX_SCENES - 1);
        why = text;
        return false;
    }
    if (scene_count == 0) {
        why = "no levels to play";
        return false;
    }
    for (uint16_t i = 0; i < scene_count; i++) {
        check_report r;
        if (check_scene(&scene_table[i], i, CHECK_LOAD, &r)) {
            std::snprintf(text, sizeof text, "level %d \"%.31s\": %s", i + 1, scene_table[i].name,
                          r.lines[0]);
            why = text;
            return false;
        }
    }
    return true;
}

void app_levels_verify() {
    std::string why;
    if (!app_levels_check(why)) fatal_error(("\n! " + why + "\n").c_str());
}

// The levels in use: the archive's, or a level script's bytes and name (from -file, a link
// or a dropped file), so that they can be built again after a script that was refused.
static uint8_t levels_kind = RP_LEVELS_ARCHIVE;
static std::vector<uint8_t> levels_script;
static std::string levels_script_name;

// Builds the levels in use again, with the demonstration scene after them.
static void levels_rebuild() {
    scene_table_clear();
    if (levels_kind == RP_LEVELS_SCRIPT) {
        script_read_bytes(levels_script.data(), levels_script.size(), levels_script_name.c_str());
        rp_set_levels(RP_LEVELS_SCRIPT, rp_digest(levels_script.data(), levels_script.size()),
                      levels_script_name.c_str());
    } else {
        uint32_t size = 0;
        const uint8_t* stream = rhf_find_sized("LEVELS.DAT", &size);
        levels_unpack(stream, size);
        rp_set_levels(RP_LEVELS_ARCHIVE, rp_digest(stream, size), nullptr);
    }
    if (world_nomem || !demo_scene()) fatal_error("! out of memory\n");
}

bool app_levels_from_script(const uint8_t* bytes, size_t n, const char* name, std::string& why) {
    scene_table_clear();
    uint8_t r = script_read_bytes(bytes, n, name);
    bool ok = true;
    if (world_nomem) {
        why = "out of memory";
        ok = false;
    } else if (r == ST_END && !levels_overflow) {
        char text[300];
        script_error_text(name, text, sizeof text);
        why = text;
        ok = false;
    }
    if (ok) ok = app_levels_check(why);
    if (!ok) {
        levels_rebuild();
        return false;
    }
    levels_kind = RP_LEVELS_SCRIPT;
    levels_script.assign(bytes, bytes + n);
    levels_script_name = name;
    rp_set_levels(RP_LEVELS_SCRIPT, rp_digest(bytes, n), name);
    if (!demo_scene()) fatal_error("! out of memory\n");
    return true;
}

const uint8_t* app_levels_script(size_t* n) {
    if (levels_kind != RP_LEVELS_SCRIPT) return nullptr;
    *n = levels_script.size();
    return levels_script.data();
}

// The level script's bytes are kept: their digest goes into the game records made on them,
// and they build the levels again after a refused script.
static void levels_keep_script(const char* path) {
    levels_script.clear();
    if (std::FILE* f = std::fopen(path, "rb")) {
        uint8_t buf[16384];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
            levels_script.insert(levels_script.end(), buf, buf + got);
        std::fclose(f);
    }
    levels_kind = RP_LEVELS_SCRIPT;
    const char* base = std::strrchr(path, '/');
    levels_script_name = base ? base + 1 : path;
    rp_set_levels(RP_LEVELS_SCRIPT, rp_digest(levels_script.data(), levels_script.size()), path);
}

void app_levels_startup() {
    con_print(". processing levels...");
    if (ext_file_set && ext_file_long) {
        char text[96];
        std::snprintf(text, sizeof text, "\n! external file name longer than %d characters\n",
                      int(EXT_FILE_SIZE - 1));
        fatal_error(text);
    }
    if (ext_file_set && !cmdline_file_link.empty()) {
        // -file with a link: its level script, read as a file of that name would be.
        uint8_t kind = LK_NONE;
        std::string why;
        if (!link_decode(cmdline_file_link.data(), cmdline_file_link.size(), &kind, levels_script,
                         why)) {
            why = "the link of -file: " + why;
            con_printf("\n! %s\n", why.c_str());
            fatal_error_why("! cannot read the external file\n", why.c_str());
        }
        levels_kind = RP_LEVELS_SCRIPT;
        levels_script_name = ext_file;
        rp_set_levels(RP_LEVELS_SCRIPT, rp_digest(levels_script.data(), levels_script.size()),
                      ext_file);
    }
    if (ext_file_set) {
        script_echo = 1;
        uint8_t r = cmdline_file_link.empty()
                        ? script_load(ext_file)
                        : script_read_bytes(levels_script.data(), levels_script.size(), ext_file);
        script_echo = 0;
        if (cmdline_file_link.empty()) levels_keep_script(ext_file);
        if (r == ST_END && !levels_overflow && !world_nomem) {
            // Why first, naming the file and its line, then the refusal itself.
            char why[300];
            script_error_text(ext_file, why, sizeof why);
            con_printf("\n! %s\n", why);
            fatal_error_why("! syntax error in external file\n", why);
        }
    } else {
        uint32_t size = 0;
        const uint8_t* stream = rhf_find_sized("LEVELS.DAT", &size);
        if (!stream) archive_fatal("\n! LEVELS.DAT not found\n", "no entry LEVELS.DAT");
        script_echo = 1;
        levels_unpack(stream, size);
        script_echo = 0;
        rp_set_levels(RP_LEVELS_ARCHIVE, rp_digest(stream, size), nullptr);
    }
    if (world_nomem) fatal_error("\n! out of memory\n");
    app_levels_verify();
    con_print("OK\n");
    if (!demo_scene()) fatal_error("! out of memory\n");
}
