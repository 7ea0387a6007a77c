// Where the 640 x 480 picture goes in a window or screen and which picture pixels each output
// pixel shows (free of SDL headers, so that a test can try it). Sharp scaling enlarges by
// the next whole number up and then smoothly down to the box: an output pixel shows one
// picture pixel, or a blend of two neighbours where it straddles their edge, so every picture
// pixel keeps crisp edges and a width within one output pixel of the others'.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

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
