// The projection of cell space onto the three face orientations and the shared lighting.
// A grid point (X, Y, Z) lands at (8 (X + Z), 4 (X - Z + 2 Y)); a cell's box starts at the
// top-left corner of its projected outline, as the pen that places cells has it.
#include <algorithm>
#include <cmath>

#include "art.h"

void art_cell_uv(int face, double sx, double sy, double scale, double& u, double& v) {
    const double w = 8.0 * scale;  // one cell unit along a side's columns, in pixels
    switch (face) {
        case FACE_XY:  // columns along x: (8, 4) per column, rows (0, 8)
            u = sx / w;
            v = (sy - 4.0 * scale * u) / w;
            break;
        case FACE_YZ:  // columns along z: (8, -4) per column, rows (0, 8); the box starts 4 up
            u = sx / w;
            v = (sy - 4.0 * scale + 4.0 * scale * u) / w;
            break;
        default: {  // top: columns along z (8, -4), rows along x (8, 4); the box starts 4 up
            double sum = sx / w, diff = (sy - 4.0 * scale) / (4.0 * scale);
            u = (sum - diff) / 2.0;
            v = (sum + diff) / 2.0;
        }
    }
}

void art_cell_xy(int face, double u, double v, double scale, double& sx, double& sy) {
    const double w = 8.0 * scale, h = 4.0 * scale;
    switch (face) {
        case FACE_XY:
            sx = w * u, sy = h * u + w * v;
            break;
        case FACE_YZ:
            sx = w * u, sy = h - h * u + w * v;
            break;
        default:
            sx = w * (u + v), sy = h + h * v - h * u;
            break;
    }
}

// Screen vectors of one step along +u and +v, per face.
static constexpr double SCREEN_U[3][2] = {{8, 4}, {8, -4}, {8, -4}};
static constexpr double SCREEN_V[3][2] = {{0, 8}, {0, 8}, {8, 4}};

// A tilt toward a screen direction brightens by how much it points at the upper left.
static double toward_light(const double d[2]) {
    return -(d[0] + d[1]) / (12.0 * std::sqrt(2.0));
}

double art_light_u(int face) {
    return toward_light(SCREEN_U[face]);
}
double art_light_v(int face) {
    return toward_light(SCREEN_V[face]);
}

double art_shade(int face, double nu, double nv, double nn) {
    double tilt = nu * art_light_u(face) + nv * art_light_v(face);
    return 0.5 + 0.62 * tilt - 0.22 * (1.0 - nn);
}

int art_ramp(int base, double level) {
    int i = int(std::floor(level * 15.0 + 0.5));
    return base + std::clamp(i, 0, 15);
}
