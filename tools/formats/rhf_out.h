// The one writer of "RHF32" archives, for tqtool pack, the test fixtures and the fuzz seeds:
// the header, the directory of 48-byte records and the data area right after it, entries
// packed in the order given from data offset 0, as the game reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rhf_item {
    std::string name;           // at most 31 characters (longer ones are cut)
    std::vector<uint8_t> data;  // stored as given (the game cannot load an empty entry)
};

constexpr uint32_t RHF_HEADER_SIZE = 20;
constexpr uint32_t RHF_DIR_ENTRY_SIZE = 48;

// The archive's bytes. The header's field after the signature, which the game does not
// read, is 0.
std::vector<uint8_t> rhf_bytes(const std::vector<rhf_item>& entries);
