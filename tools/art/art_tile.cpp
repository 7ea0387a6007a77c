// The surface design shared by the cell tiles and the big key set-up cube: a stone slab
// with a dark seam along its row-0 and column-0 sides, so each seam between two cells is
// drawn once, and a bevel inside lit from the upper left.
#include <algorithm>
#include <cmath>

#include "art.h"

int art_tile_pixel(int face, double u, double v, bool marked, double line) {
    const int ramp = ART_SURFACE_RAMP[face];
    if (u < line || v < line) return art_ramp(ramp, 0.25);
    double nu = 0, nv = 0;
    if (u < 2 * line)
        nu = -0.45;
    else if (u >= 1 - line)
        nu = 0.45;
    if (v < 2 * line)
        nv = -0.45;
    else if (v >= 1 - line)
        nv = 0.45;
    double level = art_shade(face, nu, nv, 1.0);
    if (marked) {
        // A sunken square in the middle: its walls are lit the other way round, and a
        // lit stud marks its centre.
        const double c = 0.5 + line / 2, half = 0.25;
        double du = std::abs(u - c), dv = std::abs(v - c), m = std::max(du, dv);
        if (m < half) {
            double wu = 0, wv = 0;
            if (du >= half - line) wu = u < c ? 0.8 : -0.8;
            if (dv >= half - line) wv = v < c ? 0.8 : -0.8;
            level = art_shade(face, wu, wv, 1.0) - 0.2;
            if (m < line) level += 0.3;
        }
    }
    return art_ramp(ramp, level);
}
