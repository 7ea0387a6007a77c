// Where the 640 x 480 picture goes in a window or screen, which picture pixels each output
// pixel shows, and the drawing of a part of the picture through those tables into a 32-bit
// image (free of SDL headers, so that a test can try it and a benchmark time it). Sharp scaling
// enlarges by the next whole number up and then smoothly down to the box: an output pixel shows one
// picture pixel, or a blend of two neighbours where it straddles their edge, so every picture
// pixel keeps crisp edges and a width within one output pixel of the others'.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/common/plat_frame.h"
#include "platform/platform.h"

struct sdl_box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The picture's place in an output of out_w x out_h for a plat_scaling mode: centred, the
// largest 4:3 box (sharp), the largest whole multiple (integer; as sharp where not even
// one 640 x 480 fits), or all of it (stretch). Empty for an empty output.
inline sdl_box sdl_scale_box(int mode, int out_w, int out_h, int src_w, int src_h) {
    if (out_w <= 0 || out_h <= 0 || src_w <= 0 || src_h <= 0) return {};
    if (mode == PLAT_SCALE_STRETCH) return {0, 0, out_w, out_h};
    int64_t w = out_w, h = out_h;
    int k = std::min(out_w / src_w, out_h / src_h);
    if (mode == PLAT_SCALE_INTEGER && k >= 1) {
        w = int64_t(k) * src_w;
        h = int64_t(k) * src_h;
    } else if (w * src_h > h * src_w) {
        w = std::max<int64_t>(1, h * src_w / src_h);
    } else {
        h = std::max<int64_t>(1, w * src_h / src_w);
    }
    return {int((out_w - w) / 2), int((out_h - h) / 2), int(w), int(h)};
}

// One output pixel along an axis: picture pixel a, blended with b = a + 1 by w / 256
// (w 0: a alone, and b == a).
struct sdl_tap {
    uint16_t a = 0, b = 0;
    uint8_t w = 0;
};

// The taps of dst output pixels showing src picture pixels. smooth: enlarge by the next
// whole number up, then bilinearly to dst (an exact multiple gives no blends at all);
// otherwise the nearest picture pixel.
inline std::vector<sdl_tap> sdl_scale_axis(int src, int dst, bool smooth) {
    std::vector<sdl_tap> taps(size_t(std::max(dst, 0)));
    if (src <= 0 || dst <= 0) return taps;
    int64_t n = smooth ? (int64_t(dst) + src - 1) / src : 1;  // the whole-number step
    int64_t big = n * src;
    for (int x = 0; x < dst; x++) {
        sdl_tap& t = taps[size_t(x)];
        if (!smooth) {
            t.a = t.b = uint16_t((int64_t(2 * x + 1) * src) / (2 * int64_t(dst)));
            continue;
        }
        // The centre of output pixel x in the enlarged picture, less half a pixel, in
        // units of 1 / (2 dst): the left neighbour and the fraction towards the right one.
        int64_t num = int64_t(2 * x + 1) * big - dst, den = 2 * int64_t(dst);
        int64_t left = num >= 0 ? num / den : -((-num + den - 1) / den);
        int64_t frac = num - left * den;
        int64_t p0 = std::clamp<int64_t>(left, 0, big - 1);
        int64_t p1 = std::clamp<int64_t>(left + 1, 0, big - 1);
        t.a = uint16_t(p0 / n);
        t.b = uint16_t(p1 / n);
        int64_t w = (frac * 256 + den / 2) / den;
        if (t.a == t.b || w <= 0) {
            t.b = t.a;
        } else if (w >= 256) {
            t.a = t.b;
        } else {
            t.w = uint8_t(w);
        }
    }
    return taps;
}

// The output pixels [*o0, *o1) that show any of the picture pixels [s0, s1).
inline void sdl_scale_span(const std::vector<sdl_tap>& taps, int s0, int s1, int* o0, int* o1) {
    if (s0 >= s1) {
        *o0 = *o1 = 0;
        return;
    }
    auto first =
        std::partition_point(taps.begin(), taps.end(), [s0](const sdl_tap& t) { return t.b < s0; });
    auto end = std::partition_point(first, taps.end(), [s1](const sdl_tap& t) { return t.a < s1; });
    *o0 = int(first - taps.begin());
    *o1 = int(end - taps.begin());
}

// The picture's box in an output, the taps of its columns and rows, and room for two picture
// rows scaled across the box (each picture row is scaled once, however many rows show it).
struct sdl_scaler {
    sdl_box box;
    std::vector<sdl_tap> x, y;
    std::vector<uint32_t> line[2];  // box.w pixels each
};

// The taps and lines of a scaler for its box (throws std::bad_alloc without the memory).
inline void sdl_scaler_make(sdl_scaler& s, int src_w, int src_h) {
    s.x = sdl_scale_axis(src_w, s.box.w, true);
    s.y = sdl_scale_axis(src_h, s.box.h, true);
    for (auto& l : s.line) l.assign(size_t(std::max(s.box.w, 0)), 0);
}

// a and b blended by w / 256, each of the four bytes alone.
inline uint32_t sdl_blend(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t v = 256 - w;
    uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    uint32_t ga = (((a >> 8) & 0xFF00FFu) * v + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
    return rb | ga;
}

// The picture's rows (pitch 640): 8-bit pixels through a palette of 32-bit colours, or
// 0xRRGGBB pixels made opaque.
struct sdl_indexed_rows {
    const uint8_t* pixels;
    const uint32_t* pal;
    const uint8_t* row(int y) const { return pixels + size_t(y) * PLAT_DISP_W; }
    uint32_t at(const uint8_t* r, int x) const { return pal[r[x]]; }
};
struct sdl_rgb_rows {
    const uint32_t* pixels;
    const uint32_t* row(int y) const { return pixels + size_t(y) * PLAT_DISP_W; }
    uint32_t at(const uint32_t* r, int x) const { return 0xFF000000u | r[x]; }
};

template <class Rows, class Row>
inline uint32_t sdl_scale_across(const Rows& src, const Row* r, const sdl_tap& t) {
    uint32_t c = src.at(r, t.a);
    return t.w ? sdl_blend(c, src.at(r, t.b), t.w) : c;
}

// Draws the box's output pixels [ox0, ox1) x [oy0, oy1) (box coordinates) into a 32-bit image
// whose first pixel, dst, is output pixel (ox0, oy0), pitch bytes a row: each picture row
// that shows is scaled across once into one of the scaler's lines, and an output row is a
// copy of one line or a blend of two.
template <class Rows>
void sdl_scale_rect(const Rows& src, sdl_scaler& s, uint8_t* dst, int pitch, int ox0, int ox1,
                    int oy0, int oy1) {
    int held[2] = {-1, -1};  // the picture row in each line
    auto line_of = [&](int row, int keep) -> const uint32_t* {
        for (int i = 0; i < 2; i++)
            if (held[i] == row) return s.line[i].data();
        int i = held[0] == keep ? 1 : 0;
        held[i] = row;
        uint32_t* l = s.line[i].data();
        const auto* r = src.row(row);
        for (int ox = ox0; ox < ox1; ox++) {
            const sdl_tap& t = s.x[size_t(ox)];
            uint32_t c = src.at(r, t.a);
            l[ox] = t.w ? sdl_blend(c, src.at(r, t.b), t.w) : c;
        }
        return l;
    };
    size_t bytes = size_t(ox1 - ox0) * 4;
    for (int oy = oy0; oy < oy1; oy++) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + size_t(oy - oy0) * pitch);
        const sdl_tap& ty = s.y[size_t(oy)];
        const uint32_t* a = line_of(ty.a, -1) + ox0;
        if (!ty.w) {
            std::memcpy(d, a, bytes);
            continue;
        }
        const uint32_t* b = line_of(ty.b, ty.a) + ox0;
        for (int i = 0; i < ox1 - ox0; i++) d[i] = sdl_blend(a[i], b[i], ty.w);
    }
}
