// Small file helpers for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Every byte of a file (empty when it cannot be opened).
inline std::vector<uint8_t> read_all(const char* path) {
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}
