// The hall of fame: a qualifying score makes room in the table and takes the name typed
// in a small entry field; then all ten records are listed until a key is pressed.
#include "frontend/hiscore.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/send.h"
#include "game/game.h"
#include "platform/platform.h"
#include "shell/cmdline.h"
#include "shell/console.h"
#include "shell/keyboard.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "video/text.h"
#include "video/video.h"
#include "world/world.h"

static uint8_t* hs_record(int r) {
    return hs_table + r * HS_RECORD_SIZE;
}

uint32_t hs_score(int r) {
    const uint8_t* p = hs_record(r) + HS_SCORE_AT;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t hs_level(int r) {
    const uint8_t* p = hs_record(r) + HS_LEVEL_AT;
    return uint16_t(p[0] | p[1] << 8);
}

// ---- The records of the entries' games -------------------------------------------------

// hall01.tqr .. hall10.tqr beside "tq.cfg": the game of each entry, by its place.
static std::filesystem::path utf8_path(const std::string& p) {
    return std::filesystem::path(std::u8string(p.begin(), p.end()));
}

static std::string hs_file(int r) {
    int n = r + 1;
    return std::string("hall") + char('0' + n / 10 % 10) + char('0' + n % 10) + ".tqr";
}

// Whether a kept record is the game of entry r: the same name, level and score.
static bool hs_fits(const rp_record& rec, int r) {
    if (!hs_table || hs_score(r) == 0) return false;
    settings_entry_key k = settings_entry_of(hs_record(r));
    return rec.tail.score == k.score && rec.tail.level == k.level && rec.tail.entry_name == k.name;
}

// The file named with -replay is the player's: whatever it holds, it stays where it is.
static bool hs_pinned(const std::string& path) {
    if (!replay_file_set) return false;
    std::error_code ec;
    return std::filesystem::equivalent(utf8_path(replay_file), utf8_path(path), ec) && !ec;
}

// A file by a record's name that the hall of fame cannot place and cannot prove its own goes
// aside, to a name it never reads (unplaced-hall01.tqr, unplaced-hall01-2.tqr, ...).
static void hs_move_aside(int f) {
    std::string name = hs_file(f);
    for (int k = 1; k < 100; k++) {
        std::string aside =
            "unplaced-" + name.substr(0, 6) + (k > 1 ? "-" + std::to_string(k) : "") + ".tqr";
        std::string to = settings_file_path(aside.c_str());
        std::error_code ec;
        if (std::filesystem::exists(utf8_path(to), ec) || ec) continue;
        std::filesystem::rename(utf8_path(settings_file_path(name.c_str())), utf8_path(to), ec);
        if (ec) break;
        con_printf("* %s fits no hall-of-fame entry: kept as %s\n", name.c_str(), aside.c_str());
        std::fprintf(stderr, "tqworm: %s fits no hall-of-fame entry: kept as %s\n", name.c_str(),
                     to.c_str());
        return;
    }
}

bool hs_records_sync(int place, const rp_record* fresh) {
    rp_record kept[HS_RECORDS];
    bool exists[HS_RECORDS] = {}, readable[HS_RECORDS] = {}, pinned[HS_RECORDS] = {};
    int target[HS_RECORDS];
    bool taken[HS_RECORDS] = {};
    bool changed = false;
    for (int f = 0; f < HS_RECORDS; f++) {
        std::string path = settings_file_path(hs_file(f).c_str());
        std::string why;
        target[f] = -1;
        if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
            std::fclose(probe);
            // A pinned file keeps its place, and no other record may take it.
            pinned[f] = taken[f] = hs_pinned(path);
            if (pinned[f]) continue;
            exists[f] = true;
            readable[f] = rp_load(path.c_str(), kept[f], why);
        }
    }
    // Each entry takes the first kept record of its game, in the order of the table, so
    // that equal entries keep their order too.
    for (int e = 0; e < HS_RECORDS; e++) {
        if (e == place) continue;
        for (int f = 0; f < HS_RECORDS; f++)
            if (readable[f] && target[f] < 0 && !taken[e] && hs_fits(kept[f], e)) {
                target[f] = e;
                taken[e] = true;
            }
    }
    // Records that moved go aside first, so that none overwrites another on its way. One
    // that fits no entry is removed only when it is the game of an entry this folder's
    // table held during this run (one a better score pushed off); anything else is kept.
    for (int f = 0; f < HS_RECORDS; f++) {
        if (!exists[f] || target[f] == f) continue;
        std::string path = settings_file_path(hs_file(f).c_str());
        if (target[f] >= 0) {
            std::rename(path.c_str(), (path + ".move").c_str());
        } else if (readable[f] && settings_entry_seen({kept[f].tail.entry_name, kept[f].tail.level,
                                                       kept[f].tail.score})) {
            std::remove(path.c_str());
        } else {
            hs_move_aside(f);
        }
        changed = true;
    }
    for (int f = 0; f < HS_RECORDS; f++) {
        if (!exists[f] || target[f] < 0 || target[f] == f) continue;
        std::string from = settings_file_path(hs_file(f).c_str()) + ".move";
        std::string to = settings_file_path(hs_file(target[f]).c_str());
        if (std::rename(from.c_str(), to.c_str()) != 0)
            std::rename(from.c_str(), settings_file_path(hs_file(f).c_str()).c_str());
    }
    if (fresh && place >= 0 && place < HS_RECORDS && !pinned[place] && hs_fits(*fresh, place)) {
        std::vector<uint8_t> bytes = rp_bytes(*fresh);
        return settings_save_file(hs_file(place).c_str(), bytes.data(), bytes.size());
    }
    if (changed) plat_file_saved(settings_file_path(hs_file(0).c_str()).c_str());
    return true;
}

// Horizontal lines every other row, from row y0 to row y1 inclusive.
static void hs_stripes(int32_t x, uint32_t w, int32_t y0, int32_t y1, uint8_t color) {
    pen_color = color;
    for (int32_t y = y0; y <= y1; y += 2) {
        pen_x = x;
        pen_y = y;
        pen_w = w;
        v_hline();
    }
}

// The text cursor of the entry field at position n: light and dark rows alternating while
// it is shown, dark rows on black once removed.
static void hs_cursor(uint32_t n, uint8_t light) {
    int32_t x = 257 + 8 * int32_t(n);
    hs_stripes(x, 8, 264, 278, light);
    hs_stripes(x, 8, 265, 279, 98);
}

// The table before the entry being typed, which a close request puts back: a name not yet
// confirmed is no entry.
static uint8_t hs_before[HS_RECORDS * HS_RECORD_SIZE];
static bool hs_entering = false;

void hs_enter() {
    if (!hs_table) {
        score = 0;
        return;
    }
    int place = 0;
    while (place < HS_RECORDS && hs_score(place) >= score) place++;
    if (place == HS_RECORDS) {
        // Also a score of 0, which never enters, and an equal score, which never displaces.
        score = 0;
        return;
    }
    v_clear();
    std::memcpy(hs_before, hs_table, sizeof hs_before);
    hs_entering = true;
    uint8_t* rec = hs_record(place);
    std::memmove(rec + HS_RECORD_SIZE, rec, size_t(HS_RECORDS - 1 - place) * HS_RECORD_SIZE);
    rec[HS_SCORE_AT + 0] = uint8_t(score);
    rec[HS_SCORE_AT + 1] = uint8_t(score >> 8);
    rec[HS_SCORE_AT + 2] = uint8_t(score >> 16);
    rec[HS_SCORE_AT + 3] = uint8_t(score >> 24);

    v_bigtext(256, 192, 0, "ENTER YOUR NAME:");
    hs_stripes(256, 256, 263, 279, 98);
    hs_name[HS_NAME_SIZE - 1] = 0;
    pen_color = 163;
    v_text(256, 264, 0, hs_name);
    uint32_t n = uint32_t(std::strlen(hs_name));
    plat_text_entry(1);
    for (;;) {
        hs_name[n] = 0;
        text_x = 256 + 8 * int32_t(n);
        text_y = 264;
        hs_cursor(n, 163);
        // Only keys that give a character count: shift and the arrows are ignored.
        do {
            text_char = 0;
            key_wait();
        } while (text_char == 0);
        hs_cursor(n, 0);
        uint8_t ch = text_char;
        if (last_scan == SC_ESC || last_scan == SC_ENTER) break;
        if (last_scan == SC_BACKSPACE) {
            if (n > 0) n--;
            continue;
        }
        hs_name[n] = char(ch);
        if (n < HS_NAME_SIZE - 1) {
            pen_color = 163;
            text_char = ch;
            v_glyph();
            n++;
        }
    }
    plat_text_entry(0);
    // The name and its terminator only: the bytes after it, like the unused field, keep
    // what the record held before, as the settings file has always stored them.
    std::memcpy(rec, hs_name, n + 1);
    uint16_t level = uint16_t(scene_count - levels_left - 1);
    rec[HS_LEVEL_AT + 0] = uint8_t(level);
    rec[HS_LEVEL_AT + 1] = uint8_t(level >> 8);
    hs_entering = false;
    // Kept at once: a window or tab closed after this must not lose the entry shown. The
    // write merges what another copy of the game saved meanwhile, which may move the new
    // entry down (or, with ten better ones, off the table).
    settings_entry_key key = settings_entry_of(rec);
    uint8_t entry[HS_RECORD_SIZE];
    std::memcpy(entry, rec, HS_RECORD_SIZE);
    uint32_t entered = score;
    score = 0;
    settings_write();
    place = -1;
    for (int r = 0; r < HS_RECORDS && place < 0; r++)
        if (std::memcmp(hs_record(r), entry, HS_RECORD_SIZE) == 0) place = r;
    // The game's record goes with its entry (the last game's, when it is this score's),
    // and the records below move down with theirs.
    const rp_record* fresh = nullptr;
    if (rp_last_ready && rp_last.tail.score == entered && rp_last.tail.level == key.level) {
        std::memset(rp_last.tail.entry_name, 0, sizeof rp_last.tail.entry_name);
        std::memcpy(rp_last.tail.entry_name, hs_name, n);
        fresh = &rp_last;
        rp_last_ready = 0;
    }
    hs_records_sync(place, fresh);
    if (fresh) hs_send_entry(*fresh);
}

void hs_entry_cancel() {
    if (!hs_entering || !hs_table) return;
    std::memcpy(hs_table, hs_before, sizeof hs_before);
    hs_entering = false;
}

// Two lines at the foot of the screen when a save of this run failed: what and where.
void hs_save_note() {
    std::string failure = settings_save_failure();
    if (failure.empty()) return;
    size_t colon = failure.rfind(": ");
    std::string path = failure.substr(0, colon), why = failure.substr(colon + 2);
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string first = "NOT SAVED: " + name + " (" + why + ")";
    std::string second = "in " + folder;
    // 72 characters fit from column 64; a long folder keeps its end.
    if (first.size() > 72) first.resize(72);
    if (second.size() > 72) second = "in ..." + folder.substr(folder.size() - 66);
    pen_color = 52;
    v_text(64, 440, 0, first.c_str());
    if (!folder.empty()) v_text(64, 456, 0, second.c_str());
}

void hs_show() {
    hs_enter();
    v_clear();
    v_bigtext(64, 8, 0, "TORQUAL HALL OF FAME");
    v_bigtext(64, 68, 0, "PLAYER");
    v_bigtext(340, 68, 0, "LEVEL");
    v_bigtext(528, 68, 0, "SCORE");
    pen_color = 163;
    pen_x = 64;
    pen_y = 48;
    pen_w = 576;
    v_hline();
    for (int r = 0; r < HS_RECORDS && hs_table; r++) {
        int32_t y = 102 + 34 * r;
        hs_stripes(64, 512, y - 6, y + 20, 98);
        pen_color = 163;
        // A name read from a damaged settings file may lack its terminator.
        char name[HS_NAME_SIZE];
        std::memcpy(name, hs_record(r), HS_NAME_SIZE - 1);
        name[HS_NAME_SIZE - 1] = 0;
        v_text(72, uint16_t(y), 0, name);
        char digits[12];
        std::snprintf(digits, sizeof digits, "%u", unsigned(hs_level(r)));
        v_text(360, uint16_t(y), 0, digits);
        int len =
            std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(hs_score(r)));
        v_text(uint16_t(568 - 8 * len), uint16_t(y), 0, digits);
    }
    hs_save_note();
    // The world hall of fame's line changes when the sender's answer comes: the screen
    // waits for a key a tick at a time meanwhile, never for the network.
    std::string line;
    uint8_t color = 0;
    uint32_t shown = hs_send_line(line, &color);
    if (line.empty() || settings_save_failure()[0]) {
        key_wait();
        return;
    }
    for (uint32_t drawn = shown - 1;; shown = hs_send_line(line, &color)) {
        if (shown != drawn) {
            hs_stripes(0, SCREEN_W, 440, 455, 0);
            hs_stripes(0, SCREEN_W, 441, 455, 0);
            if (line.size() > 72) line.resize(72);
            pen_color = color;
            v_text(64, 440, 0, line.c_str());
            drawn = shown;
        }
        if (msg_poll()) break;
    }
}
