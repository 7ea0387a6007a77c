// Scripted input of the headless backend: the queueing calls, the runner's script
// reader, and the US keyboard that turns key presses into characters.
//
// Script lines are `TICK EVENT ARGS`; `#` outside a quoted string starts a comment.
// Numbers are decimal or 0x hex. A quoted string knows the escapes \" \\ \n \r \t \xHH.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/headless/headless.h"
#include "platform/headless/hl_keys.h"
#include "platform/headless/hl_state.h"

// ---- US keyboard -------------------------------------------------------------------------

struct hl_us_key {
    // 0 means the key gives no character; Enter, Esc, Backspace and Tab hold the same code in both
    // fields.
    uint8_t plain, shifted;
};

// Indexed by PC set-1 scan code; keypad digits share their codes with the arrow block
// (the extended flag is dropped), so they give no character here. Six codes a row.
// clang-format off
static constexpr hl_us_key HL_US[0x59] = {
    {0, 0},       {27, 27},     {'1', '!'},   {'2', '@'},   {'3', '#'},   {'4', '$'},
    {'5', '%'},   {'6', '^'},   {'7', '&'},   {'8', '*'},   {'9', '('},   {'0', ')'},
    {'-', '_'},   {'=', '+'},   {8, 8},       {9, 9},       {'q', 'Q'},   {'w', 'W'},
    {'e', 'E'},   {'r', 'R'},   {'t', 'T'},   {'y', 'Y'},   {'u', 'U'},   {'i', 'I'},
    {'o', 'O'},   {'p', 'P'},   {'[', '{'},   {']', '}'},   {13, 13},     {0, 0},
    {'a', 'A'},   {'s', 'S'},   {'d', 'D'},   {'f', 'F'},   {'g', 'G'},   {'h', 'H'},
    {'j', 'J'},   {'k', 'K'},   {'l', 'L'},   {';', ':'},   {'\'', '"'},  {'`', '~'},
    {0, 0},       {'\\', '|'},  {'z', 'Z'},   {'x', 'X'},   {'c', 'C'},   {'v', 'V'},
    {'b', 'B'},   {'n', 'N'},   {'m', 'M'},   {',', '<'},   {'.', '>'},   {'/', '?'},
    {0, 0},       {'*', '*'},   {0, 0},       {' ', ' '},   {0, 0},       {0, 0},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
    {0, 0},       {0, 0},       {'-', '-'},   {0, 0},       {0, 0},       {0, 0},
    {'+', '+'},   {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
};
// clang-format on

uint8_t hl_us_char(uint8_t scan, bool shift) {
    // The table ends at code 0x58; higher codes count as keys without a character.
    if (scan >= sizeof HL_US / sizeof HL_US[0]) return 0;
    return shift ? HL_US[scan].shifted : HL_US[scan].plain;
}

// Searches the table in scan code order, so the main block wins over the keypad codes behind it:
// '*' gives 0x09 with shift, not the keypad's 0x37, and '-' gives 0x0C, not 0x4A.
uint8_t hl_us_scan(uint8_t ch, bool* shift) {
    *shift = false;
    // A zero must be refused here: it would match the first entry that has no character and return
    // a key that types nothing.
    if (ch == 0 || ch >= 128) return 0;
    for (unsigned sc = 1; sc < sizeof HL_US / sizeof HL_US[0]; sc++) {
        if (HL_US[sc].plain == ch) return uint8_t(sc);
        if (HL_US[sc].shifted == ch) {
            *shift = HL_US[sc].plain != ch;
            return uint8_t(sc);
        }
    }
    return 0;
}

// ---- Queueing and delivery ---------------------------------------------------------------

static void hl_queue(uint32_t tick, uint8_t kind, uint8_t scan, uint32_t value,
                     const std::string& path = std::string()) {
    // The tick is the key by which hl_deliver_due takes events from the front.
    hl.script.emplace(tick, hl_event{kind, scan, value, path});
}

// Stays at the last tick instead of wrapping to 0, which would put a key's release before its
// press.
static uint32_t hl_next_tick(uint32_t tick) {
    return tick == UINT32_MAX ? tick : tick + 1;
}

void hl_queue_key(uint32_t tick, uint8_t scan) {
    // No character is stored here. hl_deliver looks it up when the tick comes, from the shift keys
    // held then: with 0x2A down, key 0x1E gives 'A' instead of 'a'.
    hl_queue(tick, HL_EV_PRESS, scan, 0);
    hl_queue(hl_next_tick(tick), HL_EV_UP, scan, 0);
}
void hl_queue_down(uint32_t tick, uint8_t scan) {
    // Unlike a press, this delivers no character and queues no release; the script must send the
    // up itself.
    hl_queue(tick, HL_EV_DOWN, scan, 0);
}
void hl_queue_up(uint32_t tick, uint8_t scan) {
    hl_queue(tick, HL_EV_UP, scan, 0);
}
void hl_queue_char(uint32_t tick, uint8_t code) {
    hl_queue(tick, HL_EV_CHAR, 0, code);
}
void hl_queue_activate(uint32_t tick, int active) {
    hl_queue(tick, HL_EV_ACTIVATE, 0, active ? 1 : 0);
}
void hl_queue_close(uint32_t tick) {
    hl_queue(tick, HL_EV_CLOSE, 0, 0);
}
void hl_queue_shot(uint32_t tick, const std::string& png_path) {
    hl_queue(tick, HL_EV_SHOT, 0, 0, png_path);
}

void hl_queue_drop(uint32_t tick, const std::string& what) {
    hl_queue(tick, HL_EV_DROP, 0, 0, what);
}

// Hands out the oldest drop first, or null when none waits. The text is moved into hl.drop_taken,
// which owns what the returned pointer refers to; a later take overwrites it, so a caller that
// needs the text longer must copy it.
const char* plat_drop_take() {
    if (hl.dropped.empty()) return nullptr;
    hl.drop_taken = std::move(hl.dropped.front());
    hl.dropped.erase(hl.dropped.begin());
    return hl.drop_taken.c_str();
}

// Each byte is one key press with that byte as its character, one a tick; bytes that
// no US key types (128 and above among them) arrive as a character alone.
static void hl_queue_text(uint32_t tick, const std::string& text) {
    // Read as unsigned, so bytes from 128 up keep their value instead of turning negative.
    for (unsigned char c : text) {
        bool shift;
        uint8_t scan = hl_us_scan(c, &shift);
        if (scan) {
            // The character travels with the event, so a capital needs no shift key message and
            // shift keys held by the script do not alter the text.
            hl_queue(tick, HL_EV_TYPED, scan, c);
            // Queued before the next character, which falls on the same tick. For "ab" at tick 10:
            // a down at 10, a up and then b down at 11, b up at 12.
            hl_queue(hl_next_tick(tick), HL_EV_UP, scan, 0);
        } else {
            hl_queue(tick, HL_EV_CHAR, 0, c);
        }
        tick = hl_next_tick(tick);
    }
}

static void hl_note_shift(uint8_t scan, bool down) {
    // Left and right shift have a bit each, so releasing one while the other is held keeps shift
    // on. Any other key gives 0, which changes nothing in either branch below.
    uint8_t bit = scan == 0x2A ? 1 : scan == 0x36 ? 2 : 0;
    if (down)
        hl.shift_keys |= bit;
    else
        hl.shift_keys &= uint8_t(~bit);
}

// Turns one due event into the messages the program will read from hl.queue. A shot is the
// exception: it queues nothing and writes its picture at once.
static void hl_deliver(const hl_event& e) {
    switch (e.kind) {
        case HL_EV_PRESS: {
            hl.queue.push_back(plat_msg{PLAT_MSG_KEYDOWN, e.scan});
            // A pressed shift stays noted until its release a tick later, so key 0x2A followed by
            // key 0x1E on the same tick gives 'A'.
            hl_note_shift(e.scan, true);
            uint8_t ch = hl_us_char(e.scan, hl.shift_keys != 0);
            if (ch) hl.queue.push_back(plat_msg{PLAT_MSG_CHAR, ch});
            break;
        }
        case HL_EV_TYPED:
            hl.queue.push_back(plat_msg{PLAT_MSG_KEYDOWN, e.scan});
            hl.queue.push_back(plat_msg{PLAT_MSG_CHAR, e.value});
            break;
        case HL_EV_DOWN:
            hl.queue.push_back(plat_msg{PLAT_MSG_KEYDOWN, e.scan});
            hl_note_shift(e.scan, true);
            break;
        case HL_EV_UP:
            hl.queue.push_back(plat_msg{PLAT_MSG_KEYUP, e.scan});
            hl_note_shift(e.scan, false);
            break;
        case HL_EV_CHAR:
            hl.queue.push_back(plat_msg{PLAT_MSG_CHAR, e.value});
            break;
        case HL_EV_ACTIVATE:
            hl.queue.push_back(plat_msg{PLAT_MSG_ACTIVATE, e.value});
            break;
        case HL_EV_CLOSE:
            hl.queue.push_back(plat_msg{PLAT_MSG_CLOSE, 0});
            break;
        case HL_EV_DROP:
            // Stored along with its message, one entry for each, so a program that calls
            // plat_drop_take once per PLAT_MSG_DROP gets the matching text.
            hl.dropped.push_back(e.path);
            hl.queue.push_back(plat_msg{PLAT_MSG_DROP, 0});
            break;
        case HL_EV_SHOT:
            // Events delivered just before this one in the same round are merely queued, so the
            // picture does not show the program's response to them.
            if (!hl_write_screen_png(e.path))
                std::fprintf(stderr, "tqworm-headless: cannot write %s\n", e.path.c_str());
            break;
    }
}

void hl_deliver_due() {
    // Compares with <=, so events queued for a tick already past, or skipped over when the clock
    // jumps, are still delivered, earliest tick first.
    while (!hl.script.empty() && hl.script.begin()->first <= hl.vticks) {
        // Taken out of the script before it is handled; the node keeps the event alive during
        // delivery.
        auto node = hl.script.extract(hl.script.begin());
        hl_deliver(node.mapped());
    }
}

// ---- Script reader ------------------------------------------------------------------------

static bool hl_parse_number(const std::string& s, uint64_t max, uint64_t* out) {
    if (s.empty()) return false;
    uint64_t v = 0;
    size_t i = 0;
    int base = 10;
    // A bare "0x" is too short to count as hex and fails below as a decimal number, at the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    for (; i < s.size(); i++) {
        char c = s[i];
        int d = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
        if (d < 0) return false;
        v = v * base + uint64_t(d);
        // Checked after each digit, so v never grows far past max and cannot wrap with the limits
        // used here, at most UINT32_MAX. With max 255, "300" goes 3, 30, 300 and is refused.
        if (v > max) return false;
    }
    *out = v;
    return true;
}

static int hl_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted string starting at s[i] == '"'; i ends just past the closing quote.
static bool hl_parse_quoted(const std::string& s, size_t& i, std::string& out, std::string& err) {
    out.clear();
    for (i++; i < s.size(); i++) {
        char c = s[i];
        if (c == '"') {
            i++;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape; leaving the loop reports the string
        // as unterminated.
        if (++i >= s.size()) break;
        switch (s[i]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // A digit beyond the end of the line counts as invalid, so a cut-off \x4 gives the
                // error and reads nothing out of range.
                int h = i + 1 < s.size() ? hl_hex_digit(s[i + 1]) : -1;
                int l = i + 2 < s.size() ? hl_hex_digit(s[i + 2]) : -1;
                if (h < 0 || l < 0) {
                    err = "\\x needs two hex digits";
                    return false;
                }
                out += char(h * 16 + l);
                // Leaves i on the second digit, since the loop steps past it: \x41 adds the byte
                // 65 and reading goes on behind the 1.
                i += 2;
                break;
            }
            default:
                err = std::string("unknown escape \\") + s[i];
                return false;
        }
    }
    err = "unterminated string";
    return false;
}

// Cuts a `#` comment that lies outside a quoted string.
static std::string hl_strip_comment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        // The character after a backslash is skipped, so \" does not end the string: in "a\"#b"
        // the # is kept. Outside quotes a # always cuts, even within an unquoted shot name.
        if (quoted && line[i] == '\\') {
            i++;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

static std::string hl_trim(const std::string& s) {
    // The file is read in binary mode, so lines ending in CR LF still carry the \r, which is
    // dropped here.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Splits off the next blank-separated word of s from position i.
static std::string hl_word(const std::string& s, size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    // At the end of the line the word comes out empty, which the callers report as a missing or
    // bad argument.
    size_t a = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') i++;
    return s.substr(a, i - a);
}

// One checked script line, held until the whole file has passed. Only key, down, up, char and
// activate set number, and only text, shot and drop set text, so the event must be looked at
// before either is read.
struct hl_parsed {
    uint32_t tick;
    std::string event;
    uint64_t number;
    std::string text;
};

// Parses one non-empty line; err says what is wrong with it.
static bool hl_parse_line(const std::string& line, hl_parsed& p, std::string& err) {
    size_t i = 0;
    std::string tick = hl_word(line, i);
    uint64_t t;
    if (!hl_parse_number(tick, UINT32_MAX, &t)) {
        err = "bad tick '" + tick + "'";
        return false;
    }
    p.tick = uint32_t(t);
    p.event = hl_word(line, i);
    std::string rest = hl_trim(line.substr(i));
    const std::string& ev = p.event;
    if (ev.empty()) {
        err = "missing event after the tick";
        return false;
    }
    if (ev == "key" || ev == "down" || ev == "up" || ev == "char" || ev == "activate") {
        uint64_t max = ev == "activate" ? 1 : 255;
        size_t j = 0;
        std::string arg = hl_word(rest, j);
        // Anything behind the number is an error too, so "key 30 31" is refused rather than read
        // as one key.
        if (!hl_parse_number(arg, max, &p.number) || !hl_trim(rest.substr(j)).empty()) {
            err = ev + (ev == "activate" ? " needs 0 or 1"
                        : ev == "char"   ? " needs one character code (0..255)"
                                         : " needs one scan code (0..255)");
            return false;
        }
    } else if (ev == "close") {
        if (!rest.empty()) {
            err = "close takes no arguments";
            return false;
        }
    } else if (ev == "text" || ev == "shot" || ev == "drop") {
        // text and drop must be quoted; shot also takes a bare name.
        if (ev != "shot" || (!rest.empty() && rest[0] == '"')) {
            size_t j = 0;
            if (rest.empty() || rest[0] != '"') {
                err = ev + " needs a quoted string";
                return false;
            }
            if (!hl_parse_quoted(rest, j, p.text, err)) return false;
            if (!hl_trim(rest.substr(j)).empty()) {
                err = "unexpected text after the closing quote";
                return false;
            }
        } else {
            // A bare name runs to the end of the line, inner blanks included, and its backslashes
            // are not escapes.
            p.text = rest;
        }
        if (ev == "shot" && p.text.empty()) {
            err = "shot needs a file name";
            return false;
        }
        // Each byte takes a tick and the last release falls on tick + size, which must still be a
        // valid tick. One character at 4294967294 fits, at 4294967295 it does not; the sum is made
        // in 64 bits so it cannot wrap.
        if (ev == "text" && uint64_t(p.tick) + p.text.size() > UINT32_MAX) {
            err = "text runs past the last tick";
            return false;
        }
    } else {
        err = "unknown event '" + ev + "'";
        return false;
    }
    return true;
}

bool hl_load_script(const std::string& path, std::string& err) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // Some systems let a directory be opened as a file, so that is asked separately; passing ec
    // keeps the question from throwing.
    if (!in || std::filesystem::is_directory(path, ec)) {
        err = "cannot open script " + path;
        return false;
    }
    // Parse everything first, so a bad line queues nothing.
    std::vector<hl_parsed> lines;
    std::string line;
    // A stream swallows what goes wrong inside getline and just stops, which would cut the
    // script short without a word: a read error says so, running out of memory throws on.
    in.exceptions(std::ios::badbit);
    try {
        // Blank and comment lines are counted as well, so n matches the line an editor shows. The
        // normal end of the file does not set badbit and so ends the loop without an exception.
        for (int n = 1; std::getline(in, line); n++) {
            std::string body = hl_trim(hl_strip_comment(line));
            if (body.empty()) continue;
            hl_parsed p;
            std::string why;
            if (!hl_parse_line(body, p, why)) {
                err = path + ":" + std::to_string(n) + ": " + why;
                return false;
            }
            lines.push_back(std::move(p));
        }
    } catch (const std::ios_base::failure&) {
        err = "cannot read script " + path;
        return false;
    }
    // Queues in file order, which decides the order of events that share a tick. The casts lose
    // nothing, as hl_parse_line has limited these numbers to 255.
    for (const hl_parsed& p : lines) {
        const std::string& ev = p.event;
        if (ev == "key")
            hl_queue_key(p.tick, uint8_t(p.number));
        else if (ev == "down")
            hl_queue_down(p.tick, uint8_t(p.number));
        else if (ev == "up")
            hl_queue_up(p.tick, uint8_t(p.number));
        else if (ev == "char")
            hl_queue_char(p.tick, uint8_t(p.number));
        else if (ev == "activate")
            hl_queue_activate(p.tick, int(p.number));
        else if (ev == "close")
            hl_queue_close(p.tick);
        else if (ev == "text")
            hl_queue_text(p.tick, p.text);
        else if (ev == "shot")
            hl_queue_shot(p.tick, p.text);
        else if (ev == "drop")
            hl_queue_drop(p.tick, p.text);
    }
    return true;
}
