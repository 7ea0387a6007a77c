// The settings file "tq.cfg" (high scores, controls, speed, sound), the command line
// and the word tokenizer that the level-script reader shares.
#include "shell/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/console.h"
#include "shell/keymap.h"
#include "shell/link.h"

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

// Where "tq.cfg" is kept: the current directory until settings_locate says otherwise.
static std::string settings_dir;              // "" for the current directory
static std::string settings_name = "tq.cfg";  // settings_dir and tq.cfg
// Empty until settings_locate: a string set before main would allocate where running out of
// memory can only abort.
static std::string settings_why;
static const uint8_t absolute_mark[4] = {'A', 'B', 'S', 'O'};

bool settings_file_exists(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

void settings_locate(uint8_t archive_place) {
    settings_dir.clear();
    if (settings_file_exists("tq.cfg")) {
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

static uint16_t rd16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
static uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

settings_entry_key settings_entry_of(const uint8_t* record) {
    settings_entry_key k;
    const char* name = reinterpret_cast<const char*>(record);
    k.name.assign(name, strnlen(name, HS_NAME_SIZE - 1));
    k.level = rd16(record + HS_LEVEL_AT);
    k.score = rd32(record + HS_SCORE_AT);
    return k;
}

static bool same_entry(const uint8_t* a, const uint8_t* b) {
    return rd32(a + HS_SCORE_AT) == rd32(b + HS_SCORE_AT) &&
           rd16(a + HS_LEVEL_AT) == rd16(b + HS_LEVEL_AT) &&
           strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                   HS_NAME_SIZE) == 0;
}

// The entries seen in the folder's table during this run, by their 40 bytes.
static std::vector<std::array<uint8_t, HS_RECORD_SIZE>> hs_seen;

static void hs_note_seen(const uint8_t* table) {
    for (int r = 0; r < HS_RECORDS; r++) {
        const uint8_t* rec = table + r * HS_RECORD_SIZE;
        if (rd32(rec + HS_SCORE_AT) == 0) continue;
        bool known = false;
        for (const auto& s : hs_seen) known = known || same_entry(s.data(), rec);
        if (known) continue;
        std::array<uint8_t, HS_RECORD_SIZE> copy;
        std::memcpy(copy.data(), rec, HS_RECORD_SIZE);
        hs_seen.push_back(copy);
    }
}

bool settings_entry_seen(const settings_entry_key& key) {
    for (const auto& s : hs_seen) {
        settings_entry_key k = settings_entry_of(s.data());
        if (k.score == key.score && k.level == key.level && k.name == key.name) return true;
    }
    return false;
}

// An entry the game can write: a name ending within its field, a level it can reach, a
// score it can make; or an empty one (all three zero).
static bool hs_entry_valid(const uint8_t* rec) {
    uint32_t score = rd32(rec + HS_SCORE_AT);
    uint16_t level = rd16(rec + HS_LEVEL_AT);
    if (score == 0) return rec[0] == 0 && level == 0;
    return std::memchr(rec, 0, HS_NAME_SIZE) != nullptr && level >= 1 && level <= HS_LEVEL_MAX &&
           score <= HS_SCORE_MAX;
}

// Keeps the entries the game could have written, best first (a stable sort, so that equal
// scores keep their order); the others go and the empty ones follow. A table that is
// already so stays byte for byte. Returns the entries dropped; *reordered when the order
// had to change.
static int hs_table_clean(uint8_t* table, bool* reordered) {
    *reordered = false;
    std::vector<const uint8_t*> kept;
    int dropped = 0;
    bool in_order = true;
    uint32_t last = 0xFFFFFFFF;
    for (int r = 0; r < HS_RECORDS; r++) {
        const uint8_t* rec = table + r * HS_RECORD_SIZE;
        if (!hs_entry_valid(rec)) {
            dropped++;
            continue;
        }
        uint32_t score = rd32(rec + HS_SCORE_AT);
        if (score > last || (score > 0 && last == 0)) in_order = false;
        last = score;
        if (score) kept.push_back(rec);
    }
    if (dropped == 0 && in_order) return 0;
    *reordered = !in_order;
    std::stable_sort(kept.begin(), kept.end(), [](const uint8_t* a, const uint8_t* b) {
        return rd32(a + HS_SCORE_AT) > rd32(b + HS_SCORE_AT);
    });
    uint8_t out[HS_RECORDS * HS_RECORD_SIZE] = {};
    for (size_t i = 0; i < kept.size(); i++)
        std::memcpy(out + i * HS_RECORD_SIZE, kept[i], HS_RECORD_SIZE);
    std::memcpy(table, out, sizeof out);
    return dropped;
}

// The fields after the table, as values: what the file holds and what the game writes.
struct settings_fields {
    uint8_t control = CONTROL_ABSOLUTE;
    uint8_t keys[12] = {};
    uint16_t delay = 7;
    uint8_t master = 8, music = 48, sfx = 64;
    uint32_t mix = 10;
};

static bool keys_valid(const uint8_t* keys) {
    // A key's scan code: the top bit would be its release, 0 no key at all.
    for (int i = 0; i < 12; i++)
        if (keys[i] == 0 || keys[i] > 0x7F) return false;
    return true;
}
static bool volume_valid(uint8_t v) {
    return v <= 64 && v % 4 == 0;
}

// Which fields of a file hold a value the game never writes.
enum : uint32_t {
    BAD_CONTROL = 1,
    BAD_KEYS = 2,
    BAD_SPEED = 4,
    BAD_MASTER = 8,
    BAD_MUSIC = 16,
    BAD_SFX = 32,
    BAD_MIX = 64,
};

// Checks the fields of a file (n bytes at file), puts what is wrong back to the defaults in
// *out and says which in the result. Fields the file does not reach keep out's values,
// and a field cut short takes the bytes that are there over them.
static uint32_t fields_read(const uint8_t* file, size_t n, settings_fields* out) {
    uint8_t b[SETTINGS_SIZE];
    std::memcpy(b + 400, "ABSO", 4);
    std::memcpy(b + 404, out->keys, 12);
    b[416] = uint8_t(out->delay);
    b[417] = uint8_t(out->delay >> 8);
    b[418] = out->master;
    b[419] = out->music;
    b[420] = out->sfx;
#ifndef TQ_V110
    for (int i = 0; i < 4; i++) b[421 + i] = uint8_t(out->mix >> (8 * i));
#endif
    if (n > 400) std::memcpy(b + 400, file + 400, std::min<size_t>(n, SETTINGS_SIZE) - 400);
    const settings_fields defaults;
    uint32_t bad = 0;
    if (n > 400) {
        if (rd32(b + 400) == 0)
            out->control = CONTROL_RELATIVE;
        else if (std::memcmp(b + 400, absolute_mark, 4) == 0 || n < 404)
            out->control = CONTROL_ABSOLUTE;
        else
            bad |= BAD_CONTROL, out->control = defaults.control;
    }
    if (n > 404) {
        if (keys_valid(b + 404))
            std::memcpy(out->keys, b + 404, 12);
        else
            bad |= BAD_KEYS, std::memcpy(out->keys, key_defaults, 12);
    }
    if (n > 416) {
        uint16_t d = rd16(b + 416);
        if (d >= 1 && d <= 20)
            out->delay = d;
        else
            bad |= BAD_SPEED, out->delay = defaults.delay;
    }
    if (n > 418) {
        if (b[418] <= 15)
            out->master = b[418];
        else
            bad |= BAD_MASTER, out->master = defaults.master;
    }
    if (n > 419) {
        if (volume_valid(b[419]))
            out->music = b[419];
        else
            bad |= BAD_MUSIC, out->music = defaults.music;
    }
    if (n > 420) {
        if (volume_valid(b[420]))
            out->sfx = b[420];
        else
            bad |= BAD_SFX, out->sfx = defaults.sfx;
    }
#ifndef TQ_V110
    if (n > 421) {
        uint32_t m = rd32(b + 421);
        if (m >= 10 && m <= 12)
            out->mix = m;
        else
            bad |= BAD_MIX, out->mix = defaults.mix;
    }
#endif
    return bad;
}

// The settings of this run as the fields the file holds.
static settings_fields fields_now() {
    settings_fields f;
    f.control = control_type == CONTROL_RELATIVE ? CONTROL_RELATIVE : CONTROL_ABSOLUTE;
    std::memcpy(f.keys, key_map, 12);
    f.delay = step_delay;
    f.master = master_volume;
    f.music = music_volume.load();
    f.sfx = sfx_volume.load();
    // Before mix_prepare the block is 0, which it would make 10.
    f.mix = mix_exp ? mix_exp : 10;
    return f;
}

static void fields_image(const settings_fields& f, uint8_t* image) {
    if (f.control == CONTROL_RELATIVE)
        std::memset(image + 400, 0, 4);
    else
        std::memcpy(image + 400, absolute_mark, 4);
    std::memcpy(image + 404, f.keys, 12);
    image[416] = static_cast<uint8_t>(f.delay);
    image[417] = static_cast<uint8_t>(f.delay >> 8);
    image[418] = f.master;
    image[419] = f.music;
    image[420] = f.sfx;
#ifndef TQ_V110
    for (int i = 0; i < 4; ++i) image[421 + i] = static_cast<uint8_t>(f.mix >> (8 * i));
#endif
}

// The fields as this run read them, to tell what it changed; the bytes last read or
// written, to tell whether there is anything to save.
static settings_fields fields_as_read;
static uint8_t image_as_kept[SETTINGS_SIZE];
static std::string reset_text;

static void image_now(uint8_t* image) {
    if (hs_table)
        std::memcpy(image, hs_table, 400);
    else
        std::memset(image, 0, 400);
    fields_image(fields_now(), image);
}

// At most this much of a stored file is read (a real one is 425 bytes).
constexpr size_t SETTINGS_READ_MAX = 65536;

static std::vector<uint8_t> read_stream(std::FILE* f) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t got;
    while (bytes.size() < SETTINGS_READ_MAX && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + std::min(got, SETTINGS_READ_MAX - bytes.size()));
    return bytes;
}

void settings_read() {
    std::FILE* f = std::fopen(settings_name.c_str(), "rb");
    settings_read_stream(f);
    if (f) std::fclose(f);
    if (reset_text.empty()) return;
    // The list under the line, indented, broken between its items to fit the console.
    std::string text = "* tq.cfg held values the game never writes; back to the defaults:\n";
    std::string line = " ";
    for (size_t from = 0; from < reset_text.size();) {
        size_t end = std::min(reset_text.find(", ", from), reset_text.size());
        std::string item = reset_text.substr(from, end - from);
        if (line.size() > 1 && line.size() + item.size() > 74) {
            text += line + ",\n";
            line = " ";
        }
        line += (line.size() > 1 ? ", " : " ") + item;
        from = end + 2;
    }
    con_print((text + line + "\n").c_str());
}

const char* settings_reset_text() {
    return reset_text.c_str();
}

void settings_read_stream(std::FILE* f) {
    if (!hs_table) {
        hs_table = new (std::nothrow) uint8_t[400];
        if (!hs_table) fatal_error("! out of memory\n");
    }
    std::memset(hs_table, 0, 400);
    hs_name[0] = 0;
    quit_flag = 0;
    reset_text.clear();
    hs_seen.clear();

    settings_fields fields;
    std::memcpy(fields.keys, key_map, 12);
    fields.mix = 0;
    uint32_t bad = 0;
    int dropped = 0;
    bool reordered = false;
    if (f) {
        std::vector<uint8_t> file = read_stream(f);
        if (!file.empty())  // an empty file has no bytes to copy (and no data pointer)
            std::memcpy(hs_table, file.data(), std::min<size_t>(file.size(), 400));
        // An entry the file ends inside is no entry (its score would lack its high bytes).
        if (size_t cut = file.size() % HS_RECORD_SIZE; file.size() < 400 && cut) {
            uint8_t* rec = hs_table + file.size() - cut;
            if (std::any_of(rec, rec + cut, [](uint8_t v) { return v != 0; })) dropped = 1;
            std::memset(rec, 0, cut);
        }
        dropped += hs_table_clean(hs_table, &reordered);
        bad = fields_read(file.data(), file.size(), &fields);
#ifndef TQ_V110
        // Whenever the file could be opened, also when it ends before the field.
        if (fields.mix < 10 || fields.mix > 12) fields.mix = 10;
#endif
    }
    control_type = fields.control;
    std::memcpy(key_map, fields.keys, 12);
    step_delay = fields.delay;
    master_volume = fields.master;
    music_volume.store(fields.music);
    sfx_volume.store(fields.sfx);
    mix_exp = fields.mix;  // the earlier build has no such field: 0 there

    fields_as_read = fields_now();
    image_now(image_as_kept);
    hs_note_seen(hs_table);

    const char* words[] = {"control type", "keys",           "speed",     "master volume",
                           "music volume", "effects volume", "mix buffer"};
    for (size_t i = 0; i < std::size(words); i++)
        if (bad & (1u << i)) reset_text += std::string(reset_text.empty() ? "" : ", ") + words[i];
    if (dropped)
        reset_text += std::string(reset_text.empty() ? "" : ", ") + std::to_string(dropped) +
                      (dropped == 1 ? " hall-of-fame entry" : " hall-of-fame entries");
    if (reordered)
        reset_text += std::string(reset_text.empty() ? "" : ", ") + "the hall of fame's order";
}

bool settings_changed() {
    uint8_t image[SETTINGS_SIZE];
    image_now(image);
    return std::memcmp(image, image_as_kept, SETTINGS_SIZE) != 0;
}

// Merges the entries of a stored table (cleaned) into this run's: those this one lacks
// join it, best first; this run's own come first among equal scores. Only the ten best
// stay. Returns whether the table changed.
static bool hs_merge(const uint8_t* stored) {
    std::vector<const uint8_t*> ours, extra;
    for (int r = 0; r < HS_RECORDS; r++)
        if (rd32(hs_table + r * HS_RECORD_SIZE + HS_SCORE_AT)) ours.push_back(hs_table + r * 40);
    std::vector<bool> matched(ours.size(), false);
    for (int r = 0; r < HS_RECORDS; r++) {
        const uint8_t* rec = stored + r * HS_RECORD_SIZE;
        if (rd32(rec + HS_SCORE_AT) == 0) continue;
        bool found = false;
        for (size_t i = 0; i < ours.size() && !found; i++)
            if (!matched[i] && same_entry(ours[i], rec)) matched[i] = found = true;
        if (!found) extra.push_back(rec);
    }
    if (extra.empty()) return false;
    std::vector<const uint8_t*> all = ours;
    all.insert(all.end(), extra.begin(), extra.end());
    std::stable_sort(all.begin(), all.end(), [](const uint8_t* a, const uint8_t* b) {
        return rd32(a + HS_SCORE_AT) > rd32(b + HS_SCORE_AT);
    });
    uint8_t out[HS_RECORDS * HS_RECORD_SIZE] = {};
    for (size_t i = 0; i < all.size() && i < HS_RECORDS; i++)
        std::memcpy(out + i * HS_RECORD_SIZE, all[i], HS_RECORD_SIZE);
    if (std::memcmp(out, hs_table, sizeof out) == 0) return false;
    std::memcpy(hs_table, out, sizeof out);
    return true;
}

bool settings_write() {
    std::vector<uint8_t> stored;
    if (std::FILE* f = std::fopen(settings_name.c_str(), "rb")) {
        stored = read_stream(f);
        std::fclose(f);
    }
    settings_fields fields = fields_now();
    if (!stored.empty()) {
        uint8_t table[400] = {};
        std::memcpy(table, stored.data(), std::min<size_t>(stored.size(), 400));
        bool reordered;
        hs_table_clean(table, &reordered);
        if (hs_table) {
            hs_note_seen(hs_table);
            hs_note_seen(table);
            hs_merge(table);
        }
        // What this run did not change keeps the value another copy may have saved since.
        settings_fields theirs = fields_as_read;
        uint32_t bad = fields_read(stored.data(), stored.size(), &theirs);
        if (!(bad & BAD_CONTROL) && fields.control == fields_as_read.control)
            fields.control = theirs.control;
        if (!(bad & BAD_KEYS) && std::memcmp(fields.keys, fields_as_read.keys, 12) == 0)
            std::memcpy(fields.keys, theirs.keys, 12);
        if (!(bad & BAD_SPEED) && fields.delay == fields_as_read.delay) fields.delay = theirs.delay;
        if (!(bad & BAD_MASTER) && fields.master == fields_as_read.master)
            fields.master = theirs.master;
        if (!(bad & BAD_MUSIC) && fields.music == fields_as_read.music) fields.music = theirs.music;
        if (!(bad & BAD_SFX) && fields.sfx == fields_as_read.sfx) fields.sfx = theirs.sfx;
        if (!(bad & BAD_MIX) && fields.mix == fields_as_read.mix) fields.mix = theirs.mix;
    }

    // This build's fields, then whatever the file holds after them (a later build's).
    std::vector<uint8_t> image(SETTINGS_SIZE);
    if (hs_table)
        std::memcpy(image.data(), hs_table, 400);
    else
        std::memset(image.data(), 0, 400);
    fields_image(fields, image.data());
    if (stored.size() > SETTINGS_SIZE)
        image.insert(image.end(), stored.begin() + SETTINGS_SIZE, stored.end());
    if (!settings_save_file("tq.cfg", image.data(), image.size())) return false;
    image_now(image_as_kept);
    if (hs_table) hs_note_seen(hs_table);
    return true;
}

std::string settings_file_path(const char* name) {
    if (settings_dir.empty()) return name;
    // The folder may come with its separator already (the user's folder of an installed game).
    char last = settings_dir.back();
    return settings_dir + (last == '/' || last == '\\' ? "" : "/") + name;
}

// The failed saves of this run, by file name.
static std::map<std::string, std::string> save_failures;
static std::string save_failure_text;

const char* settings_save_failure() {
    auto it = save_failures.find("tq.cfg");
    if (it == save_failures.end()) it = save_failures.begin();
    save_failure_text = it == save_failures.end() ? "" : it->second;
    return save_failure_text.c_str();
}

bool settings_save_file(const char* name, const uint8_t* bytes, size_t n) {
    // Written beside the stored file and renamed over it, so that a failed write (a full
    // disk, a read-only folder) leaves the old file as it was. The user's data folder is
    // made on the first write.
    std::string path = settings_file_path(name);
    char why[128] = "the folder cannot be made";
    bool ok = (settings_dir.empty() || make_dirs(settings_dir)) &&
              plat_file_replace(path.c_str(), bytes, n, why, sizeof why);
    if (!ok) {
        std::string full = path;
        if (full.find('/') == std::string::npos) {
            std::error_code ec;
            std::filesystem::path cwd = std::filesystem::current_path(ec);
            if (!ec) full = (cwd / full).string();
        }
        save_failures[name] = full + ": " + why;
        std::fprintf(stderr, "tqworm: cannot save %s: %s\n", full.c_str(), why);
        std::fflush(stderr);
        return false;
    }
    save_failures.erase(name);
    plat_file_saved(path.c_str());
    return true;
}
