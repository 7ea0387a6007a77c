// Start-up's levels: the external script named with -file or the archive's "LEVELS.DAT",
// the checks that refuse a level the program cannot play, then the demonstration scene.
#include "world/levels.h"

#include <cstdio>
#include <vector>

#include "app/app.h"
#include "archive/rhf.h"
#include "render/check.h"
#include "shell/console.h"
#include "shell/replay.h"
#include "shell/settings.h"
#include "world/world.h"

void app_levels_verify() {
    if (levels_overflow || scene_count > MAX_SCENES - 1) {
        char text[96];
        std::snprintf(text, sizeof text, "\n! too many levels: at most %d fit beside the demo\n",
                      MAX_SCENES - 1);
        fatal_error(text);
    }
    if (scene_count == 0) fatal_error("\n! no levels to play\n");
    for (uint16_t i = 0; i < scene_count; i++) {
        check_report r;
        if (check_scene(&scene_table[i], i, CHECK_LOAD, &r)) {
            char text[200];
            std::snprintf(text, sizeof text, "\n! level %d \"%.31s\": %s\n", i + 1,
                          scene_table[i].name, r.lines[0]);
            fatal_error(text);
        }
    }
}

// The digest of a level script's bytes, for the game records made on it.
static void levels_digest_script(const char* path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path, "rb")) {
        uint8_t buf[16384];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + got);
        std::fclose(f);
    }
    rp_set_levels(RP_LEVELS_SCRIPT, rp_digest(bytes.data(), bytes.size()), path);
}

void app_levels_startup() {
    con_print(". processing levels...");
    if (ext_file_set && ext_file_long) {
        char text[96];
        std::snprintf(text, sizeof text, "\n! external file name longer than %d characters\n",
                      int(EXT_FILE_SIZE - 1));
        fatal_error(text);
    }
    if (ext_file_set) {
        script_echo = 1;
        uint8_t r = script_load(ext_file);
        script_echo = 0;
        levels_digest_script(ext_file);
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
        levels_unpack(stream, size);
        rp_set_levels(RP_LEVELS_ARCHIVE, rp_digest(stream, size), nullptr);
    }
    if (world_nomem) fatal_error("\n! out of memory\n");
    app_levels_verify();
    con_print("OK\n");
    if (!demo_scene()) fatal_error("! out of memory\n");
}
