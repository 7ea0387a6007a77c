// The key set-up cube ("BIGCUBE") and its 24 arrows: a cube twelve cells on a side in
// the game's projection, its faces laid with four big surface cells each, and on every
// face an arrow for each of the four directions, drawn plain and highlighted.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace {

constexpr int CUBE = 12;  // cells along each edge of the cube
constexpr int CUBE_W = 16 * CUBE, CUBE_H = 16 * CUBE;
constexpr double SCALE = CUBE;  // the whole face is one cell at this scale
constexpr double BIG_CELL = 3;  // cells per big surface cell
constexpr int OUTLINE = 0;
constexpr int ARROW_RAMP = 96;                    // interface blues
constexpr int GLOW_FIRST = 167, GLOW_LAST = 175;  // pale gold highlight

// Where each face's box starts inside the cube image (its corner (0, 0) lies 4 units
// below the box top on sides and tops that slope up, as the cell boxes have it).
constexpr int FACE_ORIGIN[3][2] = {{0, 48}, {96, 48}, {0, 0}};

// Face of the cube under pixel centre (x, y) and the point on it in cells, or -1.
int cube_face(double x, double y, double& a, double& b) {
    for (int f = 0; f < 3; ++f) {
        double u, v;
        art_cell_uv(f, x - FACE_ORIGIN[f][0], y - FACE_ORIGIN[f][1], SCALE, u, v);
        if (u >= 0 && u < 1 && v >= 0 && v < 1) {
            a = u * CUBE;
            b = v * CUBE;
            return f;
        }
    }
    return -1;
}

// One step in each direction on a face, in (column, row): up, right, down, left.
constexpr double DIR_A[4] = {0, 1, 0, -1};
constexpr double DIR_B[4] = {-1, 0, 1, 0};

// The arrow for direction dir runs from near the face's centre out toward that edge.
bool in_arrow(int dir, double a, double b) {
    const double qa = a - CUBE / 2.0, qb = b - CUBE / 2.0;
    const double along = qa * DIR_A[dir] + qb * DIR_B[dir];
    const double across = std::abs(-qa * DIR_B[dir] + qb * DIR_A[dir]);
    const double start = 1.0, tip = 5.6, head = 2.4, shaft = 0.8, wing = 2.0;
    if (along < start || along > tip) return false;
    if (along < tip - head) return across <= shaft;
    return across <= wing * (tip - along) / head;
}

bool arrow_at(int face, int dir, int x, int y) {
    double a = 0, b = 0;
    return cube_face(x + 0.5, y + 0.5, a, b) == face && in_arrow(dir, a, b);
}

// A raised plate: a dark outline, its upper-left rim lit, its lower-right rim shaded.
int arrow_pixel(int face, int dir, int x, int y, bool lit) {
    auto in = [&](int dx, int dy) { return arrow_at(face, dir, x + dx, y + dy); };
    if (!in(0, 0)) return -1;
    if (!in(-1, 0) || !in(1, 0) || !in(0, -1) || !in(0, 1)) return lit ? GLOW_FIRST : ARROW_RAMP;
    double level = lit ? 0.75 : 0.5;
    if (!in(-1, -1) || !in(-2, 0) || !in(0, -2))
        level += 0.28;
    else if (!in(1, 1) || !in(2, 0) || !in(0, 2))
        level -= 0.24;
    if (lit) {
        const int span = GLOW_LAST - GLOW_FIRST;
        return GLOW_FIRST + std::clamp(int(std::floor(level * span + 0.5)), 2, span);
    }
    return art_ramp(ARROW_RAMP, level);
}

int cube_pixel(int x, int y) {
    double a, b;
    int f = cube_face(x + 0.5, y + 0.5, a, b);
    if (f < 0) return -1;
    double p, q;
    if (cube_face(x - 0.5, y + 0.5, p, q) < 0 || cube_face(x + 1.5, y + 0.5, p, q) < 0 ||
        cube_face(x + 0.5, y - 0.5, p, q) < 0 || cube_face(x + 0.5, y + 1.5, p, q) < 0)
        return OUTLINE;
    double u = a / BIG_CELL, v = b / BIG_CELL;
    return art_tile_pixel(f, u - std::floor(u), v - std::floor(v), false, 1.0 / (8 * BIG_CELL));
}

// Image offsets on the cube of each step's arrows, in redefinition order, with the face
// and direction each arrow shows.
struct arrow_place {
    const char* name;
    int face, dir, dx, dy;
};
constexpr arrow_place ARROWS[12] = {
    {"XY_U", FACE_XY, 0, 32, 72},  {"XY_D", FACE_XY, 2, 32, 124}, {"XY_L", FACE_XY, 3, 0, 87},
    {"XY_R", FACE_XY, 1, 56, 116}, {"YZ_U", FACE_YZ, 0, 128, 72}, {"YZ_D", FACE_YZ, 2, 128, 124},
    {"YZ_L", FACE_YZ, 3, 97, 116}, {"YZ_R", FACE_YZ, 1, 152, 87}, {"XZ_U", FACE_XZ, 0, 48, 23},
    {"XZ_D", FACE_XZ, 2, 96, 48},  {"XZ_L", FACE_XZ, 3, 48, 48},  {"XZ_R", FACE_XZ, 1, 96, 23},
};

// The arrow as an image whose top-left pixel lies at its offset on the cube; false when
// the arrow would reach above or left of that offset.
bool arrow_image(const arrow_place& ap, bool lit, image8& img) {
    int w = 0, h = 0;
    for (int y = 0; y < CUBE_H; ++y)
        for (int x = 0; x < CUBE_W; ++x)
            if (arrow_at(ap.face, ap.dir, x, y)) {
                if (x < ap.dx || y < ap.dy) return false;
                w = std::max(w, x - ap.dx + 1);
                h = std::max(h, y - ap.dy + 1);
            }
    img = image8(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.at(x, y) = int16_t(arrow_pixel(ap.face, ap.dir, ap.dx + x, ap.dy + y, lit));
    return true;
}

}  // namespace

bool art_cube_images(art_list& out, std::string& err) {
    image8 cube(CUBE_W, CUBE_H);
    for (int y = 0; y < CUBE_H; ++y)
        for (int x = 0; x < CUBE_W; ++x) cube.at(x, y) = int16_t(cube_pixel(x, y));
    out.emplace_back("BIGCUBE", std::move(cube));
    for (const arrow_place& ap : ARROWS) {
        image8 plain, lit;
        if (!arrow_image(ap, false, plain) || !arrow_image(ap, true, lit)) {
            err = std::string("arrow ") + ap.name + " does not fit its place on the cube";
            return false;
        }
        out.emplace_back(ap.name, std::move(plain));
        out.emplace_back(std::string(ap.name) + "1", std::move(lit));
    }
    return true;
}
