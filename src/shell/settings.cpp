// The settings file "tq.cfg" (high scores, controls, speed, sound), the command line
// and the word tokenizer that the level-script reader shares.
#include "shell/settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "platform/platform.h"
#include "shell/console.h"

uint8_t* hs_table = nullptr;
char hs_name[32] = {};
uint8_t control_type = CONTROL_ABSOLUTE;
// Initial data, not a start-up default: what the program has when no file is read.
uint8_t key_map[12] = {'H', 'M', 'P', 'K', 'H', 'M', 'P', 'K', 'H', 'M', 'P', 'K'};
uint16_t step_delay = 7;
uint8_t master_volume = 8;
std::atomic<uint8_t> music_volume{48};
std::atomic<uint8_t> sfx_volume{64};
uint32_t mix_exp = 0;
uint8_t quit_flag = 0;
std::atomic<uint8_t> sound_off{0};

const char* tok_cursor = nullptr;
char tok_buf[128] = {};

char ext_file[EXT_FILE_SIZE] = {};
uint8_t ext_file_long = 0;
uint8_t ext_file_set = 0;
char replay_file[EXT_FILE_SIZE] = {};
uint8_t replay_file_set = 0;

uint8_t cmdline_report = 0;

// Where "tq.cfg" is kept: the current directory until settings_locate says otherwise.
static std::string settings_dir;  // "" for the current directory
static std::string settings_name = "tq.cfg";  // settings_dir and tq.cfg
// Empty until settings_locate: a string set before main would allocate where running out of
// memory can only abort.
static std::string settings_why;
static const uint8_t absolute_mark[4] = {'A', 'B', 'S', 'O'};

bool file_exists(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

void settings_locate(uint8_t archive_place) {
    settings_dir.clear();
    if (file_exists("tq.cfg")) {
        settings_why = "a tq.cfg was already in the current directory";
    } else if (archive_place == ARCHIVE_HERE) {
        settings_why = "the game runs portably (its archive is in the current directory)";
    } else if (archive_place == ARCHIVE_BESIDE_PROGRAM) {
        settings_why = "the game runs portably (its archive is beside the program)";
    } else if (archive_place == ARCHIVE_MISSING) {
        settings_why = "no archive was found, so the game stays in the current directory";
    } else {
        const char* missing = "the system names no folder for it";
        settings_dir = plat_user_dir(&missing);
        settings_why =
            settings_dir.empty()
                ? std::string("the game is installed, but ") + missing
                : "the game is installed: the user's data folder, made on the first write";
    }
    const std::string& prefix = settings_dir;
    settings_name = prefix + "tq.cfg";
}

const char* settings_path() {
    return settings_name.c_str();
}

const char* settings_reason() {
    return settings_why.empty() ? "the game has not looked for its archive yet"
                                : settings_why.c_str();
}

// Makes the folder and its missing parents (like mkdir -p); false when it cannot be made.
// The name is UTF-8, as every file name the game handles.
static bool make_dirs(const std::string& dir) {
    const std::filesystem::path path(std::u8string(dir.begin(), dir.end()));
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

// Reads up to size bytes over dst; a field cut short keeps the bytes it had.
static void read_field(std::FILE* f, void* dst, size_t size) {
    [[maybe_unused]] const size_t got = std::fread(dst, 1, size, f);
}

void settings_read() {
    std::FILE* f = std::fopen(settings_name.c_str(), "rb");
    settings_read_stream(f);
    if (f) std::fclose(f);
}

void settings_read_stream(std::FILE* f) {
    if (!hs_table) {
        hs_table = new (std::nothrow) uint8_t[400];
        if (!hs_table) fatal_error("! out of memory\n");
    }
    std::memset(hs_table, 0, 400);
    hs_name[0] = 0;

    step_delay = 7;
    mix_exp = 0;
    sfx_volume.store(64);
    master_volume = 8;
    music_volume.store(48);
    quit_flag = 0;
    control_type = CONTROL_ABSOLUTE;

    if (!f) return;
    // Every field is read on its own, into a copy that starts as the default.
    uint8_t control[4];
    std::memcpy(control, absolute_mark, 4);
    uint8_t delay[2] = {static_cast<uint8_t>(step_delay), static_cast<uint8_t>(step_delay >> 8)};
    uint8_t master = master_volume;
    uint8_t music = music_volume.load();
    uint8_t sfx = sfx_volume.load();

    read_field(f, hs_table, 400);
    read_field(f, control, 4);
    read_field(f, key_map, 12);
    read_field(f, delay, 2);
    read_field(f, &master, 1);
    read_field(f, &music, 1);
    read_field(f, &sfx, 1);
#ifndef TQ_V110
    uint8_t block[4] = {static_cast<uint8_t>(mix_exp), static_cast<uint8_t>(mix_exp >> 8),
                        static_cast<uint8_t>(mix_exp >> 16), static_cast<uint8_t>(mix_exp >> 24)};
    read_field(f, block, 4);
    mix_exp = block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24;
    if (mix_exp < 10 || mix_exp > 12) mix_exp = 10;
#endif

    control_type =
        (control[0] | control[1] | control[2] | control[3]) ? CONTROL_ABSOLUTE : CONTROL_RELATIVE;
    step_delay = static_cast<uint16_t>(delay[0] | delay[1] << 8);
    master_volume = master;
    music_volume.store(music);
    sfx_volume.store(sfx);
}

void settings_write() {
    uint8_t image[SETTINGS_SIZE];
    if (hs_table)
        std::memcpy(image, hs_table, 400);
    else
        std::memset(image, 0, 400);
    if (control_type == CONTROL_RELATIVE)
        std::memset(image + 400, 0, 4);
    else
        std::memcpy(image + 400, absolute_mark, 4);
    std::memcpy(image + 404, key_map, 12);
    image[416] = static_cast<uint8_t>(step_delay);
    image[417] = static_cast<uint8_t>(step_delay >> 8);
    image[418] = master_volume;
    image[419] = music_volume.load();
    image[420] = sfx_volume.load();
#ifndef TQ_V110
    for (int i = 0; i < 4; ++i) image[421 + i] = static_cast<uint8_t>(mix_exp >> (8 * i));
#endif

    settings_save_file("tq.cfg", image, sizeof image);
}

std::string settings_file_path(const char* name) {
    return settings_dir.empty() ? std::string(name) : settings_dir + "/" + name;
}

bool settings_save_file(const char* name, const uint8_t* bytes, size_t n) {
    // Written beside the stored file and renamed over it, so that a failed write (a full
    // disk, a read-only folder) leaves the old file as it was. The user's data folder is
    // made on the first write.
    if (!settings_dir.empty() && !make_dirs(settings_dir)) return false;
    std::string path = settings_file_path(name);
    std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = n == 0 || std::fwrite(bytes, 1, n, f) == n;
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // Replaces the old file in one step on every system (std::rename leaves an existing
    // file in place on Windows, so the second save there would be lost).
    auto utf8_path = [](const std::string& p) {
        return std::filesystem::path(std::u8string(p.begin(), p.end()));
    };
    std::error_code ec;
    if (ok) std::filesystem::rename(utf8_path(temp), utf8_path(path), ec);
    if (!ok || ec) {
        std::remove(temp.c_str());
        return false;
    }
    plat_file_saved(path.c_str());
    return true;
}

static bool tok_separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
}

// Stores [begin, end) as the token; a word longer than the buffer keeps its first 127
// characters (the cursor still moves past all of it).
static void tok_store(const char* begin, const char* end) {
    size_t n = static_cast<size_t>(end - begin);
    if (n > sizeof tok_buf - 1) n = sizeof tok_buf - 1;
    std::memcpy(tok_buf, begin, n);
    tok_buf[n] = 0;
}

// Finds the next word from p: [*begin, *end) is its text (without quotes), *after where
// the scan goes on. False when only separators are left (*after at the end).
static bool tok_word(const char* p, const char** begin, const char** end, const char** after) {
    while (*p && tok_separator(*p)) ++p;
    if (!*p) {
        *after = p;
        return false;
    }
    if (*p == '"') {
        *begin = ++p;
        while (*p && *p != '"' && *p != '\n' && *p != '\r') ++p;
        *end = p;
        if (*p == '"') ++p;
    } else {
        *begin = p;
        while (*p && !tok_separator(*p)) ++p;
        *end = p;
    }
    *after = p;
    return true;
}

bool next_token() {
    if (!tok_cursor) return false;
    const char *begin, *end;
    if (!tok_word(tok_cursor, &begin, &end, &tok_cursor)) return false;
    tok_store(begin, end);
    return true;
}

void cmdline_scan(const char* cmd_line) {
    tok_cursor = cmd_line;
    while (next_token()) {
        if (tok_buf[0] != '-') continue;
        if (std::strcmp(tok_buf + 1, "file") == 0) {
            // Whatever comes next is the name, taken whole (the token keeps 127 characters
            // only); with no next word the buffer still holds "-file", and that becomes
            // the name. A name too long for any path is refused at start-up.
            const char *begin = tok_buf, *end = tok_buf + std::strlen(tok_buf);
            tok_word(tok_cursor, &begin, &end, &tok_cursor);
            size_t n = size_t(end - begin);
            ext_file_long = n > sizeof ext_file - 1;
            if (ext_file_long) n = 0;
            std::memmove(ext_file, begin, n);
            ext_file[n] = 0;
            tok_store(begin, end);
            if (!ext_file_long) con_printf("* using external file: %s\n", ext_file);
            ext_file_set = static_cast<uint8_t>(ext_file_set + 1);
        } else if (std::strcmp(tok_buf + 1, "replay") == 0) {
            // The word after it names the record to watch, taken whole as -file's is; a
            // name too long for any path is dropped with a line, as is a missing one.
            const char *begin = nullptr, *end = nullptr;
            if (tok_word(tok_cursor, &begin, &end, &tok_cursor) &&
                size_t(end - begin) < sizeof replay_file) {
                std::memcpy(replay_file, begin, size_t(end - begin));
                replay_file[end - begin] = 0;
                replay_file_set = 1;
                tok_store(begin, end);
            } else if (cmdline_report) {
                std::fprintf(stderr, "tqworm: -replay needs the name of a game record\n");
            }
        } else if (std::strcmp(tok_buf + 1, "nosound") == 0) {
            con_print("* sound is disabled\n");
            sound_off.fetch_add(1);
        } else if (std::strcmp(tok_buf + 1, "integer") == 0) {
            plat_display_scaling(PLAT_SCALE_INTEGER);  // the last of the two words counts
        } else if (std::strcmp(tok_buf + 1, "stretch") == 0) {
            plat_display_scaling(PLAT_SCALE_STRETCH);
        } else if (cmdline_report && cmdline_info_option(tok_buf) == 0) {
            std::fprintf(stderr, "tqworm: unknown option %s ignored (tqworm --help lists them)\n",
                         tok_buf);
        }
    }
}

uint8_t cmdline_info_option(const char* word) {
    if (!std::strcmp(word, "-h") || !std::strcmp(word, "--help")) return CMDLINE_HELP;
    if (!std::strcmp(word, "--version")) return CMDLINE_VERSION;
    return 0;
}

uint8_t cmdline_info(const char* cmd_line) {
    tok_cursor = cmd_line;
    uint8_t wanted = 0;
    while (next_token()) {
        if (!std::strcmp(tok_buf, "-file") || !std::strcmp(tok_buf, "-replay")) {
            next_token();  // the file name, whatever it looks like
            continue;
        }
        uint8_t info = cmdline_info_option(tok_buf);
        if (info == CMDLINE_HELP) return info;
        if (info) wanted = info;
    }
    return wanted;
}
