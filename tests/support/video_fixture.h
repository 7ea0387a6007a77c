// A screen-shaped buffer for the drawing tests: rows of a chosen pitch (640 or wider),
// filled with a marker so that any write into the row padding or past the end shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "video/video.h"

constexpr uint8_t MARK = 0xEE;

struct test_screen {
    int32_t pitch = SCREEN_W;
    std::vector<uint8_t> mem;  // the buffer, then one guard row
    uint8_t* data() { return mem.data(); }
    uint8_t at(int x, int y) const { return mem[size_t(y) * pitch + x]; }
    void init(int32_t p, uint8_t fill = MARK) {
        pitch = p;
        mem.assign(size_t(p) * (SCREEN_H + 1), fill);
    }
    // Marks the padding and the guard row again after a whole-buffer operation.
    void mark_padding() {
        for (int y = 0; y <= SCREEN_H; y++)
            for (int x = (y < SCREEN_H ? SCREEN_W : 0); x < pitch; x++)
                mem[size_t(y) * pitch + x] = MARK;
    }
    // Nothing was written past column 639 or below row 479.
    ::testing::AssertionResult padding_clean() const {
        for (int y = 0; y <= SCREEN_H; y++)
            for (int x = (y < SCREEN_H ? SCREEN_W : 0); x < pitch; x++)
                if (mem[size_t(y) * pitch + x] != MARK)
                    return ::testing::AssertionFailure()
                           << "written outside the screen at column " << x << ", row " << y;
        return ::testing::AssertionSuccess();
    }
    // Pixels in the screen area that differ from MARK.
    int changed() const {
        int n = 0;
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++) n += at(x, y) != MARK;
        return n;
    }
};

// Points the drawing state at a test screen.
inline void use_screen(test_screen& s) {
    v_pitch = s.pitch;
    v_size = uint32_t(s.pitch) * SCREEN_H;
    v_target = s.data();
}

// Pitches every drawing test runs with: the plain one and wider ones.
inline auto test_pitches() {
    return ::testing::Values(640, 704, 1024);
}

// Builds a run-length image: header, then the row bytes as given.
inline std::vector<uint8_t> rle_image(uint16_t w, uint16_t h, std::vector<uint8_t> rows) {
    std::vector<uint8_t> img = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
    img.insert(img.end(), rows.begin(), rows.end());
    return img;
}
