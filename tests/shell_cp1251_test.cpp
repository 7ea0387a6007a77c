// Texts written as UTF-8 in the source become the Windows-1251 bytes that the fonts draw.
#include <gtest/gtest.h>

#include <string>

#include "frontend/help.h"
#include "frontend/pages.h"
#include "shell/cp1251.h"

namespace {

TEST(ShellCp1251, EveryLetterKeepsItsCodePageByte) {
    std::string want;
    for (int c = 0xC0; c <= 0xFF; c++) want += char(c);
    want += "\xA8\xB8";
    EXPECT_EQ(std::string(u8"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                          u8"абвгдежзийклмнопрстуфхцчшщъыьэюяЁё"_cp1251),
              want);
    // ASCII, control characters and the empty text pass as they are.
    EXPECT_STREQ(u8"P: пауза (any key)\n\t"_cp1251, "P: \xEF\xE0\xF3\xE7\xE0 (any key)\n\t");
    EXPECT_STREQ(u8""_cp1251, "");
}

// The game's own texts, as the earlier escaped source had them.
TEST(ShellCp1251, GameTextsKeepTheirBytes) {
    EXPECT_STREQ(main_page[1].help, "\xED\xE0\xF7\xE0\xF2\xFC \xE8\xE3\xF0\xF3");
    EXPECT_STREQ(help_labels_ru,
                 "\xEE\xE1\xFB\xF7\xED\xE0\xFF \xEF\xEE\xE2\xE5\xF0\xF5\xED\xEE\xF1\xF2\xFC\n"
                 "\xE7\xE0\xF0\xFF\xE4\n\xF2\xE5\xEB\xE5\xEF\xEE\xF0\xF2\n\xE2\xFB\xF5\xEE\xE4");
}

}  // namespace
