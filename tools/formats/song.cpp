// The song notation compiler: statements, 64-row patterns of cells, instruments named
// from the library, checked and packed into the game's module format. The notation is
// described in content/music/README.md.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "formats/music.h"

namespace {

// Compiles song text in one pass over its lines and then writes the module. The compiler's run
// sends a line to row_line when it starts with a digit and to statement otherwise; row_line hands
// its cells to cell and command, whose packed events collect until finish_pattern stores them.
// Definitions must come before their use: SAMPLE before INST, INST before the rows that play it,
// CHANNELS before the first PATTERN. Order entries and jump targets are checked after the last
// line, since they may name things defined further down. The first error ends the compile, each
// step passing false upwards.
struct word {
    std::string text;
    int col;  // 1-based
};

// Splits at blanks; a '#' at the start of a word begins a comment (a '#' inside a word,
// as in C#4, does not).
std::vector<word> split_words(const std::string& line) {
    std::vector<word> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '\r') ++e;
        // The column is kept with the word so that errors found later can point into the source
        // line.
        out.push_back({line.substr(i, e - i), int(i) + 1});
        i = e;
    }
    return out;
}

// Accepts plain digits, with leading zeros but no sign. When the number is out of range, out has
// already been overwritten, so a caller must not go on using it after false.
bool parse_uint(const std::string& s, int lo, int hi, int& out) {
    // Five digits at most keep the value well inside an int, so atoi cannot overflow.
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::atoi(s.c_str());
    return out >= lo && out <= hi;
}

// Returns -1 for a character that is no hex digit.
int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses a note word: C-4, C#4 (octave 1..8, C-0 cannot be written), ^^^ or === (cut).
bool parse_note(const std::string& s, uint8_t& out) {
    if (s == "^^^" || s == "===") {
        out = 254;
        return true;
    }
    if (s.size() != 3) return false;
    // Two characters per semitone, so semitone k starts at 2 * k. For F#3 the match is at k = 6,
    // and the packed note is 3 << 4 | 6 = 54.
    static const char names[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    int semi = -1;
    for (int k = 0; k < 12; ++k)
        if (std::toupper(s[0]) == names[2 * k] && s[1] == names[2 * k + 1]) semi = k;
    if (semi < 0 || s[2] < '0' || s[2] > '8') return false;
    const int octave = s[2] - '0';
    // C-0 would pack to 0, the value that means "no note" in an event. The other notes of octave 0
    // are accepted.
    if (octave == 0 && semi == 0) return false;
    out = uint8_t(octave << 4 | semi);
    return true;
}

// A song instrument: the slot it plays and its own copy of the sample's fields, so that a volume
// on the INST line leaves the library entry unchanged.
struct inst_ref {
    uint8_t slot;
    tkm_inst inst;
};

// The state of one compile, carried from line to line. A new object is needed for each song,
// because nothing here is reset between runs.
struct compiler {
    std::string path;
    // May be null, in which case just the file's own samples can be named.
    const tkm_library* library;
    tkm_library own;  // SAMPLE lines of this file
    int line_no = 0;
    std::string err;
    // -1 means not given yet. header_number relies on it to catch a second setting, and PATTERN to
    // see that CHANNELS is missing.
    int tempo = -1, speed = -1, channels = -1;
    std::map<int, inst_ref> insts;  // song instrument number -> slot and header
    std::vector<std::pair<int, int>> inst_order;
    std::vector<uint8_t> samples;  // slots given an "I" chunk
    std::vector<int> order;
    // Where the order list began, for the error about an undefined pattern, which is found after
    // the last line.
    int order_line = 0, order_col = 0;
    std::map<int, std::vector<uint8_t>> patterns;
    // cur_pattern is -1 while no pattern is open; pattern_line is the line of its PATTERN
    // statement.
    int cur_pattern = -1, cur_rows = 0, pattern_line = 0;
    // The rows of the open pattern, packed.
    std::vector<uint8_t> packed;
    std::vector<std::pair<int, int>> jumps;  // target, line (checked at the end)
    // The song instrument number last named on each channel, in source order and across patterns;
    // 0 means none yet, as the numbers start at 1. Its size is the upper limit of CHANNELS.
    int last_inst[14] = {};

    // Reports at the current line_no, so a check about an earlier line must set line_no first.
    // Returns false so that callers can return its result directly.
    bool fail(int col, const std::string& msg) {
        err = path + ":" + std::to_string(line_no) + ":" + std::to_string(col) + ": " + msg;
        return false;
    }

    // Closes the open pattern, if there is one. row_line calls it at row 64, so the calls from
    // PATTERN and from the end of the text find a pattern open when rows are missing.
    bool finish_pattern() {
        if (cur_pattern < 0) return true;
        if (cur_rows != 64) {
            // The error belongs to the PATTERN line, not to the line where the shortage was
            // noticed.
            line_no = pattern_line;
            return fail(1, "pattern " + std::to_string(cur_pattern) + " has " +
                               std::to_string(cur_rows) + " rows, not 64");
        }
        patterns[cur_pattern] = packed;
        cur_pattern = -1;
        return true;
    }

    // Handles statements that take one number and may appear once. The target doubles as the
    // "already given" mark, so it must start at -1.
    bool header_number(const std::vector<word>& w, int lo, int hi, int& out, const char* what) {
        if (w.size() != 2) return fail(w[0].col, std::string(w[0].text) + " takes one number");
        if (out >= 0) return fail(w[0].col, std::string(w[0].text) + " given twice");
        if (!parse_uint(w[1].text, lo, hi, out))
            return fail(w[1].col, std::string(what) + " must be " + std::to_string(lo) + ".." +
                                      std::to_string(hi));
        return true;
    }

    // The file's own samples come first, so one of them hides a library sample of the same name.
    // The pointer leads into the map and is good as long as that entry stays.
    const tkm_library::entry* find_sample(const std::string& name) {
        auto o = own.by_name.find(name);
        if (o != own.by_name.end()) return &o->second;
        if (library) {
            auto l = library->by_name.find(name);
            if (l != library->by_name.end()) return &l->second;
        }
        return nullptr;
    }

    bool statement(const std::string& line, const std::vector<word>& w) {
        const std::string& k = w[0].text;
        // The title is accepted and dropped; the module does not carry it.
        if (k == "TITLE") return true;
        if (k == "TEMPO") return header_number(w, 48, 255, tempo, "tempo");
        if (k == "SPEED") return header_number(w, 1, 47, speed, "speed");
        if (k == "CHANNELS") return header_number(w, 1, 14, channels, "the channel count");
        if (k == "SAMPLE") {
            int slot;
            if (w.size() < 4) return fail(w[0].col, "SAMPLE SLOT NAME RECIPE...");
            if (!parse_uint(w[1].text, 0, 63, slot)) return fail(w[1].col, "slot must be 0..63");
            for (const auto& [n, e] : own.by_name)
                if (e.slot == slot)
                    return fail(w[1].col, "slot " + w[1].text + " already holds " + n);
            // Songs only re-parameterise the library's slots; a sample of their own there
            // would change every later song that plays that slot.
            if (library)
                for (const auto& [n, e] : library->by_name)
                    if (e.slot == slot)
                        return fail(w[1].col, "slot " + w[1].text + " holds the library's " + n +
                                                  ": a song's own sample takes a free slot");
            if (own.by_name.count(w[2].text))
                return fail(w[2].col, "sample " + w[2].text + " defined twice");
            tkm_inst in;
            std::string why;
            int col = 1;
            // The recipe is cut from the raw line, not rebuilt from words, so that its columns can
            // be mapped back. With the recipe at column 16, at is 15, and an error in its column 5
            // is reported at column 20.
            const size_t at = size_t(w[3].col - 1);
            if (!synth_recipe(line.substr(at), in, why, col)) return fail(int(at) + col, why);
            own.by_name[w[2].text] = {uint8_t(slot), in};
            samples.push_back(uint8_t(slot));
            return true;
        }
        if (k == "INST") {
            // vol stays -1 when the volume is left out, and the sample's own volume is then kept.
            int num, vol = -1;
            if (w.size() != 3 && w.size() != 4)
                return fail(w[0].col, "INST NUMBER SAMPLE [VOLUME]");
            if (!parse_uint(w[1].text, 1, 64, num))
                return fail(w[1].col, "instrument number must be 1..64");
            if (insts.count(num))
                return fail(w[1].col, "instrument " + w[1].text + " defined twice");
            const tkm_library::entry* e = find_sample(w[2].text);
            if (!e)
                return fail(w[2].col, "no sample named " + w[2].text +
                                          (library ? " in this file or the library"
                                                   : " in this file, and no library (TQ_NOISE.inst "
                                                     "beside the song, or --library)"));
            if (w.size() == 4 && !parse_uint(w[3].text, 0, 64, vol))
                return fail(w[3].col, "volume must be 0..64");
            inst_ref r{e->slot, e->inst};
            if (vol >= 0) r.inst.volume = uint8_t(vol);
            // Two numbers may play the same slot, but run writes one header per slot. If one asked
            // for volume 40 and the other for 64, one of them would be lost, so the volumes must
            // agree.
            for (const auto& [n, other] : insts)
                if (other.inst.data.size() && other.slot == r.slot &&
                    other.inst.volume != r.inst.volume)
                    return fail(w[2].col, "instruments " + std::to_string(n) + " and " + w[1].text +
                                              " share a sample slot but not its volume");
            insts[num] = r;
            return true;
        }
        if (k == "ORDER") {
            // Several ORDER lines add up to one list; the place of the first is remembered.
            if (order.empty()) order_line = line_no, order_col = w[0].col;
            for (size_t i = 1; i < w.size(); ++i) {
                int p;
                if (!parse_uint(w[i].text, 0, 63, p))
                    return fail(w[i].col, "pattern number must be 0..63");
                // The limit covers the whole list, not one line.
                if (order.size() >= 64)
                    return fail(w[i].col, "the order list holds 64 entries at most");
                order.push_back(p);
            }
            return true;
        }
        if (k == "PATTERN") {
            // The previous pattern is closed first, so its missing rows are reported before
            // anything about the new one.
            if (!finish_pattern()) return false;
            int p;
            if (w.size() != 2 || !parse_uint(w[1].text, 0, 63, p))
                return fail(w[0].col, "PATTERN takes a number 0..63");
            if (patterns.count(p)) return fail(w[1].col, "pattern " + w[1].text + " defined twice");
            if (channels < 0) return fail(w[0].col, "CHANNELS must come before the first pattern");
            // Opens the pattern. packed must be emptied here, since finish_pattern copies it and
            // leaves the old rows in place.
            cur_pattern = p;
            cur_rows = 0;
            pattern_line = line_no;
            packed.clear();
            return true;
        }
        return fail(w[0].col, "unknown statement '" + k + "'");
    }

    // One cell: note, instrument, volume and command words, each optional, in that order.
    bool cell(const std::string& line, size_t from, size_t to, int channel,
              std::vector<uint8_t>& row) {
        tkm_event e;
        e.channel = uint8_t(channel);
        // The kind of the last word seen. Kinds must rise strictly, which refuses repeats as well
        // as wrong order: in "v32 C-4" the note is kind 1 after stage 3.
        int stage = 0;
        const std::vector<word> ws = split_words(line.substr(from, to - from));
        for (const word& wd : ws) {
            const std::string& s = wd.text;
            // from is a 0-based offset and wd.col is 1-based, so the sum is the 1-based column in
            // the line.
            const int col = int(from) + wd.col;
            int kind;  // 1 note, 2 instrument, 3 volume, 4 command
            // Placeholders leave the stage alone, so they may stand anywhere in the cell.
            if (s == "..." || s == "..") continue;
            // A note is recognised by '-' or '#' in second place, which keeps C-4 apart from the
            // command C00. The kind is settled by shape alone; values are checked below.
            if ((s.size() == 3 && std::isalpha(uint8_t(s[0])) && (s[1] == '-' || s[1] == '#')) ||
                s == "^^^" || s == "===")
                kind = 1;
            else if (s.size() == 2 && std::isdigit(uint8_t(s[0])))
                kind = 2;
            else if (s[0] == 'v' || s[0] == 'V')
                kind = 3;
            else if (s.size() == 3 && std::isupper(uint8_t(s[0])))
                kind = 4;
            else
                return fail(col, "'" + s + "' is not a note, instrument, volume or command");
            if (kind <= stage)
                return fail(col, "'" + s + "' out of place: a cell is NOTE INST VOLUME COMMAND");
            stage = kind;
            if (kind == 1 && !parse_note(s, e.note))
                return fail(col,
                            "bad note '" + s + "' (C-1..B-8, C#4, ^^^ cut; C-0 cannot be written)");
            if (kind == 2) {
                int n;
                if (!parse_uint(s, 1, 64, n) || !insts.count(n))
                    return fail(col, "instrument " + s + " is not defined by an INST line");
                // Events name the sample slot, not the song's number, and add 1 because 0 means
                // none. If INST 3 plays slot 32, the byte is 33.
                e.inst = uint8_t(insts[n].slot + 1);
                // Set before the command word is reached, so a slide in the same cell is checked
                // against the instrument named there.
                last_inst[channel] = n;
            }
            if (kind == 3 && !parse_uint(s.substr(1), 0, 64, e.volume))
                return fail(col, "volume must be v00..v64");
            if (kind == 4 && !command(s, col, channel, e)) return false;
        }
        // A cell without content adds no bytes to the row.
        tkm_pack_event(row, e);
        return true;
    }

    // Fills the event's command and info from a letter and two hex digits. Jump targets stay as
    // written here, and run converts them once the order list is complete.
    bool command(const std::string& s, int col, int channel, tkm_event& e) {
        const int h = hexval(s[1]), l = hexval(s[2]);
        if (h < 0 || l < 0) return fail(col + 1, "the command's info is two hex digits");
        const int x = h * 16 + l;
        // The two tables run in parallel: the position of a letter gives its command number.
        static const char letters[] = "ABCDEFGHO";
        static const int numbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 15};
        e.info = uint8_t(x);
        // Tempo and speed share command 1 and are told apart by value: T80 stores 128 and A06
        // stores 6. Hence T must be at least 48 and A at most 47.
        if (s[0] == 'T') {
            if (x < 48) return fail(col, "tempo T30..TFF (48..255)");
            e.command = 1;
            return true;
        }
        const char* p = std::strchr(letters, s[0]);
        if (!p) return fail(col, std::string("unknown command letter '") + s[0] + "' (A..H, O, T)");
        e.command = numbers[p - letters];
        if (s[0] == 'A' && (x < 1 || x > 47)) return fail(col, "speed A01..A2F (1..47)");
        if (s[0] == 'C' && x != 0)
            return fail(col, "a pattern break always continues at row 0: write C00");
        // Line and column are packed in one number; run divides by 1000 to get the line back.
        if (s[0] == 'B') jumps.push_back({x, line_no * 1000 + col});
        // Without an instrument named earlier on this channel there is no rate to check the slide
        // against, so it passes unchecked.
        if ((s[0] == 'E' || s[0] == 'F') && last_inst[channel]) {
            // The player keeps a slide's amount in 8 signed bits; a larger one turns round.
            const tkm_inst& in = insts[last_inst[channel]].inst;
            const uint32_t unit = uint32_t((uint64_t(in.base_rate) * 1116822375ull) >> 35) & 0xFFF;
            // At a base rate of 8000 the unit is 260. Info 31 gives 260 * 31 >> 6 = 125, which
            // fits, while 32 gives 130, which reads as -126 and is refused. The message then says
            // to keep it below 127 * 64 / 260 + 1 = 32.
            const int8_t amount = int8_t(uint8_t((unit * x) >> 6));
            if (x && amount <= 0)
                return fail(col, "slide " + s +
                                     " is too fast for the channel's instrument (keep "
                                     "it below " +
                                     std::to_string(127 * 64 / std::max(1u, unit) + 1) + ")");
        }
        return true;
    }

    // Takes one row: checks its number, cuts it into cells at the bars and appends the packed
    // result to the open pattern. The line must have its ROW word blanked out already.
    bool row_line(const std::string& line, const std::vector<word>& w) {
        if (cur_pattern < 0) return fail(w[0].col, "a row outside a pattern");
        int n;
        const size_t bar = line.find('|');
        std::string num = line.substr(0, bar == std::string::npos ? line.size() : bar);
        while (!num.empty() && (num.back() == ' ' || num.back() == '\t')) num.pop_back();
        num.erase(0, num.find_first_not_of(" \t"));
        // Rows must be written in order from 0 without gaps. A row after number 63 finds the
        // pattern closed and is refused above.
        if (!parse_uint(num, 0, 63, n) || n != cur_rows)
            return fail(w[0].col, "row number " + num + " where row " + std::to_string(cur_rows) +
                                      " belongs");
        if (bar == std::string::npos) return fail(w[0].col, "a row is NN | cell | cell ...");
        std::vector<size_t> bars;
        for (size_t i = bar; i < line.size(); ++i)
            if (line[i] == '|') bars.push_back(i);
        // A trailing bar after the last cell is optional.
        size_t end = line.size();
        const size_t hash = line.find(" #");
        // Bars inside a trailing comment must not count as cells, so the row ends at the comment.
        if (hash != std::string::npos) end = hash;
        std::vector<std::pair<size_t, size_t>> cells;
        for (size_t i = 0; i < bars.size(); ++i) {
            if (bars[i] >= end) break;
            const size_t to = i + 1 < bars.size() ? std::min(bars[i + 1], end) : end;
            cells.push_back({bars[i] + 1, to});
        }
        // An empty last cell is dropped when there is exactly one too many. With 4 channels, "a |
        // b | c | d |" loses its empty fifth cell, but "a | b | c |" keeps the empty fourth one as
        // a silent channel.
        if (!cells.empty() &&
            split_words(line.substr(cells.back().first, cells.back().second - cells.back().first))
                .empty() &&
            int(cells.size()) == channels + 1)
            cells.pop_back();
        if (int(cells.size()) != channels)
            return fail(int(bar) + 1, "row has " + std::to_string(cells.size()) +
                                          " cells, the song has " + std::to_string(channels) +
                                          " channels");
        std::vector<uint8_t> row;
        for (int c = 0; c < channels; ++c)
            if (!cell(line, cells[size_t(c)].first, cells[size_t(c)].second, c, row)) return false;
        // A zero byte ends the row. It cannot be mistaken for an event, whose first byte has at
        // least one of its three top bits set, even on channel 0.
        row.push_back(0);
        packed.insert(packed.end(), row.begin(), row.end());
        ++cur_rows;
        if (cur_rows == 64) return finish_pattern();
        return true;
    }

    // Reads the whole text before touching module, then writes the chunks. A failure in the jump
    // check leaves module partly written.
    bool run(const std::string& text, std::vector<uint8_t>& module) {
        size_t pos = 0;
        // The test includes the end position, so a last line without a newline is still read; the
        // break below ends the loop there.
        while (pos <= text.size()) {
            size_t e = text.find('\n', pos);
            if (e == std::string::npos) e = text.size();
            const std::string line = text.substr(pos, e - pos);
            ++line_no;
            std::vector<word> w = split_words(line);
            // "ROW 05 | ..." is the same row line as "05 | ..." (columns stay as written).
            std::string body = line;
            if (w.size() > 1 && w[0].text == "ROW") {
                // Three blanks take the place of the word, so the columns in later errors still
                // match the source.
                body.replace(size_t(w[0].col - 1), 3, "   ");
                w.erase(w.begin());
            }
            if (!w.empty()) {
                const bool row = std::isdigit(uint8_t(w[0].text[0]));
                if (!(row ? row_line(body, w) : statement(line, w))) return false;
            }
            if (e == text.size()) break;
            pos = e + 1;
        }
        if (!finish_pattern()) return false;
        if (cur_pattern >= 0) return fail(1, "unfinished pattern");
        // Checked here because ORDER may stand before the patterns it names.
        for (size_t i = 0; i < order.size(); ++i)
            if (!patterns.count(order[i])) {
                line_no = order_line;
                return fail(order_col, "the order list names pattern " + std::to_string(order[i]) +
                                           ", which is not defined");
            }
        // A text with neither patterns nor an order is accepted, so a file of SAMPLE lines alone
        // compiles and can serve as a library.
        if (!patterns.empty() && order.empty()) return fail(1, "patterns but no ORDER");
        // A jump to entry x is written for the player as x - 1: it advances before playing.
        // Entry 0 is reached through the last entry, whose successor is the end mark.
        module.clear();
        tkm_put_begin(module);
        if (tempo >= 0) tkm_put_tempo(module, uint8_t(tempo));
        if (speed >= 0) tkm_put_speed(module, uint8_t(speed));
        for (const auto& [name, e] : own.by_name) tkm_put_instrument(module, e.slot, e.inst, true);
        // One header per slot, written from the lowest instrument number that plays it. It follows
        // the sample chunks, so for the song's own samples it carries the volume from the INST
        // line.
        std::set<int> done;
        for (const auto& [num, r] : insts)
            if (done.insert(r.slot).second) tkm_put_instrument(module, r.slot, r.inst, false);
        if (!order.empty()) {
            std::vector<uint8_t> o(order.begin(), order.end());
            tkm_put_order(module, o);
        }
        for (auto& [num, data] : patterns) {
            // Jump targets: rewrite each B command's info.
            size_t i = 0;
            // Walks the packed bytes row by row. The steps must match what tkm_pack_event writes:
            // two bytes for note and instrument, one for volume, two for command and info.
            for (int r = 0; r < 64; ++r) {
                while (data[i]) {
                    const uint8_t c = data[i++];
                    if (c & 0x20) i += 2;
                    if (c & 0x40) i += 1;
                    if (c & 0x80) {
                        // 2 is the number that command gives to the letter B.
                        if (data[i] == 2) {
                            const int target = data[i + 1];
                            if (target >= int(order.size()) ||
                                (target == 0 && order.size() >= 64)) {
                                // Looks up a source line for the message. If several jumps have
                                // this target, the last one in the file is reported.
                                for (const auto& [t, where] : jumps)
                                    if (t == target) line_no = where / 1000;
                                return fail(1, "jump to order entry " + std::to_string(target) +
                                                   " beyond the order list");
                            }
                            // With five order entries, B03 is stored as 2 and B00 as 4.
                            data[i + 1] = uint8_t(target == 0 ? order.size() - 1 : target - 1);
                        }
                        i += 2;
                    }
                }
                // Steps over the zero that ends the row.
                ++i;
            }
            // The chunk's size field has 16 bits. At 14 channels of 6 bytes plus the end byte, 64
            // rows come to 5440 bytes at most.
            if (data.size() > 0xFFFF)
                return fail(1, "pattern " + std::to_string(num) + " too large");
            tkm_put_pattern(module, uint8_t(num), data);
        }
        tkm_put_end(module);
        return true;
    }
};

}  // namespace

// To build a library, compile its source with library null and samples_out set, then pass the
// result to the songs. samples_out is filled on success, and err is set on failure; module should
// be used after true alone.
bool song_compile(const std::string& path, const std::string& text, const tkm_library* library,
                  std::vector<uint8_t>& module, tkm_library* samples_out, std::string& err) {
    compiler c;
    c.path = path;
    c.library = library;
    if (!c.run(text, module)) {
        err = c.err;
        return false;
    }
    if (samples_out) *samples_out = c.own;
    return true;
}
