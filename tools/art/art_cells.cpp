// Images drawn on single cells: the surface tiles, the worm's body pieces and heads, and
// the charge, teleport and exit frames. Each is a function of the cell-space point (u, v)
// evaluated at the centre of every pixel that belongs to the cell, so nothing leaves the
// cell and a tile drawn over any of them erases it completely.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr const char* PREFIX[3] = {"LS_", "RS_", "TS_"};
constexpr int WORM_RAMP = 80, CHARGE_RAMP = 128, TELEPORT_RAMP = 144, EXIT_RAMP = 176;
// Tops are lit most and left sides least; things lying on a face follow its light.
constexpr double FACE_BIAS[3] = {-0.13, 0.0, 0.13};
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

// ---- The worm ----

constexpr double TUBE = 0.31;  // half the worm's width, in cells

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

// Shade of the worm's skin at a point of its round cross-section, with a dark rim and
// a ring every half cell so its segments show.
int skin(int face, double s, double pu, double pv, double t) {
    if (std::abs(s) > 0.8) return WORM_RAMP + 1;
    double nn = std::sqrt(std::max(0.0, 1 - s * s));
    double level = art_shade(face, s * pu, s * pv, nn) * 1.15 + FACE_BIAS[face];
    double ring = std::abs(t * 2 - std::round(t * 2));
    if (ring < 0.11) level -= 0.16;
    return art_ramp(WORM_RAMP, level);
}

int body_pixel(int face, int side_a, int side_b, double u, double v) {
    tube_pos p = tube_at(side_a, side_b, u, v);
    double s = p.d / TUBE;
    if (std::abs(s) >= 1) return -1;
    return skin(face, s, p.pu, p.pv, p.t);
}

// The head moves in direction dir: the neck comes in from the opposite side and ends in
// a round head with two eyes looking ahead.
int head_pixel(int face, int dir, double u, double v) {
    const double fu = DIR_U[dir], fv = DIR_V[dir];  // ahead
    const double lu = -fv, lv = fu;                 // across
    const double cu = 0.5 + fu * 0.04, cv = 0.5 + fv * 0.04, radius = 0.43;
    double qu = u - cu, qv = v - cv;
    double ahead = qu * fu + qv * fv, across = qu * lu + qv * lv;
    for (int e = -1; e <= 1; e += 2) {
        double eu = ahead - 0.13, ev = across - e * 0.2;
        double er = std::hypot(eu, ev);
        if (er < 0.14) return (std::hypot(eu - 0.06, ev) < 0.085) ? BLACK : WHITE;
    }
    double r = std::hypot(qu, qv) / radius;
    if (r < 1) {
        if (r > 0.86) return WORM_RAMP + 1;
        double nn = std::sqrt(1 - r * r);
        double level = art_shade(face, qu / radius, qv / radius, nn) * 1.15 + FACE_BIAS[face];
        return art_ramp(WORM_RAMP, level + 0.08);
    }
    if (ahead < 0 && std::abs(across) < TUBE) {
        double s = across / TUBE;
        return skin(face, s, lu, lv, -ahead + 0.5);
    }
    return -1;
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

// A teleport: a raised ring around a swirling well whose dark eye opens and closes
// over frames 0 to 4.
int teleport_pixel(int face, int frame, double u, double v) {
    double qu = u - 0.53, qv = v - 0.53, r = std::hypot(qu, qv);
    const double outer = 0.45, inner = 0.33;
    if (r >= outer) return -1;
    if (r >= inner) {
        double s = (r - (outer + inner) / 2) / ((outer - inner) / 2);
        double nn = std::sqrt(std::max(0.0, 1 - s * s));
        double level = art_shade(face, s * qu / r, s * qv / r, nn) + 0.22;
        return art_ramp(TELEPORT_RAMP, level);
    }
    const double eye = 0.06 + 0.045 * frame;
    if (r < eye) return TELEPORT_RAMP + 1;
    double a = std::atan2(qv, qu) / (2 * PI);
    double arm = a * 3 + r * 5 - frame * 0.2;
    arm -= std::floor(arm);
    double level = arm < 0.5 ? 0.62 : 0.38;
    return art_ramp(TELEPORT_RAMP, level + (r - inner) * 0.8);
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
        for (const char* code : BODY_CODES) {
            int sides[2], n = 0;
            for (int k = 0; k < 4; ++k)
                if (code[k] == '1') sides[n++] = k;
            out.emplace_back(pre + "W" + code, paint_cell(f, [&](double u, double v) {
                                 return body_pixel(f, sides[0], sides[1], u, v);
                             }));
        }
        for (int d = 0; d < 4; ++d)
            out.emplace_back(pre + "WH" + std::to_string(d), paint_cell(f, [&](double u, double v) {
                                 return head_pixel(f, d, u, v);
                             }));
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
    }
}
