// tqpilot: the game tests' pilots playing the built archive in-process, for the level designer
// and the test fixtures. "routes" measures every level's routes (an autopilot, a careful
// player and a first-timer); "novice" plays whole games of the first levels as a first-timer;
// "record-win" writes the headless runner's script of a won game.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "game/game.h"
#include "game/panel.h"
#include "harness/autopilot.h"
#include "harness/harness.h"
#include "harness/routes.h"
#include "platform/common/plat_win32.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/build.h"
#include "render/check.h"
#include "shell/keyboard.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "video/bind.h"
#include "video/text.h"
#include "video/video.h"
#include "world/levels.h"
#include "world/world.h"

namespace {

using namespace gamefx;

// The archive (next to this program unless told), its images bound, the display and the timer as
// the game tests set them up (the session's start state: absolute control on the arrows, a step
// every 7 ticks), and the levels: the archive's, or a level script's when one is named.
bool session(const char* archive, const char* script) {
    std::string why;
    if (!harness_archive(archive, &why)) {
        std::fprintf(stderr, "tqpilot: %s\n", why.c_str());
        return false;
    }
    if (!harness_display()) {
        std::fprintf(stderr, "tqpilot: no display\n");
        return false;
    }
    harness_session();
    if (script) {
        hl_set_autokey(1);  // a reader's warning must not wait for a key
        if (script_load(script) == ST_END) {
            char why[300];
            script_error_text(script, why, sizeof why);
            std::fprintf(stderr, "tqpilot: %s\n", why);
            return false;
        }
    } else {
        uint32_t size = 0;
        const uint8_t* stream = rhf_find_sized("LEVELS.DAT", &size);
        if (!stream) {
            std::fprintf(stderr, "tqpilot: %s has no LEVELS.DAT\n", archive);
            return false;
        }
        levels_unpack(stream, size);
    }
    for (uint16_t i = 0; i < scene_count; i++) {
        check_report r;
        if (check_scene(&scene_table[i], i, CHECK_LOAD, &r)) {
            std::fprintf(stderr, "tqpilot: level %d \"%.31s\": %s\n", i + 1, scene_table[i].name,
                         r.lines[0]);
            return false;
        }
    }
    return scene_count > 0 && demo_scene();
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

double at(const std::vector<double>& v, double q) {
    return v.empty() ? 0 : v[size_t(q * double(v.size() - 1))];
}

// "12,24": only those levels; empty: all.
bool chosen(const std::string& only, int level) {
    return only.empty() ||
           (("," + only + ",").find("," + std::to_string(level) + ",") != std::string::npos);
}

// Attempts of one level by a pilot made per seed, without the clock: the seconds of each won
// attempt (sorted) and the attempts lost.
template <class Make>
void measure(scene* s, Make make_pilot, int seeds, std::vector<double>* secs, int* lost) {
    int16_t limit = s->time;
    s->time = 30000;  // the route alone
    for (int seed = 1; seed <= seeds; seed++) {
        rnd_state = uint32_t(seed) * 7919u;
        std::function<int()> pilot = make_pilot(uint32_t(seed));
        uint32_t t = 0;
        if (attempt(s, pilot, &t) == WON)
            secs->push_back(t / 100.0);
        else
            ++*lost;
    }
    s->time = limit;
    std::sort(secs->begin(), secs->end());
}

int run_routes(const std::string& only) {
    std::printf(
        "level                 time growth charges straight | autopilot s mean max | careful s "
        "mean max p90 lost | novice s mean max p90 lost\n");
    for (uint16_t i = 0; i + 1 < scene_count; i++) {
        if (!chosen(only, i + 1)) continue;
        scene* s = &scene_table[i];
        cur_scene = s;
        span_build(s);
        std::vector<double> a, c, n;
        int a_lost = 0, c_lost = 0, n_lost = 0;
        measure(
            s, [](uint32_t) { return std::function<int()>(autopilot_dir); }, 20, &a, &a_lost);
        measure(s, careful_pilot, 40, &c, &c_lost);
        measure(s, novice_pilot, 40, &n, &n_lost);
        std::printf(
            "%2u %-18s %4d %6d %7d %8d | %11.1f %4.1f | %9.1f %4.1f %4.1f %2d/40 | %8.1f %4.1f "
            "%4.1f %2d/40\n",
            i + 1, s->name, s->time, s->growth, s->charges, straight_run(s), mean(a), at(a, 1),
            mean(c), at(c, 1), at(c, 0.9), c_lost, mean(n), at(n, 1), at(n, 0.9), n_lost);
        std::fflush(stdout);
    }
    return 0;
}

// Per level: the start's straight run for each of the four headings (the start's own marked
// with *), and the longest straight run from any cell and heading of the start's plane and
// of any plane.
int run_straight(const std::string& only) {
    std::printf(
        "level                 start (plane col row dir)  run by heading 0 1 2 3 | best on "
        "its plane | on any plane (plane col row dir)\n");
    for (uint16_t i = 0; i + 1 < scene_count; i++) {
        if (!chosen(only, i + 1)) continue;
        scene* s = &scene_table[i];
        cur_scene = s;
        span_build(s);
        plane* sp = s->start_plane ? s->start_plane : &s->planes[0];
        std::printf("%2u %-18s %3d %3d %3d %d   ", i + 1, s->name, int(sp - s->planes),
                    s->start_col, s->start_row, s->start_dir);
        for (int d = 0; d < 4; d++)
            std::printf(" %2d%c", straight_run(s, d), d == s->start_dir ? '*' : ' ');
        scene saved = *s;
        // The longest run from the start's plane, then from any plane.
        for (int any = 0; any < 2; any++) {
            int best = -1, bp = 0, bc = 0, br = 0, bd = 0;
            for (uint16_t k = 0; k < s->plane_count; k++) {
                plane* p = &s->planes[k];
                if (!any && p != sp) continue;
                s->start_plane = p;
                for (int r = 0; r < p->height; r++)
                    for (int c = 0; c < p->width; c++)
                        for (int d = 0; d < 4; d++) {
                            s->start_col = uint8_t(c), s->start_row = uint8_t(r);
                            int n = straight_run(s, d);
                            if (n > best) best = n, bp = k, bc = c, br = r, bd = d;
                        }
            }
            std::printf(" | %2d (%d %d %d %d)", best, bp, bc, br, bd);
        }
        *s = saved;
        std::printf("\n");
    }
    return 0;
}

// Whole games of the first `levels` levels played by the first-timer with the clock and the
// game's lives (ten, each lost attempt costs one, the game ends on a loss with none left):
// per game the lives left, or "over".
int run_novice(int levels, int games) {
    levels = std::min<int>(levels, scene_count - 1);
    int finished = 0, spare_total = 0, fewest = 99;
    std::vector<int> deaths(size_t(levels), 0);
    std::printf("novice, levels 1 to %d, %d games: lives left per game\n", levels, games);
    for (int g = 1; g <= games; g++) {
        rnd_state = uint32_t(g) * 104729u;
        int life = 10;
        bool over = false;
        for (int l = 0; l < levels && !over; l++) {
            scene* s = &scene_table[l];
            cur_scene = s;
            span_build(s);
            for (int k = 0;; k++) {
                std::function<int()> pilot = novice_pilot(uint32_t(g * 1000 + l * 50 + k));
                if (attempt(s, pilot) == WON) break;
                deaths[size_t(l)]++;
                if (life == 0) {
                    over = true;
                    break;
                }
                life--;
            }
        }
        std::printf("%s%s", g == 1 ? "" : " ", over ? "over" : std::to_string(life).c_str());
        if (!over) {
            finished++;
            spare_total += life;
            fewest = std::min(fewest, life);
        }
    }
    std::printf("\nfinished %d of %d games", finished, games);
    if (finished)
        std::printf(", %.1f lives left on average, %d at the fewest",
                    double(spare_total) / finished, fewest);
    std::printf("\nattempts lost per level:");
    for (int l = 0; l < levels; l++) std::printf(" %d: %d", l + 1, deaths[size_t(l)]);
    std::printf(" (over %d games)\n", games);
    return 0;
}

// The runner's start-up before the first level's title: the intro's two keys, the fade to
// the main menu, Enter on its first item (START GAME), then the fade to the title. The
// title key of a recording comes this late in the replay.
constexpr uint32_t INTRO_KEY_1 = 300, INTRO_KEY_2 = 600, MENU_KEY = 1000, TITLE_KEY = 1500;
constexpr uint8_t ENTER = 0x1C;

int run_record(const char* out_path) {
    game_new();
    rnd_state = 0;  // what the runner's --time 0 seeds
    pilot = pilot_state{};
    pilot.on = true;
    timer_hook.store(pilot_hook);
    uint32_t title = hl_virtual_ticks() + 100;
    pilot.title = title;
    hl_queue_key(title, ENTER);
    play_game();
    pilot.on = false;
    timer_hook.store(nullptr);
    if (!pilot.victory_tick) {
        std::fprintf(stderr, "tqpilot: the autopilot did not win (%u lives left)\n",
                     unsigned(lives));
        return 1;
    }
    std::ofstream out(out_path);
    out << "# A won game of the built-in levels, recorded by tqpilot record-win.\n"
        << INTRO_KEY_1 << " key 0x1C\n"
        << INTRO_KEY_2 << " key 0x1C\n"
        << MENU_KEY << " key 0x1C\n"
        << TITLE_KEY << " key 0x1C\n";
    for (auto [tick, scan] : pilot.keys)
        if (tick > title) out << tick - title + TITLE_KEY << " key " << int(scan) << "\n";
    out << pilot.victory_tick + 1 - title + TITLE_KEY << " shot victory.png\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "tqpilot: cannot write %s\n", out_path);
        return 1;
    }
    std::printf("%s: won with %u lives and %u points after %u ticks\n", out_path, unsigned(lives),
                unsigned(score), pilot.victory_tick - title);
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: tqpilot [--archive FILE.rhf] [--file SCRIPT] COMMAND\n"
                 "  routes [LEVELS]      per level: the straight run from the start and the\n"
                 "                       seconds of the autopilot (20 games), a careful player\n"
                 "                       and a first-timer (40 each); LEVELS: e.g. 12,24\n"
                 "  novice [LEVELS [GAMES]]  whole games of levels 1 to LEVELS (3) by the\n"
                 "                       first-timer, with the clock and ten lives (40 games)\n"
                 "  straight [LEVELS]    the straight run from each start, by heading, and the\n"
                 "                       longest from any cell of its plane and of any plane\n"
                 "  record-win OUT.txt   the headless runner's script of a won game\n"
                 "The images come from the archive; the levels from SCRIPT when given.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    plat_win_console_utf8();  // names and texts are printed as UTF-8
#endif
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string archive = ec ? std::string("tq.rhf") : (exe.parent_path() / "tq.rhf").string();
    const char* script = nullptr;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (!std::strcmp(argv[i], "--archive"))
            archive = argv[i + 1];
        else if (!std::strcmp(argv[i], "--file"))
            script = argv[i + 1];
        else
            return usage();
    }
    if (i >= argc) return usage();
    std::string cmd = argv[i++];
    std::vector<std::string> rest(argv + i, argv + argc);
    if (cmd != "routes" && cmd != "novice" && cmd != "record-win" && cmd != "straight")
        return usage();
    if ((cmd == "record-win" && rest.size() != 1) || rest.size() > 2) return usage();
    if (!session(archive.c_str(), script)) return 1;
    if (cmd == "routes") return run_routes(rest.empty() ? "" : rest[0]);
    if (cmd == "straight") return run_straight(rest.empty() ? "" : rest[0]);
    if (cmd == "novice")
        return run_novice(rest.empty() ? 3 : std::max(1, std::atoi(rest[0].c_str())),
                          rest.size() < 2 ? 40 : std::max(1, std::atoi(rest[1].c_str())));
    return run_record(rest[0].c_str());
}
