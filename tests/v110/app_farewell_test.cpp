// The earlier build's farewell screen: the thank-you line and a six-line English note
// in colour 163.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/intro.h"
#include "shell/console.h"
#include "video/text.h"
#include "video/video.h"

namespace {

// The note is first measured as text, then drawn into a 704-pitch buffer with no big font bound,
// and the rows from 164 down, 20 per line, are counted by colour.
TEST(V110Farewell, SixEnglishLinesInColour163) {
    int lines = 1, len = 0;
    for (const char* s = farewell_note; *s; s++) {
        ASSERT_LT(uint8_t(*s), 128) << "the note is English";
        len = *s == '\n' ? 0 : len + 1;
        lines += *s == '\n';
        // With 8-pixel characters from column 128, a 640-wide screen has room for 64 on a line.
        EXPECT_LE(128 + 8 * len, SCREEN_W) << "line " << lines;
    }
    EXPECT_EQ(lines, 6);

    std::vector<uint8_t> screen(704 * SCREEN_H, 0xEE);
    v_pitch = 704;
    v_size = uint32_t(screen.size());
    v_target = screen.data();
    font_big = nullptr;
    app_farewell();
    int in_163 = 0, other = 0;
    for (int y = 164; y < 164 + 6 * 20; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            uint8_t p = screen[y * 704 + x];
            in_163 += p == 163;
            // Zero is allowed, but leftover 0xEE is not, so these rows must have been cleared.
            other += p != 0 && p != 163;
        }
    EXPECT_GT(in_163, 0);
    EXPECT_EQ(other, 0);
}

}  // namespace
