// The fuzz input as a read-only stream in memory, so that the readers that take a
// stream run on it without touching the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline std::FILE* fuzz_stream(const uint8_t* data, size_t size) {
    static uint8_t empty = 0;
    void* p = size ? const_cast<uint8_t*>(data) : &empty;
    return fmemopen(p, size, "rb");
}
