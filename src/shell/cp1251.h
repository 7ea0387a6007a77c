// Russian texts written in the source as UTF-8 and turned at compile time into the
// Windows-1251 bytes that the game's fonts draw: u8"выход"_cp1251 is a const char* to the
// bytes E2 FB F5 EE E4 and a terminating zero. ASCII stays as it is; a character that is
// neither ASCII nor a Cyrillic letter (А..я, Ё, ё) stops the build.
#pragma once

#include <cstddef>

#include "platform/plat_cp1251.h"

template <std::size_t N>
struct cp1251_text {
    char bytes[N] = {};  // the converted text, zero-padded (it is never longer than its UTF-8)

    consteval cp1251_text(const char8_t (&utf8)[N]) {
        std::size_t out = 0;
        for (std::size_t i = 0; i + 1 < N;) {
            unsigned c = utf8[i];
            if (c < 0x80) {
                bytes[out++] = char(c);
                i++;
                continue;
            }
            if ((c & 0xE0) != 0xC0 || i + 2 >= N || (utf8[i + 1] & 0xC0) != 0x80)
                throw "a character that is neither ASCII nor a Cyrillic letter";
            unsigned cp = (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
            i += 2;
            // The fonts draw the Cyrillic letters of the upper half: А..я, Ё and ё.
            if (!((cp >= 0x410 && cp <= 0x44F) || cp == 0x401 || cp == 0x451))
                throw "a character that is neither ASCII nor a Cyrillic letter";
            bytes[out++] = char(plat_cp1251_byte(cp));
        }
    }
};

template <cp1251_text S>
constexpr const char* operator""_cp1251() {
    return S.bytes;
}
