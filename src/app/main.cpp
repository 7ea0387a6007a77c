// The program's entry: start-up in its fixed order with the log in the ordinary window,
// then the intro, the main flow, and the two ways out (the quit path and app_shutdown).
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/intro.h"
#include "archive/rhf.h"
#include "frontend/hiscore.h"
#include "frontend/menu.h"
#include "frontend/pages.h"
#include "frontend/redefine.h"
#include "frontend/send.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/build.h"
#include "render/draw.h"
#include "shell/cmdline.h"
#include "shell/console.h"
#include "shell/keyboard.h"
#include "shell/link.h"
#include "shell/random.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "sound/sound.h"
#include "video/bind.h"
#include "video/fade.h"
#include "video/icon.h"
#include "video/video.h"
#include "world/world.h"

uint32_t saved_volume = 0;
// Set once start-up has read saved_volume and changed the volume: a close request during
// one of the sound warnings ends the program before that, with sound still counted as on.
static bool volume_changed = false;

// The backend has one window and no handle for it; this stands for it.
static uint8_t the_window;

#ifdef _WIN32
constexpr char PATH_SEP = '\\';
#else
constexpr char PATH_SEP = '/';
#endif

// A path as this system writes it for the player: from the current folder when relative,
// with the system's separator, without "dir/.." steps.
static std::string path_shown(std::string path) {
#ifdef _WIN32
    for (char& c : path)
        if (c == '/') c = '\\';
    bool absolute = (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
#else
    bool absolute = !path.empty() && path[0] == '/';
#endif
    char cwd[4096];
    if (!absolute && getcwd(cwd, sizeof cwd)) {
        std::string dir = cwd;
        if (!dir.empty() && dir.back() != PATH_SEP) dir += PATH_SEP;
        path = dir + path;
    }
    // "bin/../share" as "share".
    const std::string up = std::string(1, PATH_SEP) + "..";
    for (size_t at; (at = path.find(up + PATH_SEP)) != std::string::npos && at > 0;) {
        size_t start = path.rfind(PATH_SEP, at - 1);
        if (start == std::string::npos) break;
        path.erase(start, at + up.size() - start);
    }
    return path;
}

// The archive's places, in the order archive_path looks: the current folder, the program's
// own, the data folder of the program's installed tree, the data folder it was built for
// (not on Windows, where that is a Linux folder).
static std::string archive_candidate(int i) {
    const std::string exe = plat_exe_dir();
    switch (i) {
        case 0:
            return "tq.rhf";
        case 1:
            return exe + "tq.rhf";
        case 2:
            return exe.empty() ? "" : exe + TQ_DATA_FROM_BIN "/tq.rhf";
#ifndef _WIN32
        case 3:
            return TQ_DATA_DIR "/tq.rhf";
#endif
        default:
            return "";
    }
}

const char* archive_path(uint8_t* place) {
    static std::string path;
    const uint8_t places[] = {ARCHIVE_HERE, ARCHIVE_BESIDE_PROGRAM, ARCHIVE_INSTALLED,
                              ARCHIVE_INSTALLED};
    path = archive_candidate(0);
    if (place) *place = ARCHIVE_MISSING;
    for (int i = 0; i < int(std::size(places)); ++i) {
        std::string candidate = archive_candidate(i);
        if (!candidate.empty() && settings_file_exists(candidate.c_str())) {
            path = candidate;
            if (place) *place = places[i];
            break;
        }
    }
    return path.c_str();
}

static std::string archive_not_found() {
    std::string data = archive_candidate(3);
    if (data.empty()) data = archive_candidate(2);
    data = path_shown(data.substr(0, data.size() - 7));  // without "/tq.rhf"
    return "not found here, beside the program or in " + data;
}

void archive_fatal(const char* text, const char* why) {
    std::string path = path_shown(archive_path()), reason = why;
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    std::string line = path + ": " + reason;
    // The start-up log gives the reason as well (standard error is not seen when the game
    // was started from a desktop), and what to do about it.
#ifdef _WIN32
    const char* remedy = "unpack the game's zip again (or run its installer again)";
#else
    const char* remedy = "install the game again, or start it where a good tq.rhf is";
#endif
    std::string report = text + ("  " + path + ":\n  " + reason + "\n  " + remedy + "\n");
    fatal_error_why(report.c_str(), line.c_str());
}

// printf into a string of the length it needs.
__attribute__((format(printf, 1, 2))) static std::string app_format(const char* fmt, ...) {
    va_list args, again;
    va_start(args, fmt);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

// -h/--help and --version, answered at once: on standard output (on Windows without a
// console, in a message box).
static void app_info(uint8_t info) {
#ifdef TQ_V110
    const char* program = "tqworm110";
#else
    const char* program = "tqworm";
#endif
    if (info == CMDLINE_VERSION) {
        plat_info_text((std::string(menu_version) + "\n").c_str());
        return;
    }
    uint8_t place = ARCHIVE_MISSING;
    std::string archive = path_shown(archive_path(&place));
    settings_locate(place);
    if (place == ARCHIVE_MISSING) archive += " (not found)";
    std::string settings = path_shown(settings_path());
#ifdef _WIN32
    const char* manual = "The manual: README.txt in the game's folder\n";
#else
    const char* manual = "The manual: man 6 tqworm (in the source tree: man -l dist/tqworm.6)\n";
#endif
    std::string text = app_format(
        "usage: %s [-nosound] [-file LEVELS.TXT] [-replay GAME.tqr] [-open FILE]\n"
        "       [-integer | -stretch] [-server URL] [-h | --help] [--version]\n"
        "TORQUAL RUDO VODEDOVEV %s: steer a worm over the faces of boxes, eat the charges\n"
        "and leave each level by its exit before the time runs out.\n"
        "\n"
        "  -nosound       play without sound\n"
        "  -file FILE     play the levels of a level script instead of the built-in ones\n"
        "  -replay FILE   watch a recorded game after the intro (Esc stops, P pauses, Shift\n"
        "                 held plays four times as fast); every game is kept as last.tqr\n"
        "                 beside the settings, a hall-of-fame game as hall01.tqr .. hall10.tqr\n"
        "  -integer       scale the picture by whole numbers only (black bars around it);\n"
        "                 by default it fills the largest 4:3 box of the screen, pixels sharp\n"
        "  -stretch       fill the whole screen or window, giving up the 4:3 shape\n"
        "  -open FILE     after the intro, watch a game record or play a level script; one\n"
        "                 that cannot be played is refused with a line, and the game goes on\n"
        "                 (dropping a file on the window does the same from the menu)\n"
        "  -file, -replay and -open also take a link (https://...#play=... or #watch=...)\n"
        "                 in place of a file name (tqtool link makes one)\n"
        "  -server URL    send each hall-of-fame game to this world hall of fame\n"
        "                 (http:// or https://) in the background; -server off sends none.\n"
        "                 Without it, the address in tqserver.txt beside the settings;\n"
        "                 without either, nothing is sent. A game not sent waits in tosend/\n"
        "                 and goes at the next start\n"
        "  -h, --help     show this help and exit\n"
        "  --version      show the version and exit\n"
        "\n"
        "Files:\n"
        "  %s\n"
        "      the archive: every picture, sound, song and built-in level (read)\n"
        "  %s\n"
        "      settings and the hall of fame (read at start, written on quitting or closing)\n"
        "      kept there because %s\n"
        "\n"
        "Keys: the arrows steer (ABSOLUTE: the worm goes the arrow's way; RELATIVE: it turns\n"
        "left or right), Shift held boosts, A and Z (keypad + and -) change the speed, P pauses,\n"
        "T toggles training before the start, Esc leaves the game. In the menus: Up and Down\n"
        "choose, Left and Right change a value, Enter selects. The game starts full screen;\n"
        "Alt+Enter switches to a window (as large as whole numbers allow) and back.\n"
        "A gamepad: D-pad or left stick = arrows, A = Enter, B or Back = Esc, X or a shoulder\n"
        "button = Shift, Start = P.\n"
        "\n"
        "%s",
        program, menu_version, archive.c_str(), settings.c_str(), settings_reason(), manual);
    plat_info_text(text.c_str());
}

// Prepares the mixer in any case; opens the device, loads the instrument library and sets
// the master volume while sound is on.
static void sound_startup() {
    mix_prepare(44100);
    if (sound_off.load() != 0) return;
    if (ds_init(44100, main_window) == 0) {
        soft_error("! ds_init failed - sound will be disabled\n");
        sound_off.fetch_add(1);
        return;
    }
    uint32_t size = 0;
    const uint8_t* library = rhf_find_sized("TQ_NOISE.TKM", &size);
    if (tkm_load(library, size) == 0) {
        soft_error("! TKM library failed to load, sound will be shut down.\n");
        ds_done();
        return;
    }
    tkm_start();
    if (plat_wave_count() == 0) soft_error("? no wave devices found - can't set master volume\n");
    saved_volume = plat_wave_volume_get();
    ds_set_master_volume();
    volume_changed = true;
}

void quit_path() {
    settings_write();
    // The write may have merged another copy's entries: their records follow the table.
    hs_records_sync(-1, nullptr);
    app_farewell();
    uint32_t start = ticks.load();
    while (ticks.load() - start < 500) {
        if (msg_poll() != 0) break;
    }
    app_shutdown();
}

void app_shutdown() {
    if (video_ready) v_fade(1);
    timer_stop();
    // The wave-out volume goes back only when start-up changed it.
    bool sound_was_on = sound_off.load() == 0;
    ds_done();
    if (sound_was_on && volume_changed) plat_wave_volume_set(saved_volume);
    v_done();
    plat_cursor_show(1);
    // With the window gone: a game being sent to a world hall of fame may finish.
    hs_send_stop();
    plat_exit(fatal_pending ? 1 : 0);
}

// The record named with -replay, checked at start-up.
static rp_record replay_record;

// While a record plays, the player's own settings (the record's are in use).
static bool replay_playing = false;
static uint8_t saved_control = 0;
static uint8_t saved_keys[12];
static uint16_t saved_delay = 0;

// Set once start-up has read the settings: from then on a close request saves them.
static bool settings_ready = false;

// A close request (the window's button, Alt+F4, the end of the session): the settings are
// saved as QUIT saves them, when anything changed since they were last read or written;
// the player's own, not a record's being watched, without a name or keys not yet confirmed.
// Then the program ends at once, showing nothing else.
static void app_close() {
    if (settings_ready) {
        if (replay_playing) {
            control_type = saved_control;
            std::memcpy(key_map, saved_keys, sizeof saved_keys);
            step_delay = saved_delay;
        }
        hs_entry_cancel();
        keys_redefine_cancel();
        if (settings_changed() && settings_write()) hs_records_sync(-1, nullptr);
    }
    app_shutdown();
}

// Reads and checks the record (a file, or a link); a refusal is one line on standard error
// and in the log.
static bool replay_startup() {
    std::string why;
    bool read = false;
    if (!cmdline_replay_link.empty()) {
        uint8_t kind = LK_NONE;
        std::vector<uint8_t> bytes;
        read = link_decode(cmdline_replay_link.data(), cmdline_replay_link.size(), &kind, bytes,
                           why) &&
               rp_parse(bytes.data(), bytes.size(), replay_record, why);
    } else {
        read = rp_load(replay_file, replay_record, why);
    }
    if (read && rp_check_here(replay_record, scene_count, why) &&
        game_record_fits(replay_record.head, why)) {
        const rp_trailer& t = replay_record.tail;
        con_printf(". replay %.100s: %s at level %u, score %u\n", replay_file, rp_end_text(t.end),
                   unsigned(t.level), unsigned(t.score));
        return true;
    }
    std::fprintf(stderr, "tqworm: cannot play back %s: %s\n", replay_file, why.c_str());
    std::string line =
        "? cannot play back " + std::string(replay_file).substr(0, 100) + ": " + why + "\n";
    if (rp_verify) {
        con_print(line.c_str());
        plat_exit(2);
    }
    soft_error(line.c_str());
    return false;
}

void app_replay(const rp_record& r, int verify) {
    const rp_header& h = r.head;
    saved_control = control_type;
    std::memcpy(saved_keys, key_map, sizeof saved_keys);
    saved_delay = step_delay;
    replay_playing = true;
    uint32_t saved_rnd = rnd_state;
    cur_scene = scene_table + h.start_scene;
    levels_left = h.levels_left;
    lives = h.lives;
    score = h.score;
    next_life = h.next_life;
    straight_steps = h.straight_steps;
    rp_replay_begin(r, verify);
    play_game();
    replay_playing = false;
    control_type = saved_control;
    std::memcpy(key_map, saved_keys, sizeof saved_keys);
    step_delay = saved_delay;
    rnd_state = saved_rnd;
    // The score of a game played back is not the player's to enter.
    score = 0;
}

// --verify: the record as fast as it goes, what it reached, and whether it ended as
// recorded (exit code 0) or not (1).
[[noreturn]] static void replay_verify() {
    app_replay(replay_record, 1);
    const rp_trailer& t = replay_record.tail;
    uint16_t level = uint16_t(scene_count - levels_left - 1);
    std::printf("levels reached: %u\nscore: %u\nsteps: %u\nsteps late: %u\n", unsigned(level),
                unsigned(game_end_score), unsigned(steps_played), unsigned(play_steps_late));
    bool same = !rp_replay_diverged && game_end == t.end && game_end_score == t.score &&
                level == t.level && steps_played == t.steps;
    if (same) {
        std::printf("ended: %s, as recorded\n", rp_end_text(t.end));
    } else {
        std::printf("ended: %s%s; the record says %s at level %u, score %u, after %u steps\n",
                    rp_end_text(game_end),
                    rp_replay_diverged ? " (the game did not follow its record)" : "",
                    rp_end_text(t.end), unsigned(t.level), unsigned(t.score), unsigned(t.steps));
    }
    std::fflush(stdout);
    plat_exit(same ? 0 : 1);
}

static void vis_scope(uint32_t x, uint32_t y) {
    menu_scope(uint16_t(x), uint16_t(y));
}

// Memory ran out where the game cannot go on: its message where the player looks (the
// start-up log until the display is up, then the screen) and on standard error; a key ends
// the program with status 1, the way every fatal error ends.
[[noreturn]] static void app_out_of_memory() {
    try {
        if (!main_window) {
            std::fputs("tqworm: out of memory\n", stderr);
            plat_exit(1);
        }
        if (!video_ready) fatal_error("! out of memory\n");
        std::fputs("tqworm: out of memory\n", stderr);
        fatal_pending = 1;
        v_clear();
        v_set_palette(v_palette);
        game_title_page("OUT OF MEMORY", "! out of memory\nthe game cannot go on", 320);
        key_flush_wait();
        app_shutdown();
    } catch (const std::bad_alloc&) {
        // Not even the message could be shown.
        std::fputs("tqworm: out of memory\n", stderr);
        plat_exit(1);
    }
}

static int app_main(const char* cmd_line);

int WinMain(void* instance, void* prev_instance, const char* cmd_line, int show_cmd) {
    (void)instance;
    (void)prev_instance;
    (void)show_cmd;  // the backend shows its window as it opens it
    if (!cmd_line) cmd_line = "";
    // Out of memory anywhere on the main thread: the standard library's allocations throw;
    // the game's own (new (std::nothrow)) are checked where they are made.
    try {
        return app_main(cmd_line);
    } catch (const std::bad_alloc&) {
        app_out_of_memory();
    }
}

static int app_main(const char* cmd_line) {
    // --help and --version answer before any window opens.
    if (uint8_t info = cmdline_info(cmd_line)) {
        app_info(info);
        return 0;
    }

    // 1-2. The window class is the backend's own; the window is centred on the desktop.
    if (!plat_window_open("TQ", 640, 480)) return 0;
    main_window = &the_window;
    // The window procedure lives below the program's top; these are its two ways up.
    win_close_hook = app_close;
    win_activate_hook = v_activate;
    game_end_hook = hs_show;
    hs_script_hook = app_levels_script;
    // The sound scope of the menus is also what vis objects show in a scene.
    draw_vis_hook = vis_scope;

    // 3.
    con_init(main_window, font_small);
    con_print("\nTORQUAL RUDO VODEDOVEV V1.10\n\n");

    // 4-5.
    uint8_t archive_place = ARCHIVE_MISSING;
    const std::string archive = archive_path(&archive_place);
    if (rhf_open(archive.c_str()) == 0) {
        if (rhf_nomem) fatal_error("! out of memory\n");
        std::FILE* f = std::fopen(archive.c_str(), "rb");
        int why = errno;
        if (f) std::fclose(f);
        if (archive_place == ARCHIVE_MISSING)
            archive_fatal("! rhf_open failed\n", archive_not_found().c_str());
        archive_fatal(
            "! rhf_open failed\n",
            f ? "not an archive of this game, or its directory is damaged" : std::strerror(why));
    }
    con_print(". rhf_open OK\n");
    uint32_t not_read = rhf_load();
    rhf_close();
    if (not_read != 0 && rhf_nomem) fatal_error("! out of memory\n");
    if (not_read != 0) {
        char why[96];
        std::snprintf(why, sizeof why, "cut short or damaged: %u of %u entries cannot be read",
                      unsigned(not_read < rhf_count ? not_read : rhf_count), unsigned(rhf_count));
        archive_fatal("! rhf_load failed\n", why);
    }
    con_printf(". rhf_load OK, rhf_data_size: %u\n", rhf_data_size);

    // 6.
    if (obj_patch() == 0) {
        std::string why = std::string("entry ") + (obj_patch_fault ? obj_patch_fault : "?") +
                          " is missing or damaged";
        archive_fatal("! obj_patch failed\n", why.c_str());
    }
    con_print(". obj_patch OK\n");
#ifdef TQ_V110
    // The earlier build's program carries an icon; its window shows it from here on.
    v_window_icon();
#endif

    // 7. hs_table, hs_name, the defaults and "tq.cfg", kept where the archive says.
    settings_locate(archive_place);
    settings_read();
    settings_ready = true;

    // 8.
    if (!scene_table_alloc() || !span_table_alloc()) fatal_error("! out of memory\n");

    // 9.
    cmdline_report = 1;
    cmdline_scan(cmd_line);
    // The hall of fame's game records follow the table as it was saved (a record named
    // with -replay is left as it is).
    hs_records_sync(-1, nullptr);
    // Games kept for a world hall of fame go to the server named, in the background (not
    // from a playback being verified).
    if (!rp_verify) hs_send_start();

    // levels
    app_levels_startup();
    bool watch = replay_file_set && replay_startup();

    // 12.
    sound_startup();

    // 13.
    timer_start_game();
    if (!timer_running) fatal_error("! timer_start failed\n");

    // 14.
    rnd_seed();

    // 15-18, then the intro (a record being verified goes straight to its game).
    app_display_startup();
    if (watch && rp_verify) replay_verify();
    app_intro();
    // Every game from here on is kept as last.tqr; a record asked for is watched first.
    rp_autosave = 1;
    if (watch) app_replay(replay_record, 0);
    // Until something else is opened, the levels are those of the script given at start
    // (-file): the end of a game of them may take the player back to where it came from.
    bool start_script = ext_file_set != 0 && !cmdline_open_set && !win_drops;
    // What -open names, then what was dropped on the window meanwhile.
    if (cmdline_open_set) app_open(cmdline_open.c_str());
    app_open_drops();

    // The main menu and games in turn until the menu's quit choice.
    for (;;) {
        game_palette_250_from_234();
        v_fade(0);
        cur_menu = main_page;
        menu_run();
        if (quit_flag) break;
        // The menu leaves for a file dropped on the window, or with a new game set up.
        if (win_drops) {
            start_script = false;
            app_open_drops();
            continue;
        }
        play_game();
        if (start_script && (game_end == RP_END_GAME_OVER || game_end == RP_END_VICTORY))
            plat_menu_back();
    }
    quit_path();
}
