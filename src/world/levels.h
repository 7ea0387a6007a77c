// Building levels: the archive's level table and the level-script text reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum : uint8_t {
    ST_SCENE = 0,
    ST_NAME = 2,
    ST_TIME = 3,
    ST_GROWTH = 4,
    ST_CHARGES = 5,
    ST_PLANE = 6,
    ST_TELEPORT = 7,
    ST_BRIEF = 8,
    ST_MUSIC = 9,
    ST_START = 10,
    ST_VIS = 11,
    ST_END = 255,
};

// Walks a level-table stream of `size` bytes.
void levels_unpack(const uint8_t* stream, uint32_t size);

uint8_t script_statement(const char* word);
uint8_t script_load(const char* file_name);
// The same on a text stream opened by the caller (a file, or memory for the fuzz target),
// named file_name in messages; f is not closed, and a null f reports it cannot be opened.
uint8_t script_read(std::FILE* f, const char* file_name);
// The same on bytes in memory (a level script from a link or a page).
uint8_t script_read_bytes(const uint8_t* bytes, size_t n, const char* file_name);
// Why the last script_load stopped, naming the file where the reason names a line:
// "FILE, line N: ..." (or "cannot open FILE").
void script_error_text(const char* file_name, char* out, size_t size);
// 1: the level readers' console notes (the script's, and the level table's where its walk
// stops) go to standard error as well (start-up sets it; the tools show the console
// themselves).
extern uint8_t script_echo;

// What the last script_read read on without a word, for the tools: a word where a number
// belongs ("start 3 3 banana" reads the direction as 0) or a word that is no keyword before
// a statement on its line. One line each, "line N: ..."; the count may exceed the lines kept.
constexpr int SCRIPT_WARNINGS = 32;
extern char script_warnings[SCRIPT_WARNINGS][112];  // the first ones, each ending in a zero
extern uint16_t script_warning_count;               // all of them

// The first word beyond ASCII of the last script read as UTF-8 that Windows-1251 would read
// too (it gives every byte but 0x98 a character) with no byte-order mark to settle which was
// meant, as its bytes; "" for any other script. The level checker shows both readings.
extern char script_both_word[32];

// Set by either loader when a "scene" statement found the table full.
extern uint8_t levels_overflow;
// Per scene: which texts the loaders had to cut to fit their fields, whether a plane of
// unknown type was left out, and whether planes or objects beyond the scene's room were.
enum : uint8_t {
    CUT_NAME = 1,
    CUT_MUSIC = 2,
    CUT_BRIEF = 4,
    CUT_PLANE = 8,
    CUT_PLANES = 16,
    CUT_OBJS = 32,
};
extern uint8_t levels_cut[64];  // per scene record: CUT_ bits
// Why the last script_load or levels_unpack stopped early ("" when it did not), for tools.
extern char levels_error[128];

// Writes the scene table (scenes first .. first + count - 1) as a level-table stream that
// levels_unpack builds back into the same scenes; returns the stream's length, which may
// exceed cap (then only cap bytes were written).
uint32_t levels_pack(uint16_t first, uint16_t count, uint8_t* out, uint32_t cap);
