// The command line: the options the game takes at start, and those a Linux program answers
// before its window opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
// -file and -replay also take a link (#play=, #watch=) in place of a file name: its text is
// kept here (and the name above reads "link.txt" or "the link").
extern std::string cmdline_file_link;
extern std::string cmdline_replay_link;
// A record or a level script to open after the intro (-open FILE or LINK): watched or played,
// or refused with one line, after which the game goes on with its levels.
extern std::string cmdline_open;
extern uint8_t cmdline_open_set;
// The world hall of fame server named with -server URL (for this run, over the one in
// tqserver.txt beside the settings); cmdline_server_set is 1 once a -server was seen.
extern std::string cmdline_server;
extern uint8_t cmdline_server_set;
void cmdline_scan(const char* cmd_line);
// 1: cmdline_scan reports options it does not know on standard error (start-up sets it).
extern uint8_t cmdline_report;

// The options of a Linux program, answered before the window opens: -h/--help wins over
// --version; 0 when neither is given. The word after -file is a name, not an option.
enum : uint8_t { CMDLINE_HELP = 1, CMDLINE_VERSION = 2 };
uint8_t cmdline_info(const char* cmd_line);
uint8_t cmdline_info_option(const char* word);
