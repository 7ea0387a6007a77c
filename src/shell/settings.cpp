// The settings file "tq.cfg" (high scores, controls, speed, sound), the command line
// and the word tokenizer that the level-script reader shares.
#include "shell/settings.h"

#include <cstdio>
#include <cstring>
#include <new>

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

char ext_file[128] = {};
uint8_t ext_file_set = 0;

static const char settings_name[] = "tq.cfg";
static const char settings_temp[] = "tq.cfg.new";
static const uint8_t absolute_mark[4] = {'A', 'B', 'S', 'O'};

// Reads up to size bytes over dst; a field cut short keeps the bytes it had.
static void read_field(std::FILE* f, void* dst, size_t size) {
    (void)std::fread(dst, 1, size, f);
}

void settings_read() {
    std::FILE* f = std::fopen(settings_name, "rb");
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

    // Written beside the stored file and renamed over it, so that a failed write (a full
    // disk, a read-only folder) leaves the old settings and high scores as they were.
    std::FILE* f = std::fopen(settings_temp, "wb");
    if (!f) return;
    bool ok = std::fwrite(image, 1, sizeof image, f) == sizeof image;
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(settings_temp, settings_name) != 0) {
        std::remove(settings_temp);
        return;
    }
    plat_file_saved(settings_name);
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

bool next_token() {
    if (!tok_cursor) return false;
    const char* p = tok_cursor;
    while (*p && tok_separator(*p)) ++p;
    if (!*p) {
        tok_cursor = p;
        return false;
    }
    if (*p == '"') {
        const char* begin = ++p;
        while (*p && *p != '"' && *p != '\n' && *p != '\r') ++p;
        tok_store(begin, p);
        if (*p == '"') ++p;
    } else {
        const char* begin = p;
        while (*p && !tok_separator(*p)) ++p;
        tok_store(begin, p);
    }
    tok_cursor = p;
    return true;
}

void cmdline_scan(const char* cmd_line) {
    tok_cursor = cmd_line;
    while (next_token()) {
        if (tok_buf[0] != '-') continue;
        if (std::strcmp(tok_buf + 1, "file") == 0) {
            // Whatever comes next is the name; with no next word the buffer still holds
            // "-file", and that becomes the name.
            next_token();
            std::memcpy(ext_file, tok_buf, sizeof ext_file);
            ext_file[sizeof ext_file - 1] = 0;
            con_printf("* using external file: %s\n", ext_file);
            ext_file_set = static_cast<uint8_t>(ext_file_set + 1);
        } else if (std::strcmp(tok_buf + 1, "nosound") == 0) {
            con_print("* sound is disabled\n");
            sound_off.fetch_add(1);
        }
    }
}
