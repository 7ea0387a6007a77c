// The default key map and the names of the scan codes.
#include "shell/keymap.h"

#include <cstdio>

// The same four scan codes fill all three rows, so a search that takes the first matching slot, as
// rp_short_code does, finds an arrow in slots 0..3 under these defaults.
const uint8_t key_defaults[12] = {0x48, 0x4D, 0x50, 0x4B, 0x48, 0x4D,
                                   0x50, 0x4B, 0x48, 0x4D, 0x50, 0x4B};

// The index is the scan code itself, so an entry added or dropped in the middle renames every key
// after it: entry 0x1C must stay "[enter]", the key of SC_ENTER.
const char* const key_names[KEY_NAMES] = {
    "<none>",   "[esc]",   "1",      "2",       "3",      "4",       "5",        "6",      "7",
    "8",        "9",       "0",      "-",       "=",      "[bs]",    "[tab]",    "Q",      "W",
    "E",        "R",       "T",      "Y",       "U",      "I",       "O",        "P",      "[",
    "]",        "[enter]", "[ctrl]", "A",       "S",      "D",       "F",        "G",      "H",
    "J",        "K",       "L",      ";",       "'",      "`",       "[lshift]", "\\",     "Z",
    "X",        "C",       "V",      "B",       "N",      "M",       ",",        ".",      "/",
    "[rshift]", "[prscr]", "[alt]",  "[space]", "[caps]", "F1",      "F2",       "F3",     "F4",
    "F5",       "F6",      "F7",     "F8",      "F9",     "F10",     "[num]",    "[scrl]", "[home]",
    "[up]",     "[pgup]",  "- grey", "[left]",  "5 num",  "[right]", "+ grey",   "[end]",  "[down]",
    "[pgdn]",   "[ins]",   "[del]",
};

const char* key_name(uint8_t scan) {
    if (scan < KEY_NAMES) return key_names[scan];
    switch (scan) {
        case 0x56:
            return "[<>]";
        case 0x57:
            return "F11";
        case 0x58:
            return "F12";
        case 0x5B:
            return "[lwin]";
        case 0x5C:
            return "[rwin]";
        case 0x5D:
            return "[menu]";
        default:
            break;
    }
    // Any other key still gets a name that tells it apart.
    static char name[12];
    // The buffer is shared by all calls, so a name built here lasts only until the next key
    // without a fixed one; 0x7F gives "[key 7F]", eight characters and the zero.
    std::snprintf(name, sizeof name, "[key %02X]", unsigned(scan));
    return name;
}
