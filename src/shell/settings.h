// The settings that persist in "tq.cfg", the command line and the word tokenizer
// shared with the level-script reader.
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
bool file_exists(const char* path);
const char* settings_path();    // the file read and written ("tq.cfg" until located)
const char* settings_reason();  // why it is there, one line for --help

void settings_read();
// The defaults, then the fields from f (none when f is null); f stays open.
void settings_read_stream(std::FILE* f);
void settings_write();
// Another file kept beside "tq.cfg" (game records): its path, and the same safe write
// (a temporary file renamed over the old one, then handed to plat_file_saved).
std::string settings_file_path(const char* name);
bool settings_save_file(const char* name, const uint8_t* bytes, size_t n);

// Tokenizer: the caller points tok_cursor at the text first.
extern const char* tok_cursor;
extern char tok_buf[128];  // the token next_token read, cut to 127 characters
bool next_token();

// External level-script file named with -file, used whole: any name a path can have.
constexpr size_t EXT_FILE_SIZE = 4096;
extern char ext_file[EXT_FILE_SIZE];  // the name, or "" when none or too long
// Set when the last -file name was longer than that (ext_file is then empty): start-up
// refuses it.
extern uint8_t ext_file_long;
extern uint8_t ext_file_set;  // -file options seen (non-zero: one named a file)
// A game record to play back after the intro (-replay FILE), used whole like -file's.
extern char replay_file[EXT_FILE_SIZE];
extern uint8_t replay_file_set;  // 1 when -replay named one
void cmdline_scan(const char* cmd_line);
// 1: cmdline_scan reports options it does not know on standard error (start-up sets it).
extern uint8_t cmdline_report;

// The options of a Linux program, answered before the window opens: -h/--help wins over
// --version; 0 when neither is given. The word after -file is a name, not an option.
enum : uint8_t { CMDLINE_HELP = 1, CMDLINE_VERSION = 2 };
uint8_t cmdline_info(const char* cmd_line);
uint8_t cmdline_info_option(const char* word);
