// The keyboard tables that the SDL and web backends share, free of either's headers so
// tests can check them: USB usage numbers (SDL's scan codes; the web's key codes name
// them) to PC set-1 codes, text to Windows-1251 bytes, and the key presses of typed text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/plat_cp1251.h"
#include "platform/platform.h"

// PC set-1 code of each USB usage number, extended prefix dropped (so the arrow block and
// the keypad's arrows give the same codes); 0: the key is not passed on. Media keys
// are left out on purpose: without their prefix they would read as letter keys.
// clang-format off
constexpr std::array<uint8_t, 232> plat_set1_table = [] {
    std::array<uint8_t, 232> t{};
    const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; i++) t[4 + i] = letters[i];
    for (int i = 0; i < 10; i++) t[30 + i] = uint8_t(0x02 + i);  // 1..9, 0
    const uint8_t row[] = {
        0x1C, 0x01, 0x0E, 0x0F, 0x39,  // 40 return, escape, backspace, tab, space
        0x0C, 0x0D, 0x1A, 0x1B, 0x2B,  // 45 minus, equals, brackets, backslash
        0x2B, 0x27, 0x28, 0x29, 0x33,  // 50 non-US hash, semicolon, apostrophe, grave, comma
        0x34, 0x35, 0x3A,              // 55 period, slash, caps lock
        0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,  // 58 F1..F12
        0x37, 0x46, 0x45,              // 70 print screen, scroll lock, pause
        0x52, 0x47, 0x49, 0x53, 0x4F, 0x51,  // 73 insert, home, page up, delete, end, page down
        0x4D, 0x4B, 0x50, 0x48,        // 79 right, left, down, up
        0x45, 0x35, 0x37, 0x4A, 0x4E, 0x1C,  // 83 num lock, keypad / * - + enter
        0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,  // 89 keypad 1..0 .
        0x56, 0x5D, 0x5E, 0x59,        // 100 non-US backslash, application, power, keypad =
        0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76,  // 104 F13..F24
    };
    for (size_t i = 0; i < sizeof row; i++) t[40 + i] = row[i];
    t[133] = 0x7E;  // keypad comma
    t[135] = 0x73;  // international 1..5
    t[136] = 0x70;
    t[137] = 0x7D;
    t[138] = 0x79;
    t[139] = 0x7B;
    const uint8_t mods[8] = {0x1D, 0x2A, 0x38, 0x5B, 0x1D, 0x36, 0x38, 0x5C};  // 224 LCtrl..RGui
    for (int i = 0; i < 8; i++) t[224 + i] = mods[i];
    return t;
}();
// clang-format on

constexpr uint8_t plat_usb_to_set1(int usage) {
    return usage >= 0 && size_t(usage) < plat_set1_table.size() ? plat_set1_table[size_t(usage)]
                                                                : 0;
}

// The usage numbers that the key translation looks at, and its modifier bits, which are
// SDL's (sdl_window.cpp checks both against SDL's headers; the web backend builds them).
constexpr int plat_usb_a = 4, plat_usb_z = 29, plat_usb_return = 40, plat_usb_escape = 41;
constexpr int plat_usb_backspace = 42, plat_usb_tab = 43, plat_usb_f4 = 61, plat_usb_kp_enter = 88;
constexpr int plat_usb_lalt = 226, plat_usb_ralt = 230;
constexpr uint16_t plat_mod_ctrl = 0x0040 | 0x0080, plat_mod_alt = 0x0100 | 0x0200;

// What one key event becomes.
struct plat_key_msgs {
    uint8_t scan = 0;     // the key message's scan code (0: no key message)
    uint8_t ch = 0;       // the character that follows a key down (0: none, or from text)
    bool close = false;   // Alt+F4
    bool toggle = false;  // Alt+Enter: window / full screen
};

// Alt combinations are the layer's own, as system keys are on Windows: the game sees
// neither them nor the Alt keys. A key down brings the control characters a Windows
// keyboard makes (Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+letter 1..26); printable
// characters come from text input instead.
constexpr plat_key_msgs plat_translate_key(bool down, int scancode, int32_t sym, uint16_t mod,
                                           bool repeat) {
    plat_key_msgs r;
    bool alt_key = scancode == plat_usb_lalt || scancode == plat_usb_ralt;
    if (alt_key || (mod & plat_mod_alt)) {
        if (down && !alt_key && !repeat) {
            r.toggle = scancode == plat_usb_return || scancode == plat_usb_kp_enter;
            r.close = scancode == plat_usb_f4;
        }
        return r;
    }
    r.scan = plat_usb_to_set1(scancode);
    if (!r.scan || !down) return r;
    if (scancode == plat_usb_return || scancode == plat_usb_kp_enter)
        r.ch = 13;
    else if (scancode == plat_usb_escape)
        r.ch = 27;
    else if (scancode == plat_usb_backspace)
        r.ch = 8;
    else if (scancode == plat_usb_tab)
        r.ch = 9;
    else if (mod & plat_mod_ctrl) {
        if (sym >= 'a' && sym <= 'z') r.ch = uint8_t(sym - 'a' + 1);
        // Layouts without Latin letters: the key's position decides.
        else if (sym > 0x7F && scancode >= plat_usb_a && scancode <= plat_usb_z)
            r.ch = uint8_t(scancode - plat_usb_a + 1);
    }
    return r;
}

// Typed text and the key downs it follows. A key's text comes right after its key down;
// text with no key down of its own (characters off the keyboard map, as on-screen keyboards,
// input methods and typing tools send them) gets a press of scan code 0 around each
// character, so that it reads as typed where the program takes a key and then its
// character. No command and no key binding uses scan code 0.
struct plat_typing {
    bool awaited = false;  // a key down went out whose text would follow it
};

// Keys that type nothing themselves and are held while other keys type.
constexpr bool plat_set1_modifier(uint8_t scan) {
    return scan == 0x1D || scan == 0x2A || scan == 0x36 || scan == 0x3A || scan == 0x5B ||
           scan == 0x5C;
}

// After a key event that translated to k.
constexpr void plat_typing_key(plat_typing& t, bool down, const plat_key_msgs& k) {
    if (!down || !k.scan)
        t.awaited = false;
    else if (!plat_set1_modifier(k.scan))
        t.awaited = k.ch == 0;  // a control character is the key's whole text
}

// The messages of one character of text, given to push(type, value) in their order.
template <class Push>
void plat_typing_char(plat_typing& t, uint8_t ch, Push&& push) {
    bool own_key = !t.awaited;
    t.awaited = false;
    if (own_key) push(uint8_t(PLAT_MSG_KEYDOWN), uint32_t(0));
    push(uint8_t(PLAT_MSG_CHAR), uint32_t(ch));
    if (own_key) push(uint8_t(PLAT_MSG_KEYUP), uint32_t(0));
}

// USB usage number of a key by its position name as web pages see it ("KeyA", "Digit1",
// "ArrowUp", "Numpad8", ...); 0 for names that are not known.
constexpr int plat_code_to_usb(std::string_view code) {
    auto number = [](std::string_view digits, int lo, int hi) {
        if (digits.empty() || digits.size() > 2) return -1;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return -1;
            n = n * 10 + (c - '0');
        }
        return n >= lo && n <= hi && !(digits.size() == 2 && digits[0] == '0') ? n : -1;
    };
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return 4 + (code[3] - 'A');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? 39 : 30 + (code[5] - '1');
    if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9')
        return code[6] == '0' ? 98 : 89 + (code[6] - '1');
    if (code.size() >= 2 && code[0] == 'F') {
        int n = number(code.substr(1), 1, 24);
        if (n > 0) return n <= 12 ? 57 + n : 103 + (n - 12);
    }
    struct named {
        std::string_view name;
        uint8_t usage;
    };
    // clang-format off
    constexpr named names[] = {
        {"Enter", 40}, {"Escape", 41}, {"Backspace", 42}, {"Tab", 43}, {"Space", 44},
        {"Minus", 45}, {"Equal", 46}, {"BracketLeft", 47}, {"BracketRight", 48},
        {"Backslash", 49}, {"Semicolon", 51}, {"Quote", 52}, {"Backquote", 53},
        {"Comma", 54}, {"Period", 55}, {"Slash", 56}, {"CapsLock", 57},
        {"PrintScreen", 70}, {"ScrollLock", 71}, {"Pause", 72}, {"Insert", 73},
        {"Home", 74}, {"PageUp", 75}, {"Delete", 76}, {"End", 77}, {"PageDown", 78},
        {"ArrowRight", 79}, {"ArrowLeft", 80}, {"ArrowDown", 81}, {"ArrowUp", 82},
        {"NumLock", 83}, {"NumpadDivide", 84}, {"NumpadMultiply", 85},
        {"NumpadSubtract", 86}, {"NumpadAdd", 87}, {"NumpadEnter", 88},
        {"NumpadDecimal", 99}, {"IntlBackslash", 100}, {"ContextMenu", 101},
        {"Power", 102}, {"NumpadEqual", 103}, {"NumpadComma", 133}, {"IntlRo", 135},
        {"KanaMode", 136}, {"IntlYen", 137}, {"Convert", 138}, {"NonConvert", 139},
        {"ControlLeft", 224}, {"ShiftLeft", 225}, {"AltLeft", 226}, {"MetaLeft", 227},
        {"OSLeft", 227}, {"ControlRight", 228}, {"ShiftRight", 229}, {"AltRight", 230},
        {"MetaRight", 231}, {"OSRight", 231},
    };
    // clang-format on
    for (const named& n : names)
        if (n.name == code) return n.usage;
    return 0;
}

// What one web key event becomes: code is the key's position name, cp the character its
// key value types (0 when the value names a key, such as "Enter" or "Dead"), ctrl and alt
// as the event reports them, AltGr counting as neither. The same rules as for SDL's
// events; the typed character, which SDL sends as text, follows the key down.
struct plat_web_msgs {
    plat_key_msgs key;
    uint8_t text = 0;  // Windows-1251 byte of the typed character (0: none)
};

constexpr plat_web_msgs plat_web_key(bool down, std::string_view code, uint32_t cp, bool ctrl,
                                     bool alt, bool repeat) {
    uint16_t mod = uint16_t((ctrl ? 0x0040 : 0) | (alt ? 0x0100 : 0));
    // The key symbol SDL would give: the lower-case letter.
    int32_t sym = int32_t(cp);
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 0x410 && cp <= 0x42F)) sym += 0x20;
    plat_web_msgs r;
    r.key = plat_translate_key(down, plat_code_to_usb(code), sym, mod, repeat);
    if (down && !ctrl && !alt && !r.key.ch) r.text = plat_cp1251_byte(cp);
    return r;
}

// Converts UTF-8 text to Windows-1251 bytes, dropping characters without a byte and
// malformed sequences. Returns the number of bytes stored (at most cap).
inline size_t plat_utf8_to_cp1251(const char* text, uint8_t* out, size_t cap) {
    size_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s && n < cap) {
        uint32_t cp;
        int more;
        if (*s < 0x80) {
            cp = *s;
            more = 0;
        } else if ((*s & 0xE0) == 0xC0) {
            cp = *s & 0x1F;
            more = 1;
        } else if ((*s & 0xF0) == 0xE0) {
            cp = *s & 0x0F;
            more = 2;
        } else if ((*s & 0xF8) == 0xF0) {
            cp = *s & 0x07;
            more = 3;
        } else {
            s++;  // a stray continuation byte or an invalid lead byte
            continue;
        }
        s++;
        bool ok = true;
        for (int i = 0; i < more; i++) {
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*s++ & 0x3F);
        }
        // Overlong forms would smuggle in characters under another spelling.
        static constexpr uint32_t min_cp[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < min_cp[more]) continue;
        uint8_t b = plat_cp1251_byte(cp);
        if (b) out[n++] = b;
    }
    return n;
}
