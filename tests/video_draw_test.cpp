// The pen primitives and run-length images on screens of several row pitches: what
// each command writes, clipping at the screen's edges, and the image checker.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "support/video_fixture.h"

namespace {

// Runs each drawing test once per pitch, with v_target pointing at a screen filled with MARK. A
// test sets the pen, calls a primitive or the image decoder, then counts the pixels that differ
// from MARK and looks at chosen ones. Tests that go through a table start each case on a new
// screen and check its padding at once, because the check in TearDown sees only what the last
// screen holds. The image checker draws nothing, so its test stands outside this fixture.
class VideoDraw : public ::testing::TestWithParam<int32_t> {
protected:
    test_screen screen;
    void SetUp() override {
        screen.init(GetParam());
        use_screen(screen);
    }
    void TearDown() override { EXPECT_TRUE(screen.padding_clean()); }
};

INSTANTIATE_TEST_SUITE_P(Pitch, VideoDraw, test_pitches());

struct probe {
    int dx, dy;
    // An int holds any pixel value, and MARK here says that the pixel must not have been written.
    int value;  // MARK for untouched
};

// The count in changed catches stray writes that the probes don't look at. It counts pixels that
// differ from MARK, so an image here must not use colour 0xEE.
struct rle_case {
    const char* what;
    std::vector<uint8_t> image;
    int x, y;
    int changed;
    std::vector<probe> probes;
};

// A zero byte with a count skips, and with a second zero ends the row. Thus 00 05 02 0A 0B moves
// to column 5 and copies two bytes to columns 5 and 6. From 0x80 up, a command fills 256 minus its
// value: 0x80 gives 128 pixels and 0xFF one.
TEST_P(VideoDraw, RunLengthCommands) {
    const rle_case cases[] = {
        {"an empty row leaves its row alone",
         rle_image(4, 2, {0x00, 0x00, 0x02, 7, 8, 0x00, 0x00}),
         10,
         20,
         2,
         {{0, 0, MARK}, {0, 1, 7}, {1, 1, 8}}},
        {"fill 0x80 writes 128 pixels",
         rle_image(128, 1, {0x80, 5, 0x00, 0x00}),
         0,
         0,
         128,
         {{0, 0, 5}, {127, 0, 5}, {128, 0, MARK}}},
        {"fill 0xFF writes one pixel, here the last one of the screen",
         rle_image(1, 1, {0xFF, 9, 0x00, 0x00}),
         639,
         479,
         1,
         {{0, 0, 9}}},
        {"a skip then a copy continues at the skipped-to column",
         rle_image(7, 1, {0x00, 0x05, 0x02, 0x0A, 0x0B, 0x00, 0x00}),
         100,
         100,
         2,
         {{4, 0, MARK}, {5, 0, 0x0A}, {6, 0, 0x0B}, {7, 0, MARK}}},
        {"colour 0 is drawn; only skips are transparent",
         rle_image(1, 1, {0x01, 0, 0, 0}),
         3,
         3,
         1,
         {{0, 0, 0}}},
        {"each row starts at the pen column, one pitch down",
         rle_image(3, 2, {0x03, 1, 2, 3, 0x00, 0x00, 0x01, 4, 0x00, 0x00}),
         5,
         5,
         4,
         {{0, 1, 4}, {1, 1, MARK}, {2, 0, 3}}},
        {"fill, skip, copy and fill in one row",
         rle_image(6, 1, {0xFE, 1, 0x00, 0x02, 0x01, 2, 0xFF, 3, 0x00, 0x00}),
         600,
         0,
         4,
         {{0, 0, 1}, {1, 0, 1}, {2, 0, MARK}, {3, 0, MARK}, {4, 0, 2}, {5, 0, 3}}},
    };
    for (const rle_case& c : cases) {
        SCOPED_TRACE(c.what);
        screen.init(GetParam());
        // The drawing state holds a bare pointer into the screen's vector, so it is set again
        // after init has refilled that vector.
        use_screen(screen);
        // Makes sure that the table holds well-formed images, so a failure below is about drawing
        // and not about bad input.
        ASSERT_TRUE(rle_valid(c.image.data(), uint32_t(c.image.size())));
        pen_x = c.x;
        pen_y = c.y;
        v_rle(c.image.data());
        EXPECT_EQ(screen.changed(), c.changed);
        for (const probe& p : c.probes)
            EXPECT_EQ(screen.at(c.x + p.dx, c.y + p.dy), p.value) << p.dx << "," << p.dy;
        EXPECT_TRUE(screen.padding_clean());
    }
}

// An image that doesn't fit is left out whole, not clipped: at column 637 three of its four
// columns would be visible, yet nothing is drawn. At 636, 478 it ends exactly in the corner and
// all 8 pixels appear. The extreme pens would overflow a plain 32-bit sum of pen and size.
TEST_P(VideoDraw, RunLengthImageOffScreenIsNotDrawn) {
    // 4 x 2, every pixel written.
    std::vector<uint8_t> img = rle_image(4, 2, {0xFC, 6, 0, 0, 0xFC, 6, 0, 0});
    const struct {
        int x, y;
        int changed;
    } pens[] = {{636, 478, 8}, {0, 0, 8},  {637, 0, 0},       {-1, 0, 0},
                {0, 479, 0},   {0, -1, 0}, {INT32_MIN, 0, 0}, {INT32_MAX, INT32_MAX, 0}};
    for (const auto& p : pens) {
        screen.init(GetParam());
        use_screen(screen);
        pen_x = p.x;
        pen_y = p.y;
        v_rle(img.data());
        EXPECT_EQ(screen.changed(), p.changed) << p.x << "," << p.y;
        EXPECT_TRUE(screen.padding_clean());
    }
}

TEST_P(VideoDraw, RunLengthIntoBackBufferLeavesTargetAlone) {
    test_screen back;
    // The back buffer has the same pitch as the target, since v_rle_to is given only an address
    // and no pitch of its own.
    back.init(GetParam());
    std::vector<uint8_t> img = rle_image(2, 1, {0x02, 3, 4, 0, 0});
    pen_x = 20;
    pen_y = 30;
    v_rle_to(img.data(), back.data());
    EXPECT_EQ(screen.changed(), 0);
    EXPECT_EQ(back.changed(), 2);
    EXPECT_EQ(back.at(21, 30), 4);
    EXPECT_TRUE(back.padding_clean());
}

TEST(VideoRleValid, AcceptsWellFormedAndRefusesDamagedImages) {
    // 480 empty rows, each only its two closing zeros: the tallest image accepted.
    std::vector<uint8_t> tall = rle_image(1, 480, {});
    for (int i = 0; i < 480; i++) tall.insert(tall.end(), {0, 0});
    std::vector<uint8_t> too_tall = tall;
    // 481 is 0x01E1, so the height bytes become E1 and 01. The extra row end added below makes the
    // data complete for that height, leaving the height as the only reason to refuse it.
    too_tall[2] = 481 & 0xFF;
    too_tall[3] = 481 >> 8;
    too_tall.insert(too_tall.end(), {0, 0});
    // The width matters only where something is written. A skip of 200 in a 2-wide row passes
    // because the row then ends, but a skip of 4 in a 4-wide row followed by a copy of one would
    // write column 4 and is refused.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool valid;
    } cases[] = {
        {"a plain image", rle_image(3, 1, {0x03, 1, 2, 3, 0, 0}), true},
        {"480 rows", tall, true},
        {"a skip past the width that writes nothing more", rle_image(2, 1, {0x01, 1, 0, 200, 0, 0}),
         true},
        {"width 640 filled", rle_image(640, 1, {0x80, 1, 0x80, 1, 0x80, 1, 0x80, 1, 0x80, 1, 0, 0}),
         true},
        {"shorter than the header", {3, 0, 1}, false},
        {"height 0", rle_image(3, 0, {}), false},
        {"height 481", too_tall, false},
        {"width 641", rle_image(641, 1, {0, 0}), false},
        {"a row without its end", rle_image(3, 1, {0x01, 1}), false},
        {"fewer rows than the height", rle_image(3, 2, {0, 0}), false},
        {"a copy running past the entry", rle_image(3, 1, {0x03, 1, 2}), false},
        {"a fill without its colour", rle_image(3, 1, {0xFE}), false},
        {"a skip without its count", rle_image(3, 1, {0x00}), false},
        {"a copy wider than the image", rle_image(2, 1, {0x03, 1, 2, 3, 0, 0}), false},
        {"a fill wider than the image", rle_image(2, 1, {0xFD, 1, 0, 0}), false},
        {"a skip past the width, then a copy", rle_image(4, 1, {0, 4, 0x01, 1, 0, 0}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rle_valid(c.bytes.data(), uint32_t(c.bytes.size())), c.valid) << c.what;
    // A null image is refused even when the size given is not zero.
    EXPECT_FALSE(rle_valid(nullptr, 100));
    // The size given bounds the checker, whatever follows in memory.
    std::vector<uint8_t> img = rle_image(3, 1, {0x03, 1, 2, 3, 0, 0});
    // One byte less cuts off the last zero of the row end. That zero is still there in memory, so
    // accepting the image would mean reading past the size.
    EXPECT_FALSE(rle_valid(img.data(), uint32_t(img.size() - 1)));
}

struct prim_case {
    const char* what;
    int x, y;
    uint32_t w, h;
    // Holds the pen calls as they are, and lambdas for calls that need an argument.
    std::function<void()> draw;
    int changed;
    std::vector<probe> probes;  // relative to (x, y)
};

// Unlike images, primitives are clipped. The 4 x 4 box at -2, -3 keeps columns 0 and 1 of row 0,
// so 2 pixels. The 4 x 3 frame has 4 + 4 + 2 = 10. The frame at 637 shows three pixels of its top,
// three of its bottom and one of its left side, so 7, with no edge drawn at the screen's border.
// The height 0x10003 counts as 3.
TEST_P(VideoDraw, PrimitivesDrawTheirShapeAndClipToTheScreen) {
    const prim_case cases[] = {
        {"hline of width 0", 10, 10, 0, 1, v_hline, 0, {}},
        {"hline", 10, 10, 5, 1, v_hline, 5, {{0, 0, 7}, {4, 0, 7}, {5, 0, MARK}}},
        {"hline running off the right", 630, 5, 20, 1, v_hline, 10, {{9, 0, 7}}},
        {"hline starting left of the screen", -5, 5, 10, 1, v_hline, 5, {{5, 0, 7}}},
        {"hline below the screen", 0, 480, 10, 1, v_hline, 0, {}},
        {"hline above the screen", 0, -1, 10, 1, v_hline, 0, {}},
        {"hline into a given buffer", 0, 0, 4, 1, [] { v_hline_to(v_target); }, 4, {}},
        {"vline counts the low 16 bits of the height",
         3,
         3,
         1,
         0x10003,
         v_vline,
         3,
         {{0, 2, 7}, {0, 3, MARK}}},
        {"vline running off the bottom", 0, 470, 1, 20, v_vline, 10, {{0, 9, 7}}},
        {"vline right of the screen", 640, 0, 1, 5, v_vline, 0, {}},
        {"box", 10, 10, 3, 2, v_box, 6, {{2, 1, 7}, {3, 1, MARK}, {0, 2, MARK}}},
        {"box over the bottom-right corner", 636, 476, 10, 10, v_box, 16, {{3, 3, 7}}},
        {"box over the top-left corner", -2, -3, 4, 4, v_box, 2, {{2, 3, 7}, {3, 3, 7}}},
        {"box of height 0", 10, 10, 3, 0, v_box, 0, {}},
        {"frame", 10, 10, 4, 3, v_frame, 10, {{1, 1, MARK}, {3, 2, 7}, {0, 1, 7}}},
        {"frame of width 1 is one column", 10, 10, 1, 5, v_frame, 5, {{0, 4, 7}, {1, 0, MARK}}},
        {"frame of height 1 is one row", 10, 10, 5, 1, v_frame, 5, {{4, 0, 7}, {0, 1, MARK}}},
        {"frame over the right edge", 637, 0, 6, 3, v_frame, 7, {{0, 1, 7}, {1, 1, MARK}}},
    };
    for (const prim_case& c : cases) {
        SCOPED_TRACE(c.what);
        screen.init(GetParam());
        use_screen(screen);
        // All four pen fields are set for every case, so nothing carries over from the one before.
        pen_x = c.x;
        pen_y = c.y;
        pen_w = c.w;
        pen_h = c.h;
        pen_color = 7;
        c.draw();
        EXPECT_EQ(screen.changed(), c.changed);
        for (const probe& p : c.probes)
            EXPECT_EQ(screen.at(c.x + p.dx, c.y + p.dy), p.value) << p.dx << "," << p.dy;
        EXPECT_TRUE(screen.padding_clean());
    }
}

// Callers may draw again from the same column after a frame without setting it anew.
TEST_P(VideoDraw, FramePutsPenColumnBack) {
    pen_x = 20;
    pen_y = 30;
    pen_w = 8;
    pen_h = 4;
    v_frame();
    EXPECT_EQ(pen_x, 20);
}

TEST_P(VideoDraw, BlitCopiesRowsByBothPitchesAndClips) {
    // An 8 x 4 source with a row pitch of its own; each byte names its place.
    constexpr int SRC_PITCH = 11;
    // The three bytes after each 8-byte row hold 0xAA, which is no pixel value, so stepping
    // through the source by the wrong pitch shows.
    std::vector<uint8_t> src(SRC_PITCH * 4, 0xAA);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) src[y * SRC_PITCH + x] = uint8_t(16 * y + x);
    // At -2, -1 the first two columns and the first row fall away: 6 x 3 = 18 pixels, and screen
    // pixel 0, 0 comes from column 2, row 1, value 16 + 2 = 18. At 636, 478 only 4 x 2 pixels fit.
    const struct {
        int x, y;
        int changed;
        int sx, sy;  // where screen pixel (max(x, 0), max(y, 0)) comes from
    } cases[] = {{100, 200, 32, 0, 0}, {-2, -1, 18, 2, 1}, {636, 478, 8, 0, 0}, {640, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        screen.init(GetParam());
        use_screen(screen);
        pen_x = c.x;
        pen_y = c.y;
        pen_w = 8;
        pen_h = 4;
        v_blit(src.data(), SRC_PITCH);
        EXPECT_EQ(screen.changed(), c.changed) << c.x << "," << c.y;
        // With nothing drawn there is no pixel to compare, and column 640 is outside the screen.
        if (c.changed) {
            int x = std::max(c.x, 0), y = std::max(c.y, 0);
            EXPECT_EQ(screen.at(x, y), 16 * c.sy + c.sx);
            // The pixel one down and one to the right is correct only if both the source and the
            // screen moved on by their own pitch.
            EXPECT_EQ(screen.at(x + 1, y + 1), 16 * (c.sy + 1) + c.sx + 1);
        }
        EXPECT_TRUE(screen.padding_clean());
    }
    // The last row and column land where they belong.
    screen.init(GetParam());
    use_screen(screen);
    pen_x = 100;
    pen_y = 200;
    // The width and height are still 8 and 4 from the loop, so the last source byte, 3 * 16 + 7 =
    // 55, belongs at 107, 203.
    v_blit(src.data(), SRC_PITCH);
    EXPECT_EQ(screen.at(107, 203), 16 * 3 + 7);
    EXPECT_EQ(screen.at(108, 203), MARK);
}

// Clearing covers v_size bytes, the pitch times 480, so the padding beside each row becomes zero
// too. Only the guard row after it keeps its marker.
TEST_P(VideoDraw, ClearZeroesTheWholeBufferAndNoMore) {
    v_clear();
    for (size_t i = 0; i < v_size; i++) ASSERT_EQ(screen.mem[i], 0) << i;
    for (size_t i = v_size; i < screen.mem.size(); i++) ASSERT_EQ(screen.mem[i], MARK) << i;
    // The padding was cleared on purpose, so it is marked again before TearDown checks it.
    screen.mark_padding();
}

}  // namespace
