// The "RHF32" resource archive: read whole at start-up, searched by entry name.
#pragma once

#include <cstdint>
#include <cstdio>

struct rhf_entry {
    uint32_t unused0;
    uint32_t offset;  // from the start of the data area
    uint32_t unused1;
    uint32_t size;
    char name[32];
};
static_assert(sizeof(rhf_entry) == 48);

extern uint32_t rhf_data_size;  // bytes of rhf_data
extern uint16_t rhf_count;      // entries of rhf_dir
extern rhf_entry* rhf_dir;      // the directory as loaded
extern uint8_t* rhf_data;       // every entry's bytes, at its offset
// Set when rhf_open or rhf_load failed for want of memory, not for the file.
extern uint8_t rhf_nomem;

uint32_t rhf_open(const char* file_name);
// The same on a stream opened by the caller (a file, or memory for the fuzz target);
// the archive owns it from here and rhf_close closes it.
uint32_t rhf_open_stream(std::FILE* f);
uint32_t rhf_load();
void rhf_close();
uint8_t* rhf_find(const char* name);
// The same look-up, also giving the entry's size: bounds for the readers.
uint8_t* rhf_find_sized(const char* name, uint32_t* size);
// Size of the longest entry whose data starts at p (0 if p starts no entry): the bytes
// that are surely the archive's from p on. Entries may share an offset, so this is not
// always the size of the entry a name found.
uint32_t rhf_size_of(const uint8_t* p);
