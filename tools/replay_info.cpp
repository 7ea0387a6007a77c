// tqtool replay-info: what a game record holds (its header, its outcome and how many events),
// read and checked by the game's own reader, without playing it.
#include <cstdio>
#include <string>

#include "shell/records/replay.h"
#include "tool.h"

// Loads one record into memory, then prints its header fields, its outcome from the trailer and
// its event totals to stdout as labelled lines. Errors go to stderr. The exit status is 2 for a
// wrong argument count, 1 when the record fails to load and 0 once the summary is printed.
static int run_replay_info(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tqtool replay-info FILE.tqr\n");
        return 2;
    }
    rp_record r;
    std::string why;
    // Nothing from r is printed unless the load succeeds; on failure the reader's reason in why is
    // shown after the file name.
    if (!rp_load(argv[1], r, why)) {
        std::fprintf(stderr, "tqtool: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const rp_header& h = r.head;
    const rp_trailer& t = r.tail;
    std::printf("format: %u\n", unsigned(h.format));
    std::printf("build: %s (%s)\n", rp_name_text(h.version, sizeof h.version).c_str(),
                h.build ? "tqworm110" : "tqworm");
    if (h.levels_kind == RP_LEVELS_SCRIPT)
        std::printf("levels: level script \"%s\", digest %016llx\n",
                    rp_name_text(h.levels_name, RP_NAME_SIZE).c_str(),
                    static_cast<unsigned long long>(h.levels_digest));
    else
        std::printf("levels: built-in (LEVELS.DAT), digest %016llx\n",
                    static_cast<unsigned long long>(h.levels_digest));
    std::printf("control: %s, keys", h.control_type ? "ABSOLUTE" : "RELATIVE");
    for (uint8_t k : h.key_map) std::printf(" %02X", unsigned(k));
    std::printf("\nspeed: %u\nrandom state: %u\n", unsigned(h.step_delay), unsigned(h.rnd_state));
    // start_scene counts from 0, so a stored 0 prints as level 1; the trailer's level below is
    // printed as stored.
    std::printf("start: level %u, %u levels after it, %u lives, score %u\n",
                unsigned(h.start_scene + 1), unsigned(h.levels_left), unsigned(h.lives),
                unsigned(h.score));
    // Records of format 1 get no such line.
    if (h.format >= 2)
        std::printf("clock at the start: %u, %zu animated objects\n", unsigned(h.clock),
                    h.objs.size());
    std::printf("ended: %s at level %u, score %u, after %u steps\n", rp_end_text(t.end),
                unsigned(t.level), unsigned(t.score), unsigned(t.steps));
    // At 100 ticks a second a minute is 6000 ticks: 12345 ticks print as 2 min 3 s, the leftover
    // 45 ticks being dropped.
    std::printf("length: %u ticks (%u min %u s)\n", unsigned(t.clock), unsigned(t.clock / 6000),
                unsigned(t.clock / 100 % 60));
    // An empty name leaves the line out.
    if (t.entry_name[0])
        std::printf("hall of fame: %s\n", rp_entry_text(t.entry_name, RP_NAME_SIZE).c_str());
    std::printf("events: %u key events in %u polls and waits, %zu bytes\n", unsigned(t.keys),
                unsigned(t.units), r.events.size());
    return 0;
}

TQ_TOOL_COMMAND("replay-info", "replay-info FILE.tqr", run_replay_info);
