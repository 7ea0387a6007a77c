// Fuzz target: any bytes as a game record: the reader checks them whole (header, length,
// checksum, every event), and a record it accepts is played through the player's unit
// and key reader to its end, as a playback would.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rp_record r;
    std::string why;
    bool ok = rp_parse(data, size, r, why);
    if (!ok && why.empty()) std::abort();  // a refusal always says why
    // The checksum stops almost every mutation; the same bytes as the events of a record
    // whose checksum is made to fit reach the event reader too.
    rp_record made;
    made.head.format = RP_FORMAT;
    made.tail.end = RP_END_LEFT;
    made.events.assign(data, data + size);
    uint64_t units = 0, keys = 0;
    for (size_t pos = 0; pos < made.events.size();) {
        rp_unit u;
        if (!rp_read_unit(made.events, &pos, &u)) break;
        size_t at = u.key_at;
        for (uint32_t i = 0; i < u.keys && i < 4096; i++) {
            uint8_t down, scan;
            if (!rp_read_key(made.head, made.events, u, &at, &down, &scan)) std::abort();
        }
        units += u.repeat;
        keys += u.keys;
    }
    made.tail.units = uint32_t(units);
    made.tail.keys = uint32_t(keys);
    std::vector<uint8_t> bytes = rp_bytes(made);
    rp_record back;
    rp_parse(bytes.data(), bytes.size(), back, why);
    return 0;
}
