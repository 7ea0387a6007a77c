// Images as the content tool handles them before encoding, and the run-length (".HPX")
// encoder. Decoding is the game's own v_rle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An indexed image; a pixel of -1 is transparent (encoded as a skip).
struct image8 {
    int w = 0, h = 0;
    std::vector<int16_t> px;  // w * h, row by row
    image8() = default;
    image8(int w_, int h_, int16_t fill = -1) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    int16_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    int16_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// Encodes an image (w, h up to 640 x 480) in the run-length format. Transparent pixels at
// the end of a row are not encoded.
std::vector<uint8_t> hpx_encode(const image8& img);
