// Level commands of tqtool (compile, list as JSON, check, render) and the content
// generator that compiles content/levels/*.txt into "LEVELS.DAT". Every level is read by
// the game's own loaders and checked on the game's own layout.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "game/worm.h"
#include "harness/harness.h"
#include "level_report.h"
#include "platform/headless/headless.h"
#include "platform/plat_cp1251.h"
#include "render/build.h"
#include "render/check.h"
#include "render/draw.h"
#include "tool.h"
#include "video/bind.h"
#include "video/video.h"
#include "world/levels.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

// Entries that pack provides when no generator made them, so a level may name them.
const char* const packed_music[] = {"TQ_THEME", "TQ_MOBIL", "TQ_DEATH", "TQ_RAIN", "TQ_NOISE"};

void world_ready() {
    hl_set_autokey(1);  // a loader's "press a key" must not block
    if (!scene_table) scene_table_alloc();
    if (!span_table) span_table_alloc();
    scene_table_clear();
}

// What the loaders printed on the start-up console since `mark`, to stderr.
void show_console(size_t mark) {
    const std::string& log = hl_log();
    if (log.size() > mark) std::fputs(log.c_str() + mark, stderr);
}

// The archive read when none is named: beside the program (a build tree), else the
// installed one, found from the program's folder (a moved tree) or where it was installed.
std::string default_archive() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "tq.rhf";
    const fs::path here = exe.parent_path() / "tq.rhf";
    for (const fs::path& p :
         {here, (exe.parent_path() / TQ_DATA_FROM_BIN / "tq.rhf").lexically_normal(),
          fs::path(TQ_DATA_DIR) / "tq.rhf"})
        if (fs::is_regular_file(p, ec)) return p.string();
    return here.string();
}

bool archive_open(const std::string& path, std::string& err) {
    if (!rhf_open(path.c_str())) {
        err = path + ": not a readable archive";
        return false;
    }
    uint32_t bad = rhf_load();
    rhf_close();
    if (bad) {
        err = path + ": archive data could not be read";
        return false;
    }
    return true;
}

// Loads the levels named by --file SCRIPT or --archive FILE.rhf. Returns false with a
// message when the source cannot be read at all.
struct level_source {
    std::string file, archive;
    bool from_archive() const { return file.empty(); }
};

bool parse_source(int& i, int argc, char** argv, level_source& src) {
    std::string a = argv[i];
    if ((a == "--file" || a == "--archive") && i + 1 < argc) {
        (a == "--file" ? src.file : src.archive) = argv[++i];
        return true;
    }
    return false;
}

// archive_loaded: the archive is in memory already (its images are bound; opening it again
// would free them).
bool load_levels(const level_source& src, std::string& err, bool archive_loaded = false) {
    world_ready();
    size_t mark = hl_log().size();
    if (!src.from_archive()) {
        // The reader's own notices go to standard output; keep that for the command's
        // result (the JSON of "scenes") and send them to standard error.
        std::fflush(stdout);
        int saved = dup(1);
        dup2(2, 1);
        uint8_t r = script_load(src.file.c_str());
        std::fflush(stdout);
        if (saved >= 0) dup2(saved, 1), close(saved);
        show_console(mark);
        if (r == ST_END && !levels_overflow) {
            char why[300];
            script_error_text(src.file.c_str(), why, sizeof why);
            err = why;
            return false;
        }
        return true;
    }
    if (!archive_loaded &&
        !archive_open(src.archive.empty() ? default_archive() : src.archive, err))
        return false;
    uint32_t size = 0;
    const uint8_t* stream = rhf_find_sized("LEVELS.DAT", &size);
    if (!stream) {
        err = "the archive has no LEVELS.DAT";
        return false;
    }
    levels_unpack(stream, size);
    show_console(mark);
    return true;
}

std::vector<std::string> script_warning_lines(const level_source& src) {
    if (src.from_archive()) return {};
    return level_warning_lines(src.file.c_str());
}

bool music_in_archive(const char* name, void*) {
    return rhf_find((std::string(name) + ".TKM").c_str()) != nullptr;
}

bool music_in_entries(const char* name, void* ctx) {
    const entry_map& entries = *static_cast<const entry_map*>(ctx);
    if (entries.count(std::string(name) + ".TKM")) return true;
    for (const char* m : packed_music)
        if (!std::strcmp(name, m)) return true;
    return false;
}

std::vector<uint8_t> pack_table() {
    std::vector<uint8_t> stream(levels_pack(0, scene_count, nullptr, 0));
    levels_pack(0, scene_count, stream.data(), uint32_t(stream.size()));
    return stream;
}

// ---- levels SCRIPT OUT.DAT ----

int run_levels(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqtool levels SCRIPT OUT.DAT\n");
        return 2;
    }
    std::string err;
    level_source src;
    src.file = argv[1];
    if (!load_levels(src, err)) {
        std::fprintf(stderr, "tqtool levels: %s\n", err.c_str());
        return 1;
    }
    // The game keeps the last record of its table for the demonstration scene.
    if (levels_overflow || scene_count > MAX_SCENES - 1) {
        std::fprintf(stderr, "tqtool levels: %s: more than %d levels\n", argv[1], MAX_SCENES - 1);
        return 1;
    }
    std::vector<uint8_t> stream = pack_table();
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(stream.data(), 1, stream.size(), f) != stream.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "tqtool levels: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %d levels, %zu bytes\n", argv[2], scene_count, stream.size());
    return 0;
}

// ---- scenes [--file SCRIPT | --archive FILE.rhf] ----

std::string json_text(const char* s, size_t max) {
    std::string o = "\"";
    for (size_t i = 0; i < max && s[i]; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char b[8];
        if (c == '"' || c == '\\') {
            o += '\\', o += char(c);
        } else if (c == '\n') {
            o += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            // The game's texts are Windows-1251; 0x98, which has no character, shows as the
            // replacement character.
            unsigned u = plat_cp1251_unicode(c);
            if (c >= 0x80 && !u) u = 0xFFFD;
            std::snprintf(b, sizeof b, "\\u%04x", u), o += b;
        } else {
            o += char(c);
        }
    }
    return o + "\"";
}

int run_scenes(int argc, char** argv) {
    level_source src;
    for (int i = 1; i < argc; i++)
        if (!parse_source(i, argc, argv, src)) {
            std::fprintf(stderr, "usage: tqtool scenes [--file SCRIPT | --archive FILE.rhf]\n");
            return 2;
        }
    std::string err;
    if (!load_levels(src, err)) {
        std::fprintf(stderr, "tqtool scenes: %s\n", err.c_str());
        return 1;
    }
    std::string j = "[";
    char b[256];
    for (uint16_t i = 0; i < scene_count; i++) {
        const scene& s = scene_table[i];
        std::snprintf(b, sizeof b, "%s\n  {\"level\": %d, \"name\": ", i ? "," : "", i + 1);
        j += b + json_text(s.name, sizeof s.name);
        std::snprintf(b, sizeof b,
                      ", \"time\": %d, \"growth\": %d, \"charges\": %d, \"music\": ", s.time,
                      s.growth, s.charges);
        j += b + json_text(s.music, sizeof s.music);
        j += ",\n   \"brief\": " + (s.brief ? json_text(s.brief, BRIEF_SIZE) : std::string("null"));
        if (s.start_plane)
            std::snprintf(b, sizeof b,
                          ",\n   \"start\": {\"plane\": %d, \"col\": %d, \"row\": %d, \"dir\": %d}",
                          int(s.start_plane - s.planes), s.start_col, s.start_row, s.start_dir);
        else
            std::snprintf(b, sizeof b, ",\n   \"start\": null");
        j += b;
        j += ",\n   \"planes\": [";
        for (uint16_t k = 0; k < s.plane_count; k++) {
            const plane& p = s.planes[k];
            std::snprintf(
                b, sizeof b,
                "%s\n    {\"orient\": %d, \"x\": %d, \"y\": %d, \"z\": %d, \"width\": %d, "
                "\"height\": %d}",
                k ? "," : "", p.orient, p.x, p.y, p.z, p.width, p.height);
            j += b;
        }
        j += "],\n   \"objects\": [";
        for (uint16_t k = 0; k < s.obj_count; k++) {
            const obj& o = s.objs[k];
            int pl = o.plane ? int(o.plane - s.planes) : -1;
            if (o.kind == KIND_VIS)
                std::snprintf(b, sizeof b, "%s\n    {\"kind\": \"vis\", \"x\": %u, \"y\": %u}",
                              k ? "," : "", o.aux_x, o.aux_y);
            else
                std::snprintf(
                    b, sizeof b,
                    "%s\n    {\"kind\": \"teleport\", \"plane\": %d, \"col\": %d, \"row\": "
                    "%d, \"tag\": %d, \"target\": %d, \"frames\": %d, \"period\": %d}",
                    k ? "," : "", pl, o.col, o.row, o.tag, o.target, o.frames, o.period);
            j += b;
        }
        j += "]}";
    }
    j += "\n]\n";
    std::fputs(j.c_str(), stdout);
    return 0;
}

// ---- check [--file SCRIPT | --archive FILE.rhf] ----

// A script that reads both as UTF-8 and as Windows-1251: a notice with its first word in
// both readings, so that a script saved in Windows-1251 and taken for UTF-8 is seen.
void both_readings_notice(const level_source& src) {
    if (src.from_archive() || !script_both_word[0]) return;
    std::string as_1251;
    for (const char* p = script_both_word; *p; p++) {
        uint32_t u = uint8_t(*p) < 0x80 ? uint8_t(*p) : plat_cp1251_unicode(uint8_t(*p));
        if (u < 0x80) {
            as_1251 += char(u);
        } else if (u < 0x800) {
            as_1251 += char(0xC0 | u >> 6), as_1251 += char(0x80 | (u & 0x3F));
        } else {
            as_1251 += char(0xE0 | u >> 12), as_1251 += char(0x80 | (u >> 6 & 0x3F));
            as_1251 += char(0x80 | (u & 0x3F));
        }
    }
    std::printf("%s: notice: valid both as UTF-8 and as Windows-1251, and read as UTF-8: "
                "\"%s\" would be \"%s\" in Windows-1251 (a byte-order mark makes it UTF-8 "
                "for certain; a word in small Russian letters saved in Windows-1251, in a "
                "comment say, makes it Windows-1251)\n",
                src.file.c_str(), script_both_word, as_1251.c_str());
}

int run_check(int argc, char** argv) {
    level_source src;
    for (int i = 1; i < argc; i++)
        if (!parse_source(i, argc, argv, src)) {
            std::fprintf(stderr, "usage: tqtool check [--file SCRIPT | --archive FILE.rhf]\n");
            return 2;
        }
    std::string err;
    if (!load_levels(src, err)) {
        std::printf("%s\n", err.c_str());
        both_readings_notice(src);
        return 1;
    }
    both_readings_notice(src);
    std::vector<std::string> warnings = script_warning_lines(src);
    for (const std::string& w : warnings) std::printf("%s\n", w.c_str());
    std::vector<std::string> problems =
        table_problems(src.from_archive() ? music_in_archive : nullptr, nullptr);
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    // Warnings alone leave the levels as the game plays them: the check passes.
    if (problems.empty())
        std::printf("%d levels, no problems%s\n", scene_count,
                    warnings.empty() ? ""
                    : warnings.size() == 1
                        ? ", 1 warning"
                        : (", " + std::to_string(warnings.size()) + " warnings").c_str());
    return problems.empty() ? 0 : 1;
}

// ---- render-level (--file SCRIPT | --archive FILE.rhf) LEVEL OUT.png ----

int run_render(int argc, char** argv) {
    level_source src;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; i++)
        if (!parse_source(i, argc, argv, src)) rest.push_back(argv[i]);
    if (rest.size() != 2) {
        std::fprintf(stderr,
                     "usage: tqtool render-level (--file SCRIPT | --archive FILE.rhf) LEVEL "
                     "OUT.png\n");
        return 2;
    }
    std::string err;
    // The images come from an archive even when the levels come from a script.
    std::string images = src.archive.empty() ? default_archive() : src.archive;
    if (!archive_open(images, err) || !obj_patch()) {
        std::fprintf(stderr, "tqtool render-level: %s\n",
                     err.empty() ? "the archive lacks images the game needs" : err.c_str());
        return 1;
    }
    uint32_t pal_size = 0;
    const uint8_t* pal = rhf_find_sized("TQ_PAL.COL", &pal_size);
    if (!pal || pal_size < 768) {
        std::fprintf(stderr, "tqtool render-level: the archive has no palette\n");
        return 1;
    }
    std::vector<uint8_t> palette(pal, pal + 768);
    if (!load_levels(src, err, true)) {
        std::fprintf(stderr, "tqtool render-level: %s\n", err.c_str());
        return 1;
    }
    int level = std::atoi(rest[0].c_str());
    if (level < 1 || level > scene_count) {
        std::fprintf(stderr, "tqtool render-level: no level %s (there are %d)\n", rest[0].c_str(),
                     scene_count);
        return 1;
    }
    scene* s = &scene_table[level - 1];
    check_report r;
    if (check_scene(s, level - 1, CHECK_LOAD, &r)) {
        std::fprintf(stderr, "tqtool render-level: level %d cannot be drawn: %s\n", level,
                     r.lines[0]);
        return 1;
    }
    level_picture(s);
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 768; i++) rgb[i] = uint8_t((palette[i] & 63) << 2 | (palette[i] & 63) >> 4);
    if (!hl_png_write(rest[1], v_back, SCREEN_W, SCREEN_W, SCREEN_H, rgb.data())) {
        std::fprintf(stderr, "tqtool render-level: cannot write %s\n", rest[1].c_str());
        return 1;
    }
    return 0;
}

// ---- content generator ----

bool gen_levels(const std::string& content_dir, entry_map& out, std::string& err) {
    fs::path dir = fs::path(content_dir) / "levels";
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    if (ec || files.empty()) return true;  // pack puts in its placeholder
    std::sort(files.begin(), files.end());
    world_ready();
    for (const fs::path& f : files) {
        size_t mark = hl_log().size();
        uint8_t r = script_load(f.string().c_str());
        if (r == ST_END || levels_overflow) {
            char why[300];
            script_error_text(f.string().c_str(), why, sizeof why);
            err = levels_overflow ? f.string() + ": too many levels" : std::string(why);
            return false;
        }
        if (hl_log().size() != mark) {
            err = f.string() + ": " + hl_log().substr(mark);
            return false;
        }
        // The built-in levels read exactly as written.
        level_source src;
        src.file = f.string();
        std::vector<std::string> warnings = script_warning_lines(src);
        if (!warnings.empty()) {
            err = warnings[0];
            return false;
        }
    }
    std::vector<std::string> problems = table_problems(music_in_entries, &out);
    if (!problems.empty()) {
        err = dir.string() + ":";
        for (const std::string& p : problems) err += "\n  " + p;
        return false;
    }
    out["LEVELS.DAT"] = pack_table();
    scene_table_clear();
    return true;
}

}  // namespace

TQ_TOOL_COMMAND("levels", "levels SCRIPT OUT.DAT   compile a level script to a level table",
                run_levels);
TQ_TOOL_COMMAND("scenes", "scenes [--file SCRIPT | --archive FILE.rhf]   the levels as JSON",
                run_scenes);
TQ_TOOL_COMMAND("check", "check [--file SCRIPT | --archive FILE.rhf]   validate the levels",
                run_check);
TQ_TOOL_COMMAND("render-level",
                "render-level (--file SCRIPT | --archive FILE.rhf) LEVEL OUT.png   draw a level",
                run_render);
// After the music: a level names its song, which must be among the entries by then.
TQ_CONTENT_GEN("levels", 70, gen_levels);
