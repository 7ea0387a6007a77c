// The cell images: surface tiles, worm pieces, objects, the big key set-up cube and its
// arrows. Every image comes from one design in cell space, projected onto the three face
// orientations the way the renderer places cells on screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hpx.h"
#include "world/world.h"

// Face orientations, as planes have them: left side, right side, top.
enum art_face : int { FACE_XY = ORIENT_XY, FACE_YZ = ORIENT_YZ, FACE_XZ = ORIENT_XZ };

// Width and height of the box around one cell's outline on screen, at scale 1.
constexpr int ART_BOX_W[3] = {8, 8, 16};
constexpr int ART_BOX_H[3] = {12, 12, 8};

// Cell-space coordinates of a point of a cell's box: (sx, sy) in pixels from the box's
// top-left corner, scale = pixels per cell unit / 8. u runs along the plane's columns and
// v along its rows; the cell itself is 0 <= u, v < 1.
void art_cell_uv(int face, double sx, double sy, double scale, double& u, double& v);
// The other way round: where cell-space point (u, v) lies in the cell's box.
void art_cell_xy(int face, double u, double v, double scale, double& sx, double& sy);

// Light: how much a normal tilted toward +u or +v brightens on this face. Light comes from
// the upper left of the screen, so these follow from where +u and +v point on screen.
double art_light_u(int face);
double art_light_v(int face);

// Shading of a surface point: the normal in the face's frame (nu along +u, nv along +v, nn
// out of the face). The result is a brightness near 0.5 for a flat face.
double art_shade(int face, double nu, double nv, double nn);
// A palette index on a 16-entry ramp from a brightness 0..1.
int art_ramp(int base, double level);

// The surface ramps of the three faces (16 entries each, dark to light).
constexpr int ART_SURFACE_RAMP[3] = {16, 32, 64};
// A surface pixel at cell-space (u, v); line is the width of a seam in cell units.
// marked selects the track variant.
int art_tile_pixel(int face, double u, double v, bool marked, double line);

// Every cell image and the key set-up images, with their archive entry names.
using art_list = std::vector<std::pair<std::string, image8>>;
void art_cell_images(art_list& out);
// False with a message when an arrow does not fit the place the set-up screen gives it.
bool art_cube_images(art_list& out, std::string& err);
