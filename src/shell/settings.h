// The settings that persist in "tq.cfg", the command line and the word tokenizer
// shared with the level-script reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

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
extern uint8_t quit_flag;
// 0 while sound is in use; raised by -nosound and a failed ds_init.
extern std::atomic<uint8_t> sound_off;

#ifdef TQ_V110
constexpr uint32_t SETTINGS_SIZE = 421;
#else
constexpr uint32_t SETTINGS_SIZE = 425;
#endif

void settings_read();
// The defaults, then the fields from f (none when f is null); f stays open.
void settings_read_stream(std::FILE* f);
void settings_write();

// Tokenizer: the caller points tok_cursor at the text first.
extern const char* tok_cursor;
extern char tok_buf[128];
bool next_token();

// External level-script file named with -file (used whole, whatever its length).
extern char ext_file[128];
extern uint8_t ext_file_set;
void cmdline_scan(const char* cmd_line);
