// Opening what a player hands the game after start-up: a game record or a level script,
// dropped on the window, named with -open, or carried by a link. A record is watched, a
// script's levels are played; a refusal says why in one line and the game goes on.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "game/game.h"
#include "platform/platform.h"
#include "shell/cp1251.h"
#include "shell/keyboard.h"
#include "shell/link.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "video/fade.h"
#include "video/text.h"
#include "video/video.h"
#include "world/world.h"

// The largest file taken (a record of hours, or a level script of many levels, is far less).
constexpr size_t OPEN_MAX_BYTES = 4u << 20;

// Names from outside reach the screen and the terminal as printable characters only.
static std::string open_printable(const std::string& s, size_t max) {
    std::string r;
    for (size_t i = 0; i < s.size() && r.size() < max; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        r += c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    return r;
}

// Cuts text into lines of at most width characters, at spaces where it can.
static std::string open_wrap(const std::string& text, size_t width) {
    std::string out, line;
    size_t i = 0;
    while (i < text.size()) {
        size_t n = std::min(width, text.size() - i);
        if (i + n < text.size()) {
            size_t space = text.rfind(' ', i + n);
            if (space != std::string::npos && space > i) n = space - i;
        }
        out += text.substr(i, n) + "\n";
        i += n;
        while (i < text.size() && text[i] == ' ') i++;
    }
    return out;
}

// The refusal: one line on standard error and beside the picture, and a screen of its own
// until a key or five seconds have passed.
static void open_refuse(const std::string& name, const std::string& why) {
    std::string line = "cannot open " + open_printable(name, 100) + ": " + why;
    std::fprintf(stderr, "tqworm: %s\n", line.c_str());
    plat_notice(line.c_str());
    if (!video_ready) return;
    v_clear();
    pen_color = 163;
    v_bigtext(40, 150, 0, "CANNOT OPEN IT");
    v_text(40, 176, 0, u8"не удалось открыть"_cp1251);
    pen_color = 232;
    v_text(40, 216, 18, open_wrap(line, 70).c_str());
    key_flush();
    uint32_t start = ticks.load();
    while (ticks.load() - start < 500) {
        if (msg_poll() != 0) break;
    }
}

// Reads a file whole, at most OPEN_MAX_BYTES of it.
static bool open_read(const char* path, std::vector<uint8_t>& bytes, std::string& why) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        why = "it cannot be read";
        return false;
    }
    uint8_t buf[16384];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= OPEN_MAX_BYTES)
        bytes.insert(bytes.end(), buf, buf + got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        why = "it cannot be read";
        return false;
    }
    if (bytes.size() > OPEN_MAX_BYTES) {
        why = "too large for a game record or a level script";
        return false;
    }
    if (bytes.empty()) {
        why = "the file is empty";
        return false;
    }
    return true;
}

void app_open(const char* what) {
    // The screen it was given on (the menu, the intro) ends first.
    if (video_ready) v_fade(0);
    std::vector<uint8_t> bytes;
    std::string why;
    size_t n = std::strlen(what);
    bool link = link_kind(what, n) != LK_NONE;
    std::string name = link ? "the link" : what;
    if (!link) {
        const char* base = std::strrchr(what, '/');
        if (base) name = base + 1;
    }
    uint8_t kind = LK_NONE;
    if (link ? !link_decode(what, n, &kind, bytes, why) : !open_read(what, bytes, why)) {
        open_refuse(name, why);
        return;
    }
    if (link_kind_of_bytes(bytes.data(), bytes.size()) == LK_WATCH) {
        rp_record r;
        if (!rp_parse(bytes.data(), bytes.size(), r, why) || !rp_check_here(r, scene_count, why) ||
            !game_record_fits(r.head, why)) {
            open_refuse(name, why);
            return;
        }
        std::fprintf(stderr, "tqworm: watching %s: %s at level %u, score %u\n",
                     open_printable(name, 100).c_str(), rp_end_text(r.tail.end),
                     unsigned(r.tail.level), unsigned(r.tail.score));
        app_replay(r, 0);
        return;
    }
    std::string script = link ? "link.txt" : open_printable(name, RP_NAME_SIZE - 1);
    if (!app_levels_from_script(bytes.data(), bytes.size(), script.c_str(), why)) {
        open_refuse(name, why);
        return;
    }
    std::fprintf(stderr, "tqworm: playing the levels of %s\n", open_printable(name, 100).c_str());
    game_new();
    play_game();
}

void app_open_drops() {
    while (win_drops) {
        win_drops--;
        const char* what = plat_drop_take();
        if (!what) continue;
        std::string copy = what;
        app_open(copy.c_str());
    }
}
