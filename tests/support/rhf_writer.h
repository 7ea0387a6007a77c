// "RHF32" archives for test fixtures, written by the tools' own writer (formats/rhf_out.h):
// entries packed in order from data offset 0, as the game reads them.
// Tests that need a damaged archive build a good one and patch its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/rhf_out.h"

using rhf_fixture_entry = rhf_item;

// The archive's bytes: header, directory, data area right after the directory.
std::vector<uint8_t> rhf_build(const std::vector<rhf_fixture_entry>& entries);
// Where entry i's directory record starts in the bytes of rhf_build.
inline uint32_t rhf_dir_record(uint32_t i) {
    return RHF_HEADER_SIZE + RHF_DIR_ENTRY_SIZE * i;
}

// Writes bytes to a file; false when it cannot be written.
bool rhf_write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool rhf_write_file(const std::string& path, const std::vector<rhf_fixture_entry>& entries);

// Little-endian patch helpers for damaging fixtures.
void rhf_put16(std::vector<uint8_t>& bytes, uint32_t at, uint16_t v);
void rhf_put32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v);
