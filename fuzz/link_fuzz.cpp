// Fuzz target: any bytes as a link's text (a page address, or a word given to -file,
// -replay or -open, or a link dropped on the window): the decoder refuses it with a reason
// or gives at most a link's worth of bytes, which make the same link again and are read as
// the game would read them (a record, or a level script's first line).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/link.h"
#include "shell/records/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    uint8_t kind = LK_NONE;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!link_decode(text, size, &kind, bytes, why)) {
        if (why.empty() || !bytes.empty()) std::abort();  // a refusal says why, gives nothing
        return 0;
    }
    if (bytes.empty() || bytes.size() > LK_MAX_BYTES || kind == LK_NONE) std::abort();
    // What a link gives makes a link that gives it again.
    std::string again = link_encode(kind, bytes.data(), bytes.size(), "");
    std::vector<uint8_t> back;
    uint8_t kind2 = LK_NONE;
    if (!link_decode(again.data(), again.size(), &kind2, back, why) || back != bytes ||
        kind2 != kind)
        std::abort();
    if (link_kind_of_bytes(bytes.data(), bytes.size()) == LK_WATCH) {
        rp_record r;
        rp_parse(bytes.data(), bytes.size(), r, why);
    }
    return 0;
}
