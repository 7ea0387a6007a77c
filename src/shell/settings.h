// The settings that persist in "tq.cfg" (the command line: shell/cmdline.h; the word
// tokenizer: shell/tokenizer.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum : uint8_t { CONTROL_RELATIVE = 0, CONTROL_ABSOLUTE = 1 };

extern uint8_t* hs_table;                  // 400 bytes
extern char hs_name[32];                   // the name typed last; emptied by settings_read
extern uint8_t control_type;               // CONTROL_ABSOLUTE or CONTROL_RELATIVE
extern uint8_t key_map[12];                // row = plane orientation, column = key slot
extern uint16_t step_delay;                // ticks between two worm steps
extern uint8_t master_volume;              // 0..15
extern std::atomic<uint8_t> music_volume;  // 0..64, read by the mixer without a lock
extern std::atomic<uint8_t> sfx_volume;    // 0..64
extern uint32_t mix_exp;                   // mixing block exponent, 10..12
extern uint8_t quit_flag;                  // set by the menu's QUIT
// 0 while sound is in use; raised by -nosound and a failed ds_init.
extern std::atomic<uint8_t> sound_off;

#ifdef TQ_V110
constexpr uint32_t SETTINGS_SIZE = 421;
#else
constexpr uint32_t SETTINGS_SIZE = 425;
#endif

// Where "tq.cfg" is kept, from where start-up found the archive: the current directory
// when a "tq.cfg" is already there or the game runs portably (archive in the current
// directory or beside the program); for an installed game, $XDG_DATA_HOME/tqworm/
// (~/.local/share/tqworm/ by default), made on the first write.
enum : uint8_t { ARCHIVE_MISSING, ARCHIVE_HERE, ARCHIVE_BESIDE_PROGRAM, ARCHIVE_INSTALLED };
void settings_locate(uint8_t archive_place);
// True when path is a regular file that opens for reading.
bool settings_file_exists(const char* path);
const char* settings_path();    // the file read and written ("tq.cfg" until located)
const char* settings_reason();  // why it is there, one line for --help

// The layout of hs_table's ten 40-byte records (little-endian): name (32 bytes, ending in a
// zero), level (16 bits at 32), two unused bytes, score (32 bits at 36), best first.
constexpr int HS_RECORDS = 10;
constexpr int HS_RECORD_SIZE = 40;
constexpr int HS_NAME_SIZE = 32;
constexpr int HS_LEVEL_AT = 32;
constexpr int HS_SCORE_AT = 36;
// The most a game can reach: the scene table's 64 scenes less the demonstration scene.
constexpr uint16_t HS_LEVEL_MAX = 63;
// Far above any real score: a step every tick, each on a charge, scores 800 a second, so
// this is some 35 hours of such play without a break.
constexpr uint32_t HS_SCORE_MAX = 100000000;

// An entry as the hall of fame knows it: a game record fits it by these three.
struct settings_entry_key {
    std::string name;
    uint16_t level = 0;
    uint32_t score = 0;
};
settings_entry_key settings_entry_of(const uint8_t* record);
// Whether this run has seen the entry in the folder's table (read at start, written, or
// merged from another copy's file): a game record that fits one is the game's own.
bool settings_entry_seen(const settings_entry_key& key);

// Reads "tq.cfg" over the defaults; a value the game never writes is put back to its
// default and the start-up console says once what was.
void settings_read();
// The defaults, then the fields from f (none when f is null); f stays open.
void settings_read_stream(std::FILE* f);
// What the last read put back to its default, as words for the player ("" when nothing).
const char* settings_reset_text();
// Writes "tq.cfg" (the quit path, a confirmed name, a close request). The file is read
// again first, since another copy of the game may have written it since: its hall-of-fame
// entries that this table lacks are merged in (hs_table changes; only a better score pushes
// an entry off), a setting this run did not change keeps the file's value, and the bytes
// after this build's fields stay. false when it could not be written: then a line went to
// standard error and settings_save_failure() says why.
bool settings_write();
// Whether the settings or the table differ from what was last read or written.
bool settings_changed();
// Another file kept beside "tq.cfg" (game records): its path, and the same safe write
// (plat_file_replace, then plat_file_saved). A failure is reported like settings_write's.
std::string settings_file_path(const char* name);
bool settings_save_file(const char* name, const uint8_t* bytes, size_t n);
// The last failed save of this run, "FILE: REASON" with the file's full path (the settings
// file's first), or "" when none failed or each was saved later.
const char* settings_save_failure();
