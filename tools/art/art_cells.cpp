// Images drawn on single cells: the surface tiles, the worm's body pieces and heads, and
// the charge, teleport and exit frames. Each is a function of the cell-space point (u, v)
// evaluated at the centre of every pixel that belongs to the cell, so nothing leaves the
// cell and a tile drawn over any of them erases it completely. Pieces and objects carry
// the plain surface around their shape: whatever is drawn on a cell replaces all of what
// was there (the body piece the head, a smaller frame a larger one, the head a charge).
#include <algorithm>
#include <cmath>

#include "art.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr const char* PREFIX[3] = {"LS_", "RS_", "TS_"};
constexpr int WORM_RAMP = 80, CHARGE_RAMP = 128, TELEPORT_RAMP = 144, EXIT_RAMP = 176;
// Tops are lit most and left sides least; things lying on a face follow its light.
constexpr double FACE_BIAS[3] = {-0.05, 0.03, 0.13};
constexpr int WHITE = 15, BLACK = 0;
constexpr double LINE = 1.0 / 8.0;  // one pixel across a cell edge, on every face

// Directions on a plane as (du, dv): 0 row - 1, 1 column + 1, 2 row + 1, 3 column - 1.
constexpr double DIR_U[4] = {0, 1, 0, -1};
constexpr double DIR_V[4] = {-1, 0, 1, 0};

template <class Fn>
image8 paint_cell(int face, Fn fn) {
    image8 img(ART_BOX_W[face], ART_BOX_H[face]);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            double u, v;
            art_cell_uv(face, x + 0.5, y + 0.5, 1.0, u, v);
            if (u >= 0 && u < 1 && v >= 0 && v < 1) img.at(x, y) = int16_t(fn(u, v));
        }
    return img;
}

// A shape with a one-pixel dark outline: inside(u, v) says what belongs to it, fn colours
// the rest. The outline is found from neighbouring pixel centres, so it is one pixel thick
// on every face; neighbours beyond the cell continue the shape's own formula, so where a
// shape runs on into the next cell no outline crosses it.
template <class In, class Fn>
image8 paint_outlined(int face, int outline, In inside, Fn fn) {
    auto in_at = [&](double x, double y) {
        double u, v;
        art_cell_uv(face, x, y, 1.0, u, v);
        return inside(u, v);
    };
    return paint_cell(face, [&](double u, double v) {
        if (!inside(u, v)) return -1;
        double sx, sy;  // the pixel centre back in the box
        art_cell_xy(face, u, v, 1.0, sx, sy);
        if (!in_at(sx - 1, sy) || !in_at(sx + 1, sy) || !in_at(sx, sy - 1) || !in_at(sx, sy + 1))
            return outline;
        return fn(u, v);
    });
}

// ---- The worm ----

constexpr double TUBE = 0.35;  // half the worm's width, in cells

// Where a point lies across and along the worm's path through a cell that it enters
// and leaves by the given sides: the signed distance from the middle line, the in-plane
// direction that distance grows in, and the position along the path (0..1).
struct tube_pos {
    double d, pu, pv, t;
};

tube_pos tube_at(int side_a, int side_b, double u, double v) {
    if (side_a > side_b) std::swap(side_a, side_b);
    if (side_a == 0 && side_b == 2) return {u - 0.5, 1, 0, v};
    if (side_a == 1 && side_b == 3) return {v - 0.5, 0, 1, u};
    // A corner: a quarter circle around the cell corner that the two sides share.
    double cu = (side_a == 1 || side_b == 1) ? 1.0 : 0.0;
    double cv = (side_a == 2 || side_b == 2) ? 1.0 : 0.0;
    double qu = u - cu, qv = v - cv, r = std::hypot(qu, qv);
    if (r < 1e-9) return {-0.5, 1, 0, 0};
    double a = std::atan2(std::abs(qv), std::abs(qu)) / (PI / 2);
    return {r - 0.5, qu / r, qv / r, a};
}

// Shade of the worm's skin at a point of its round cross-section, with a ring every half
// cell so its segments show.
int skin(int face, double s, double pu, double pv, double t) {
    double nn = std::sqrt(std::max(0.0, 1 - s * s));
    double level = art_shade(face, s * pu, s * pv, nn) * 1.15 + FACE_BIAS[face];
    double ring = std::abs(t * 2 - std::round(t * 2));
    if (ring < 0.11) level -= 0.16;
    return art_ramp(WORM_RAMP, level);
}

bool in_body(int side_a, int side_b, double u, double v) {
    return std::abs(tube_at(side_a, side_b, u, v).d) < TUBE;
}

int body_pixel(int face, int side_a, int side_b, double u, double v) {
    tube_pos p = tube_at(side_a, side_b, u, v);
    return skin(face, p.d / TUBE, p.pu, p.pv, p.t);
}

// The head moves in direction dir: the neck comes in from the opposite side and ends in
// a round head with two eyes looking ahead.
struct head_geom {
    double ahead, across, qu, qv, lu, lv;
};
constexpr double HEAD_R = 0.45;

head_geom head_at(int dir, double u, double v) {
    const double fu = DIR_U[dir], fv = DIR_V[dir];
    const double qu = u - 0.5 - fu * 0.04, qv = v - 0.5 - fv * 0.04;
    return {qu * fu + qv * fv, -qu * fv + qv * fu, qu, qv, -fv, fu};
}

bool in_head(int dir, double u, double v) {
    head_geom g = head_at(dir, u, v);
    return std::hypot(g.qu, g.qv) < HEAD_R || (g.ahead < 0 && std::abs(g.across) < TUBE);
}

int head_pixel(int face, int dir, double u, double v) {
    head_geom g = head_at(dir, u, v);
    for (int e = -1; e <= 1; e += 2) {
        double eu = g.ahead - 0.12, ev = g.across - e * 0.19;
        if (std::hypot(eu, ev) < 0.14) return std::hypot(eu - 0.07, ev) < 0.08 ? BLACK : WHITE;
    }
    double r = std::hypot(g.qu, g.qv) / HEAD_R;
    if (r < 1) {
        double nn = std::sqrt(1 - r * r);
        double level = art_shade(face, g.qu / HEAD_R, g.qv / HEAD_R, nn) * 1.15 + FACE_BIAS[face];
        return art_ramp(WORM_RAMP, level + 0.08);
    }
    return skin(face, g.across / TUBE, g.lu, g.lv, -g.ahead + 0.5);
}

// ---- Objects ----

// A glowing charge: a bright orb with a halo that swells and fades, frames 0 to 2.
int charge_pixel(int face, int frame, double u, double v) {
    double qu = u - 0.53, qv = v - 0.53, r = std::hypot(qu, qv);
    const double orb = 0.25 + 0.025 * frame;
    if (r < orb) {
        double k = r / orb, nn = std::sqrt(1 - k * k);
        double level = art_shade(face, qu / orb, qv / orb, nn) + 0.25 + 0.1 * frame;
        if (std::hypot(qu + 0.08, qv + 0.08) < 0.07) level = 1;
        return art_ramp(CHARGE_RAMP, level);
    }
    const double halo = orb + 0.08 + 0.05 * frame;
    if (r < halo) return art_ramp(CHARGE_RAMP, 0.35 + 0.12 * frame - (r - orb) * 1.5);
    return -1;
}

// A teleport: a raised ring around a dark well in which a glow swells and shrinks over
// frames 0 to 4.
int teleport_pixel(int face, int frame, double u, double v) {
    double qu = u - 0.53, qv = v - 0.53, r = std::hypot(qu, qv);
    const double outer = 0.45, inner = 0.32;
    if (r >= outer) return -1;
    if (r >= inner) {
        double s = (r - (outer + inner) / 2) / ((outer - inner) / 2);
        double nn = std::sqrt(std::max(0.0, 1 - s * s));
        double level = art_shade(face, s * qu / r, s * qv / r, nn) + 0.22;
        return art_ramp(TELEPORT_RAMP, level);
    }
    const double glow = 0.1 + 0.045 * frame;
    if (r < glow) return art_ramp(TELEPORT_RAMP, 1.0 - r / glow * 0.35);
    return art_ramp(TELEPORT_RAMP, 0.12 + (r - glow) * 0.6);
}

// An exit: a glowing frame around an opening in which rings of light sink inward,
// frames 0, 1, 2 in a loop.
int exit_pixel(int face, int frame, double u, double v) {
    double qu = u - 0.53, qv = v - 0.53;
    double m = std::max(std::abs(qu), std::abs(qv));
    if (m >= 0.43) return -1;
    if (m >= 0.31) {
        double nu = std::abs(qu) >= std::abs(qv) ? (qu > 0 ? 0.8 : -0.8) : 0;
        double nv = std::abs(qv) > std::abs(qu) ? (qv > 0 ? 0.8 : -0.8) : 0;
        return art_ramp(EXIT_RAMP, art_shade(face, nu, nv, 1) + 0.3);
    }
    double wave = std::cos(2 * PI * (m * 3.2 + frame / 3.0));
    return art_ramp(EXIT_RAMP, 0.42 + 0.3 * wave - m * 0.6);
}

// The k-th digit of a body code is set when the piece reaches the side in direction k.
constexpr const char* BODY_CODES[6] = {"1010", "0110", "0011", "1001", "0101", "1100"};

// Lays an image drawn on a cell over the plain surface of that cell.
void on_surface(image8& img, int face) {
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            double u, v;
            art_cell_uv(face, x + 0.5, y + 0.5, 1.0, u, v);
            if (img.at(x, y) < 0 && u >= 0 && u < 1 && v >= 0 && v < 1)
                img.at(x, y) = int16_t(art_tile_pixel(face, u, v, false, LINE));
        }
}

}  // namespace

void art_cell_images(art_list& out) {
    static constexpr const char* TILE[3] = {"LSIDE", "RSIDE", "TOP"};
    for (int f = 0; f < 3; ++f) {
        out.emplace_back(TILE[f], paint_cell(f, [&](double u, double v) {
                             return art_tile_pixel(f, u, v, false, LINE);
                         }));
        out.emplace_back(std::string(TILE[f]) + "_T", paint_cell(f, [&](double u, double v) {
                             return art_tile_pixel(f, u, v, true, LINE);
                         }));
    }
    for (int f = 0; f < 3; ++f) {
        const std::string pre = PREFIX[f];
        const size_t first = out.size();
        for (const char* code : BODY_CODES) {
            int sides[2], n = 0;
            for (int k = 0; k < 4; ++k)
                if (code[k] == '1') sides[n++] = k;
            out.emplace_back(
                pre + "W" + code,
                paint_outlined(
                    f, WORM_RAMP + 1,
                    [&](double u, double v) { return in_body(sides[0], sides[1], u, v); },
                    [&](double u, double v) { return body_pixel(f, sides[0], sides[1], u, v); }));
        }
        for (int d = 0; d < 4; ++d)
            out.emplace_back(
                pre + "WH" + std::to_string(d),
                paint_outlined(
                    f, WORM_RAMP + 1, [&](double u, double v) { return in_head(d, u, v); },
                    [&](double u, double v) { return head_pixel(f, d, u, v); }));
        for (int k = 0; k < 3; ++k)
            out.emplace_back(pre + "EA" + std::to_string(k), paint_cell(f, [&](double u, double v) {
                                 return charge_pixel(f, k, u, v);
                             }));
        for (int k = 0; k < 5; ++k)
            out.emplace_back(pre + "CA" + std::to_string(k), paint_cell(f, [&](double u, double v) {
                                 return teleport_pixel(f, k, u, v);
                             }));
        for (int k = 0; k < 3; ++k)
            out.emplace_back(pre + "TA" + std::to_string(k), paint_cell(f, [&](double u, double v) {
                                 return exit_pixel(f, k, u, v);
                             }));
        for (size_t i = first; i < out.size(); ++i) on_surface(out[i].second, f);
    }
}
