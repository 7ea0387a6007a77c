// The "RHF32" writer (formats/rhf_out.h).
#include "formats/rhf_out.h"

#include <cstring>

// Builds the header and directory as one zero-filled block, patches its fields in place with the
// lowest byte first, then appends the data. The offsets are a running sum of the sizes, so both
// loops must walk the entries in the same order.
static void put16(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

static void put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> rhf_bytes(const std::vector<rhf_item>& entries) {
    const uint32_t n = uint32_t(entries.size());
    const uint32_t data_pos = RHF_HEADER_SIZE + RHF_DIR_ENTRY_SIZE * n;
    std::vector<uint8_t> out(data_pos, 0);
    std::memcpy(out.data(), "RHF32", 6);
    put16(out, 6, 0);
    put16(out, 8, n);
    put16(out, 10, RHF_DIR_ENTRY_SIZE);
    put32(out, 12, data_pos);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const rhf_item& e = entries[i];
        const uint32_t rec = RHF_HEADER_SIZE + RHF_DIR_ENTRY_SIZE * i;
        put32(out, rec + 4, offset);
        put32(out, rec + 12, uint32_t(e.data.size()));
        // Copies 31 bytes at most into the record's last 32, so the zero fill leaves the name
        // terminated.
        std::memcpy(&out[rec + 16], e.name.data(), e.name.size() < 31 ? e.name.size() : 31);
        offset += uint32_t(e.data.size());
    }
    for (const rhf_item& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}
