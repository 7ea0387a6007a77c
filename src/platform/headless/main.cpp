// Entry of the headless programs: reads the runner's options, sets up the backend
// (script, clock, captures) and hands the game words to WinMain.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/common/plat_common.h"
#include "platform/common/plat_win32.h"
#include "platform/headless/headless.h"
#include "shell/records/replay.h"

// Without --max-ticks the runner still ends a run that never stops by itself.
constexpr uint32_t HL_DEFAULT_MAX_TICKS = 1000000;

static void hl_usage(FILE* to) {
    std::fprintf(to,
                 "usage: tqworm-headless [--script FILE] [--max-ticks N] [--time SECONDS]\n"
                 "                       [--log FILE] [--console FILE.png] [--wav FILE]\n"
                 "                       [--no-audio] [--no-timer] [--replay FILE.tqr [--verify]\n"
                 "                       [--replay-shot TICK FILE.png]...]\n"
                 "                       [-- game words]\n"
                 "       tqworm-headless --version\n");
}

// Returns the exit code 2, so that main can report a bad option and leave in one statement.
static int hl_bad(const std::string& what) {
    std::fprintf(stderr, "tqworm-headless: %s\n", what.c_str());
    hl_usage(stderr);
    return 2;
}

// --replay-shot: the screen as PNG at a tick of the game's clock.
static void hl_replay_shot(uint32_t, void* path) {
    // The pointer is to a string inside main's shots vector, which must stay alive and unmoved for
    // as long as WinMain runs.
    hl_write_screen_png(*static_cast<std::string*>(path));
}

// Takes decimal digits only: an empty text, a sign, a space or a value above 4294967295 gives
// false, and *out is then left as it was.
static bool hl_parse_u32(const char* s, uint32_t* out) {
    if (!*s) return false;
    uint64_t v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9') return false;
        v = v * 10 + uint64_t(*s - '0');
        // Checked after each digit, so the 64-bit v cannot overflow however long the text is:
        // 4294967296 reaches 429496729 * 10 + 6 and is refused here.
        if (v > UINT32_MAX) return false;
    }
    *out = uint32_t(v);
    return true;
}

static int hl_main(int argc, char** argv);

int main(int argc, char** argv) {
    // The game handles running out of memory itself (WinMain); this is the runner's own:
    // its options, the script and the command line it hands on.
    try {
        return hl_main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("tqworm-headless: out of memory\n", stderr);
        return 1;
    }
}

static int hl_main(int argc, char** argv) {
#ifdef _WIN32
    plat_win_console_utf8();  // names and texts are printed as UTF-8
#endif
    std::vector<const char*> game{argv[0]};
    std::string script;
    std::string replay;
    bool verify = false;
    std::vector<std::pair<uint32_t, std::string>> shots;
    uint32_t max_ticks = HL_DEFAULT_MAX_TICKS;
    for (int i = 1; i < argc; i++) {
        std::string opt = argv[i];
        if (opt == "--") {
            for (i++; i < argc; i++) game.push_back(argv[i]);
            break;
        }
        if (opt == "--help" || opt == "-h") {
            hl_usage(stdout);
            return 0;
        }
        if (opt == "--version") {  // answered by the game itself, before any backend call
            game.push_back("--version");
            continue;
        }
        if (opt == "--no-audio") {  // a machine without an audio device
            hl_set_sound_device(0);
            continue;
        }
        if (opt == "--no-timer") {  // a machine whose periodic timer cannot be started
            hl_set_timer_device(0);
            continue;
        }
        if (opt == "--verify") {  // the record as fast as it goes, and its outcome checked
            verify = true;
            continue;
        }
        if (opt == "--replay-shot") {
            uint32_t tick;
            if (i + 2 >= argc || !hl_parse_u32(argv[i + 1], &tick) || !argv[i + 2][0])
                return hl_bad("--replay-shot needs a tick of the game clock and a PNG file");
            shots.emplace_back(tick, argv[i + 2]);
            i += 2;
            continue;
        }
        // Both "--opt VALUE" and "--opt=VALUE".
        std::string value;
        bool has_value = false;
        size_t eq = opt.find('=');
        if (opt.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
            has_value = true;
        }
        bool known = opt == "--script" || opt == "--max-ticks" || opt == "--time" ||
                     opt == "--log" || opt == "--console" || opt == "--wav" || opt == "--replay";
        if (!known) {
            return hl_bad("unknown option '" + opt + "' (game words go after --)");
        }
        if (!has_value) {
            if (i + 1 >= argc) return hl_bad(opt + " needs a value");
            value = argv[++i];
        }
        if (value.empty()) return hl_bad(opt + " needs a value");
        uint32_t n;
        if (opt == "--script") {
            script = value;
        } else if (opt == "--max-ticks") {
            if (!hl_parse_u32(value.c_str(), &n) || n == 0)
                return hl_bad("--max-ticks needs a tick count of 1 or more, not '" + value + "'");
            max_ticks = n;
        } else if (opt == "--time") {
            if (!hl_parse_u32(value.c_str(), &n))
                return hl_bad("--time needs seconds (0..4294967295), not '" + value + "'");
            hl_set_calendar_time(n);
        } else if (opt == "--log") {
            hl_set_log_path(value);
        } else if (opt == "--console") {
            hl_set_console_path(value);
        } else if (opt == "--wav") {
            hl_set_wav_path(value);
        } else if (opt == "--replay") {
            replay = value;
        }
    }
    if (!script.empty()) {
        std::string err;
        if (!hl_load_script(script, err)) {
            std::fprintf(stderr, "tqworm-headless: %s\n", err.c_str());
            return 2;
        }
    }
    if (verify && replay.empty()) return hl_bad("--verify needs --replay FILE");
    if (!replay.empty()) {
        // The game's own -replay; a verification plays without sound, which changes nothing
        // in the game and saves the mixing.
        game.push_back("-replay");
        game.push_back(replay.c_str());
        if (verify) game.push_back("-nosound");
        rp_verify = verify ? 1 : 0;
    }
    for (auto& shot : shots) rp_add_shot(shot.first, hl_replay_shot, &shot.second);
    hl_set_max_ticks(max_ticks);
    std::string text = plat_cmdline_text(int(game.size()), game.data());
    int result = WinMain(nullptr, nullptr, text.c_str(), 1);
    hl_flush_captures();
    return result;
}
