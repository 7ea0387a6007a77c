// The command line (shell/cmdline.h).
#include "shell/cmdline.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/console.h"
#include "shell/link.h"
#include "shell/settings.h"
#include "shell/tokenizer.h"

// Turns the command line into settings in two separate passes over the same tokenizer state.
// cmdline_info looks only for help and version requests, while cmdline_scan stores file names,
// links and the server, and applies the sound and scaling options at once. Both start by setting
// tok_cursor, so neither depends on where the other stopped. Options that take a value move the
// cursor past it, which keeps a name starting with a dash from being read as an option.
char ext_file[EXT_FILE_SIZE] = {};
uint8_t ext_file_long = 0;
uint8_t ext_file_set = 0;
char replay_file[EXT_FILE_SIZE] = {};
uint8_t replay_file_set = 0;
std::string cmdline_file_link;
std::string cmdline_replay_link;
std::string cmdline_open;
uint8_t cmdline_open_set = 0;
std::string cmdline_server;
uint8_t cmdline_server_set = 0;

uint8_t cmdline_report = 0;

// Handles words from left to right, so a later -open or -server replaces the earlier value. Words
// without a leading dash are passed over silently. Complaints about missing values and unknown
// options go to standard error only when cmdline_report is set; the options themselves work either
// way.
void cmdline_scan(const char* cmd_line) {
    tok_cursor = cmd_line;
    while (tok_next()) {
        if (tok_buf[0] != '-') continue;
        if (std::strcmp(tok_buf + 1, "file") == 0) {
            // Whatever comes next is the name, taken whole (the token keeps 127 characters
            // only); with no next word the buffer still holds "-file", and that becomes
            // the name. A name too long for any path is refused at start-up.
            const char *begin = tok_buf, *end = tok_buf + std::strlen(tok_buf);
            // begin and end start out on the current token, so they still describe a usable range
            // when no word follows. The range is copied before tok_store is called, because in
            // that case it lies in tok_buf itself.
            tok_word(tok_cursor, &begin, &end, &tok_cursor);
            size_t n = size_t(end - begin);
            if (link_kind(begin, n)) {
                cmdline_file_link.assign(begin, n);
                std::strcpy(ext_file, "link.txt");
                ext_file_long = 0;
                tok_store(begin, end);
                con_print("* using the level script of a link\n");
                ext_file_set = static_cast<uint8_t>(ext_file_set + 1);
                continue;
            }
            // Drops the link of an earlier -file, so that the last one given decides.
            cmdline_file_link.clear();
            // One byte is reserved for the terminator: 4095 characters fit, 4096 are too long. In
            // that case n becomes 0 and the code below leaves ext_file empty, with ext_file_long
            // telling this apart from no name at all.
            ext_file_long = n > sizeof ext_file - 1;
            if (ext_file_long) n = 0;
            std::memmove(ext_file, begin, n);
            ext_file[n] = 0;
            tok_store(begin, end);
            if (!ext_file_long) con_printf("* using external file: %s\n", ext_file);
            ext_file_set = static_cast<uint8_t>(ext_file_set + 1);
        } else if (std::strcmp(tok_buf + 1, "replay") == 0) {
            // The word after it names the record to watch, taken whole as -file's is; a
            // name too long for any path is dropped with a line, as is a missing one.
            const char *begin = nullptr, *end = nullptr;
            // Unlike -file, a missing word leaves named at 0, and the option's own text is never
            // used as a name.
            bool named = tok_word(tok_cursor, &begin, &end, &tok_cursor);
            cmdline_replay_link.clear();
            if (named && link_kind(begin, size_t(end - begin))) {
                cmdline_replay_link.assign(begin, size_t(end - begin));
                std::strcpy(replay_file, "the link");
                replay_file_set = 1;
                tok_store(begin, end);
            } else if (named && size_t(end - begin) < sizeof replay_file) {
                // The length was tested to be below the buffer size, so the terminator written
                // next still fits.
                std::memcpy(replay_file, begin, size_t(end - begin));
                replay_file[end - begin] = 0;
                replay_file_set = 1;
                tok_store(begin, end);
            } else if (cmdline_report) {
                std::fprintf(stderr, "tqworm: -replay needs the name of a game record\n");
            }
        } else if (std::strcmp(tok_buf + 1, "open") == 0) {
            const char *begin = nullptr, *end = nullptr;
            if (tok_word(tok_cursor, &begin, &end, &tok_cursor)) {
                // A string holds the word at its full length, so no size test is needed here;
                // whether it is a file or a link isn't decided at this point.
                cmdline_open.assign(begin, size_t(end - begin));
                cmdline_open_set = 1;
                tok_store(begin, end);
            } else if (cmdline_report) {
                std::fprintf(stderr,
                             "tqworm: -open needs a game record, a level script or a link\n");
            }
        } else if (std::strcmp(tok_buf + 1, "server") == 0) {
            const char *begin = nullptr, *end = nullptr;
            if (tok_word(tok_cursor, &begin, &end, &tok_cursor)) {
                cmdline_server.assign(begin, size_t(end - begin));
                cmdline_server_set = 1;
                tok_store(begin, end);
            } else if (cmdline_report) {
                std::fprintf(stderr, "tqworm: -server needs the address of a world hall of "
                                     "fame (http://HOST:PORT/)\n");
            }
        } else if (std::strcmp(tok_buf + 1, "nosound") == 0) {
            con_print("* sound is disabled\n");
            // Adds to the count instead of storing 1, so a value already there is kept.
            sound_off.fetch_add(1);
        } else if (std::strcmp(tok_buf + 1, "integer") == 0) {
            plat_display_scaling(PLAT_SCALE_INTEGER);  // the last of the two words counts
        } else if (std::strcmp(tok_buf + 1, "stretch") == 0) {
            plat_display_scaling(PLAT_SCALE_STRETCH);
        } else if (cmdline_report && cmdline_info_option(tok_buf) == 0) {
            // Reached only for words cmdline_info_option doesn't know either, so --help and
            // --version are not reported as unknown.
            std::fprintf(stderr, "tqworm: unknown option %s ignored (tqworm --help lists them)\n",
                         tok_buf);
        }
    }
}

// Matches whole words only, dashes included. Both passes use it, so they agree on which words are
// information requests.
uint8_t cmdline_info_option(const char* word) {
    if (!std::strcmp(word, "-h") || !std::strcmp(word, "--help")) return CMDLINE_HELP;
    if (!std::strcmp(word, "--version")) return CMDLINE_VERSION;
    return 0;
}

// Help ends the search at once, while a version request is only remembered, so "--version --help"
// gives CMDLINE_HELP. The tokenizer's cursor and buffer are changed on the way.
uint8_t cmdline_info(const char* cmd_line) {
    tok_cursor = cmd_line;
    uint8_t wanted = 0;
    while (tok_next()) {
        if (!std::strcmp(tok_buf, "-file") || !std::strcmp(tok_buf, "-replay") ||
            !std::strcmp(tok_buf, "-open") || !std::strcmp(tok_buf, "-server")) {
            // In "-file --help" the second word is consumed here as a name, and the result is 0.
            tok_next();  // the file name, whatever it looks like
            continue;
        }
        uint8_t info = cmdline_info_option(tok_buf);
        if (info == CMDLINE_HELP) return info;
        if (info) wanted = info;
    }
    return wanted;
}
