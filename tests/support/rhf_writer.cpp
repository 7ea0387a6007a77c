// A small writer of "RHF32" archives for test fixtures.
#include "support/rhf_writer.h"

#include <cstdio>
#include <cstring>

// Writes the low byte first, so 0x1234 is stored as 34 12. A field reaching past the end grows the
// buffer, with zeros in any gap.
void rhf_put16(std::vector<uint8_t>& bytes, uint32_t at, uint16_t v) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void rhf_put32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> rhf_build(const std::vector<rhf_fixture_entry>& entries) {
    uint32_t n = static_cast<uint32_t>(entries.size());
    uint32_t data_pos = RHF_HEADER_SIZE + RHF_DIR_ENTRY_SIZE * n;
    std::vector<uint8_t> out(data_pos, 0);
    // Six bytes take in the string's closing zero, filling offsets 0 to 5 up to the next field.
    std::memcpy(out.data(), "RHF32", 6);
    rhf_put16(out, 6, 1);
    rhf_put16(out, 8, static_cast<uint16_t>(n));
    rhf_put16(out, 10, RHF_DIR_ENTRY_SIZE);
    rhf_put32(out, 12, data_pos);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const rhf_fixture_entry& e = entries[i];
        uint32_t rec = rhf_dir_record(i);
        // Counted from data_pos, not from the file's start: entries of 10 and 5 bytes get offsets
        // 0 and 10.
        rhf_put32(out, rec + 4, offset);
        rhf_put32(out, rec + 12, static_cast<uint32_t>(e.data.size()));
        // Copying at most 31 bytes leaves the last of the record's 32 name bytes zero, so the name
        // stays terminated.
        std::memcpy(&out[rec + 16], e.name.data(), e.name.size() < 31 ? e.name.size() : 31);
        offset += static_cast<uint32_t>(e.data.size());
    }
    // Must keep the directory loop's order, since the offsets are running sums of these sizes.
    for (const rhf_fixture_entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

bool rhf_write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write; it also reports failed
    // flushes.
    return std::fclose(f) == 0 && ok;
}

bool rhf_write_file(const std::string& path, const std::vector<rhf_fixture_entry>& entries) {
    return rhf_write_bytes(path, rhf_build(entries));
}
