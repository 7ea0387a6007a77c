// "RHF32" archives for test fixtures.
#include "support/rhf_writer.h"

#include <cstdio>
#include <cstring>

void rhf_put16(std::vector<uint8_t>& bytes, uint32_t at, uint16_t v) {
    // A patch past the end grows the vector, with zeros filling any gap; one inside leaves the
    // size alone.
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void rhf_put32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    // Low byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> rhf_build(const std::vector<rhf_fixture_entry>& entries) {
    return rhf_bytes(entries);
}

bool rhf_write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands before ok so that the file is closed even after a short write; it also flushes
    // buffered bytes, so a failure there returns false too.
    return std::fclose(f) == 0 && ok;
}

bool rhf_write_file(const std::string& path, const std::vector<rhf_fixture_entry>& entries) {
    return rhf_write_bytes(path, rhf_build(entries));
}
