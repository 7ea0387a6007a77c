// Fuzz target: any bytes as a game record. The reader checks them whole (header, length,
// checksum, every event); then the same bytes with their length and checksum made to fit,
// since almost every mutation breaks the checksum and would stop there. A record the reader
// accepts is written out and read back, checked against the levels, and played through the
// player's units and keys to its end, as a game that asks for what the record holds would.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/records/replay.h"

// Little-endian 32-bit value at b[at].
static void fuzz_put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// The player, asked for each unit of the record in turn (at most a bounded number of times).
static void fuzz_play(const rp_record& r) {
    rp_replay_begin(r, 1);
    size_t pos = 0;
    uint32_t asked = 0;
    while (rp_mode == RP_REPLAY && asked < 20000) {
        rp_unit u;
        uint8_t kind = RP_UNIT_POLL;  // past the end: the game asks on, the player stops it
        uint32_t repeat = 1;
        if (pos < r.events.size() && rp_read_unit(r.events, &pos, &u)) {
            kind = u.kind;
            repeat = u.repeat;
        } else {
            pos = r.events.size();
        }
        for (uint32_t i = 0; i < repeat && asked < 20000; i++, asked++) rp_deliver(kind);
        if (rp_replay_diverged) break;
    }
    rp_game_end(RP_END_LEFT, r.tail.score, r.tail.level, r.tail.steps);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rp_record r;
    std::string why;
    if (!rp_parse(data, size, r, why) && why.empty()) std::abort();  // a refusal says why

    std::vector<uint8_t> b(data, data + size);
    // The events' length sits at the end of the header: after the objects from format 2 on.
    size_t head = RP_HEADER_SIZE_1;
    if (b.size() >= RP_HEADER_SIZE && b[4] >= 2)
        head = RP_HEADER_SIZE + RP_OBJ_SIZE * (b[RP_HEADER_SIZE - 6] | b[RP_HEADER_SIZE - 5] << 8);
    if (b.size() >= head + RP_TRAILER_SIZE) {
        fuzz_put_u32(b, head - 4, uint32_t(b.size() - head - RP_TRAILER_SIZE));
        fuzz_put_u32(b, b.size() - 4, uint32_t(crc32(0, b.data(), uInt(b.size() - 4))));
    }
    rp_record made;
    if (!rp_parse(b.data(), b.size(), made, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    // What the writer makes of an accepted record reads back to the same bytes.
    std::vector<uint8_t> out = rp_bytes(made);
    rp_record back;
    if (!rp_parse(out.data(), out.size(), back, why) || rp_bytes(back) != out) std::abort();
    rp_check_here(made, 32, why);
    fuzz_play(made);
    return 0;
}
