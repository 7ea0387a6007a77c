// What the world hall of fame's server reads from a client before it stores anything: a game
// record and, after a 0xFF 0x00 separator if there is one, the level script sent with it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "srv_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    size_t cut = in.find(std::string("\xFF\x00", 2));
    std::string record = cut == std::string::npos ? in : in.substr(0, cut);
    std::string script = cut == std::string::npos ? "" : in.substr(cut + 2);
    srv_levels known;
    known.archive_digest = 0x862a7137b2ad30caULL;
    known.builds[1] = true;
    srv_submission s;
    std::string why;
    if (srv_check(record, script, known, s, why)) {
        // What is stored is what was sent, and the claims come from it.
        if (s.record != record || s.entry.name.empty()) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }
    return 0;
}
