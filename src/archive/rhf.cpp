// The "RHF32" archive: the directory and then every entry's data are read into memory
// once, and entries are found by their exact name.
#include "archive/rhf.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

uint32_t rhf_data_size = 0;
uint16_t rhf_count = 0;
rhf_entry* rhf_dir = nullptr;
uint8_t* rhf_data = nullptr;
uint8_t rhf_nomem = 0;

static std::FILE* rhf_file = nullptr;  // the open archive (none: closed)
static uint32_t rhf_data_pos = 0;  // D: file offset of the data area

static bool read_exact(void* dst, size_t size) {
    return std::fread(dst, 1, size, rhf_file) == size;
}

static bool read_u16(uint16_t* v) {
    uint8_t b[2];
    if (!read_exact(b, 2)) return false;
    *v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

static bool read_u32(uint32_t* v) {
    uint8_t b[4];
    if (!read_exact(b, 4)) return false;
    *v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

static uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Forgets an archive read before (tools and tests open more than one).
static void rhf_forget() {
    rhf_close();
    delete[] rhf_dir;
    delete[] rhf_data;
    rhf_dir = nullptr;
    rhf_data = nullptr;
    rhf_count = 0;
    rhf_data_size = 0;
}

static uint32_t rhf_refuse() {
    rhf_forget();
    return 0;
}

uint32_t rhf_open(const char* file_name) {
    rhf_forget();
    std::FILE* f = std::fopen(file_name, "rb");
    return f ? rhf_open_stream(f) : 0;
}

uint32_t rhf_open_stream(std::FILE* f) {
    rhf_forget();
    rhf_nomem = 0;
    rhf_file = f;
    if (!rhf_file) return 0;
    char sig[6];
    if (!read_exact(sig, 6) || std::memcmp(sig, "RHF32", 6) != 0) return rhf_refuse();
    uint16_t unused, count, entry_size;
    uint32_t data_pos;
    if (!read_u16(&unused) || !read_u16(&count) || !read_u16(&entry_size) || !read_u32(&data_pos))
        return rhf_refuse();
    // Directory records are 48 bytes in memory; another size in the file cannot be laid
    // out in them.
    if (count == 0 || entry_size != sizeof(rhf_entry)) return rhf_refuse();
    if (std::fseek(rhf_file, 20, SEEK_SET) != 0) return rhf_refuse();

    rhf_entry* dir = new (std::nothrow) rhf_entry[count];
    if (!dir) {
        rhf_nomem = 1;
        return rhf_refuse();
    }
    uint64_t total = 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t raw[sizeof(rhf_entry)];
        if (!read_exact(raw, sizeof raw)) {
            delete[] dir;
            return rhf_refuse();
        }
        rhf_entry& e = dir[i];
        e.unused0 = le32(raw);
        e.offset = le32(raw + 4);
        e.unused1 = le32(raw + 8);
        e.size = le32(raw + 12);
        std::memcpy(e.name, raw + 16, sizeof e.name);
        total += e.size;
    }
    // The data block holds the packed data area: every entry must lie inside it.
    bool fits = total <= UINT32_MAX;
    for (uint16_t i = 0; fits && i < count; ++i)
        fits = uint64_t{dir[i].offset} + dir[i].size <= total;
    if (!fits) {
        delete[] dir;
        return rhf_refuse();
    }
    rhf_dir = dir;
    rhf_count = count;
    rhf_data_pos = data_pos;
    rhf_data_size = static_cast<uint32_t>(total);
    return count;
}

uint32_t rhf_load() {
    if (!rhf_dir || !rhf_file) return rhf_count ? rhf_count : 1;
    uint64_t total = 0;
    for (uint16_t i = 0; i < rhf_count; ++i) total += rhf_dir[i].size;
    rhf_data_size = static_cast<uint32_t>(total);

    // Entries are read in order and the first one that cannot be read in full ends the
    // load. Find it before allocating, so that a damaged directory asking for gigabytes
    // costs nothing: data past the end of the file cannot be read.
    uint16_t readable = 0;
    uint64_t file_size = 0;
    if (std::fseek(rhf_file, 0, SEEK_END) == 0) {
        long end = std::ftell(rhf_file);
        file_size = end < 0 ? 0 : static_cast<uint64_t>(end);
        while (readable < rhf_count) {
            const rhf_entry& e = rhf_dir[readable];
            // A zero-length block read yields nothing: such an entry is not read in full.
            if (e.size == 0 || uint64_t{rhf_data_pos} + e.offset + e.size > file_size) break;
            ++readable;
        }
    }
    if (readable < rhf_count) return static_cast<uint32_t>(rhf_count - readable);
    // Overlapping entries can claim a block far larger than the file's data area;
    // a packed archive never does.
    if (uint64_t{rhf_data_pos} + rhf_data_size > file_size) return rhf_count;

    delete[] rhf_data;
    rhf_data = new (std::nothrow) uint8_t[rhf_data_size ? rhf_data_size : 1];
    if (!rhf_data) {
        rhf_nomem = 1;
        return rhf_data_size ? rhf_data_size : 1;
    }
    uint16_t done = 0;
    for (; done < rhf_count; ++done) {
        const rhf_entry& e = rhf_dir[done];
        uint64_t pos = uint64_t{rhf_data_pos} + e.offset;
        if (pos > static_cast<uint64_t>(LONG_MAX) ||
            std::fseek(rhf_file, static_cast<long>(pos), SEEK_SET) != 0 ||
            std::fread(rhf_data + e.offset, e.size, 1, rhf_file) != 1)
            break;
    }
    return static_cast<uint32_t>(rhf_count - done);
}

void rhf_close() {
    if (rhf_file) {
        std::fclose(rhf_file);
        rhf_file = nullptr;
    }
}

// Entry names are zero-terminated within their 32 bytes; a damaged one that fills all
// 32 is taken as 32 characters long.
static const rhf_entry* rhf_lookup(const char* name) {
    if (!rhf_dir || !rhf_data || !name) return nullptr;
    size_t len = std::strlen(name);
    for (uint16_t i = 0; i < rhf_count; ++i) {
        const rhf_entry& e = rhf_dir[i];
        if (strnlen(e.name, sizeof e.name) == len && std::memcmp(e.name, name, len) == 0) return &e;
    }
    return nullptr;
}

uint8_t* rhf_find(const char* name) {
    const rhf_entry* e = rhf_lookup(name);
    return e ? rhf_data + e->offset : nullptr;
}

uint8_t* rhf_find_sized(const char* name, uint32_t* size) {
    const rhf_entry* e = rhf_lookup(name);
    if (size) *size = e ? e->size : 0;
    return e ? rhf_data + e->offset : nullptr;
}

uint32_t rhf_size_of(const uint8_t* p) {
    if (!rhf_dir || !rhf_data || !p) return 0;
    uint32_t size = 0;
    for (uint16_t i = 0; i < rhf_count; ++i) {
        if (rhf_data + rhf_dir[i].offset == p && rhf_dir[i].size > size) size = rhf_dir[i].size;
    }
    return size;
}
