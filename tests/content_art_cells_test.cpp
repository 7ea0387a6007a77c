// The cell images in the built archive, drawn with the game's own v_rle at the pens that
// cell_to_screen gives: tiles cover their faces exactly once, worm pieces reach the sides
// their names say and join across face edges, and every image drawn on a cell covers
// exactly that cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "render/build.h"
#include "video/video.h"
#include "world/world.h"

namespace {

constexpr int32_t PITCH = 704;  // wider than a row, so pitch mistakes show
constexpr uint8_t UNTOUCHED = 0xEE;
const char* const PREFIX[3] = {"LS_", "RS_", "TS_"};

// Which pixels of the screen an image wrote or changed, a byte each (1: yes).
using mask = std::vector<uint8_t>;

class ArtCells : public testing::Test {
protected:
    static void SetUpTestSuite() {
        rhf_close();
        loaded = rhf_open(TQ_BIN_DIR "/tq.rhf") && rhf_load() == 0;
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << "cannot read " TQ_BIN_DIR "/tq.rhf";
        saved_target = v_target, saved_pitch = v_pitch, saved_size = v_size;
        saved_x = x_origin, saved_y = y_origin;
        v_pitch = PITCH;
        v_size = uint32_t(PITCH) * SCREEN_H;
        buf.assign(v_size, UNTOUCHED);
        v_target = buf.data();
    }
    void TearDown() override {
        v_target = saved_target, v_pitch = saved_pitch, v_size = saved_size;
        x_origin = saved_x, y_origin = saved_y;
    }

    // The image entry NAME.HPX, checked with the game's validator.
    static const uint8_t* image(const std::string& name) {
        uint32_t size = 0;
        const uint8_t* p = rhf_find_sized((name + ".HPX").c_str(), &size);
        EXPECT_NE(p, nullptr) << name << " is missing";
        if (p) {
            EXPECT_TRUE(rle_valid(p, size)) << name;
        }
        return p && rle_valid(p, size) ? p : nullptr;
    }

    // Draws an image at a cell's pen into a fresh buffer; the pixels it wrote.
    mask footprint(const uint8_t* img, const plane& p, int col, int row) {
        std::fill(buf.begin(), buf.end(), UNTOUCHED);
        cell_to_screen(&p, uint16_t(col), uint16_t(row));
        v_rle(img);
        return written();
    }
    // The pixels where an image drawn over its face's plain tile differs from the tile:
    // the shape of a piece or an object.
    mask shape(const uint8_t* img, const plane& p, int col, int row) {
        static const char* const tiles[3] = {"LSIDE", "RSIDE", "TOP"};
        const uint8_t* tile = image(tiles[p.orient]);
        mask w(size_t(SCREEN_W) * SCREEN_H);
        if (!tile) return w;
        footprint(tile, p, col, row);
        std::vector<uint8_t> plain(buf);
        v_rle(img);
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++)
                w[size_t(y) * SCREEN_W + x] =
                    buf[size_t(y) * PITCH + x] != plain[size_t(y) * PITCH + x];
        return w;
    }
    mask written() const {
        mask w(size_t(SCREEN_W) * SCREEN_H);
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++)
                w[size_t(y) * SCREEN_W + x] = buf[size_t(y) * PITCH + x] != UNTOUCHED;
        return w;
    }

    static inline bool loaded = false;
    std::vector<uint8_t> buf;
    uint8_t* saved_target;
    int32_t saved_pitch;
    uint32_t saved_size;
    int16_t saved_x, saved_y;
};

// Screen position of grid point (X, Y, Z), the projection every cell is placed by.
void project(double X, double Y, double Z, double& sx, double& sy) {
    sx = x_origin + 8 * (X + Z);
    sy = y_origin + 4 * (X - Z + 2 * Y);
}

// Screen position of cell-space point (u, v) of cell (col, row) of a plane.
void cell_point(const plane& p, double col, double row, double& sx, double& sy) {
    switch (p.orient) {
        case ORIENT_XY:
            project(p.x + col, p.y + row, p.z, sx, sy);
            break;
        case ORIENT_YZ:
            project(p.x, p.y + row, p.z + col, sx, sy);
            break;
        default:
            project(p.x + row, p.y, p.z + col, sx, sy);
            break;
    }
}

// Whether a pixel's centre lies inside the projected outline of a whole plane.
bool inside_plane(const plane& p, int px, int py) {
    double cx[4], cy[4];
    cell_point(p, 0, 0, cx[0], cy[0]);
    cell_point(p, p.width, 0, cx[1], cy[1]);
    cell_point(p, p.width, p.height, cx[2], cy[2]);
    cell_point(p, 0, p.height, cx[3], cy[3]);
    double x = px + 0.5, y = py + 0.5;
    int sign = 0;
    for (int i = 0; i < 4; i++) {
        int j = (i + 1) % 4;
        double cross = (cx[j] - cx[i]) * (y - cy[i]) - (cy[j] - cy[i]) * (x - cx[i]);
        int s = cross > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

struct field_case {
    const char* what;
    std::vector<plane> planes;
};

// Faces that do not overlap on screen: each pixel inside one of them must be painted by
// exactly one tile, and no pixel outside them at all.
const field_case FIELDS[] = {
    {"a 4 x 3 x 2 box",
     {{ORIENT_XY, 0, 0, 0, 4, 3, 0, 0},
      {ORIENT_YZ, 4, 0, 0, 2, 3, 0, 0},
      {ORIENT_XZ, 0, 0, 0, 2, 4, 0, 0}}},
    {"a wide top", {{ORIENT_XZ, 0, 0, 0, 7, 5, 0, 0}}},
    {"two left sides side by side",
     {{ORIENT_XY, 0, 0, 0, 3, 2, 0, 0}, {ORIENT_XY, 3, 0, 0, 2, 2, 0, 0}}},
    {"a step: top, riser, lower top",
     {{ORIENT_XZ, 0, 0, 0, 3, 2, 0, 0},
      {ORIENT_YZ, 2, 0, 0, 3, 2, 0, 0},
      {ORIENT_XZ, 2, 2, 0, 3, 3, 0, 0}}},
};

TEST_F(ArtCells, TilesPaintEveryPixelOfTheirFacesExactlyOnce) {
    const char* const tiles[2][3] = {{"LSIDE", "RSIDE", "TOP"}, {"LSIDE_T", "RSIDE_T", "TOP_T"}};
    for (const auto& set : tiles) {
        const uint8_t* img[3] = {image(set[0]), image(set[1]), image(set[2])};
        ASSERT_TRUE(img[0] && img[1] && img[2]);
        for (const field_case& fc : FIELDS) {
            SCOPED_TRACE(std::string(fc.what) + " with " + set[0]);
            x_origin = 200, y_origin = 200;
            std::vector<int> count(size_t(SCREEN_W) * SCREEN_H, 0);
            for (const plane& p : fc.planes)
                for (int r = 0; r < p.height; r++)
                    for (int c = 0; c < p.width; c++) {
                        mask w = footprint(img[p.orient], p, c, r);
                        for (size_t i = 0; i < w.size(); i++) count[i] += w[i];
                    }
            int wrong = 0;
            for (int y = 0; y < SCREEN_H; y++)
                for (int x = 0; x < SCREEN_W; x++) {
                    int want = 0;
                    for (const plane& p : fc.planes) want += inside_plane(p, x, y);
                    int got = count[size_t(y) * SCREEN_W + x];
                    if (got != want && wrong++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " painted " << got
                                      << " times, inside " << want << " faces";
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Cell-space point (u, v) of a pixel's centre: the projection of a cell is affine, so
// it is inverted from where three of its corners land.
void cell_uv(const plane& p, int x, int y, double& u, double& v) {
    double ox, oy, ux, uy, vx, vy;
    cell_point(p, 0, 0, ox, oy);
    cell_point(p, 1, 0, ux, uy);
    cell_point(p, 0, 1, vx, vy);
    ux -= ox, uy -= oy, vx -= ox, vy -= oy;
    double det = ux * vy - uy * vx, dx = x + 0.5 - ox, dy = y + 0.5 - oy;
    u = (dx * vy - dy * vx) / det;
    v = (ux * dy - uy * dx) / det;
}

// Middles of the four sides: directions 0 row - 1, 1 column + 1, 2 row + 1, 3 column - 1.
constexpr double SIDE_U[4] = {0.5, 1, 0.5, 0};
constexpr double SIDE_V[4] = {0, 0.5, 1, 0.5};

// Which side middles an image drawn on cell (0, 0) comes within a pixel or so of.
std::vector<bool> sides_reached(const plane& p, const mask& w) {
    std::vector<bool> reached(4);
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            if (!w[size_t(y) * SCREEN_W + x]) continue;
            double u, v;
            cell_uv(p, x, y, u, v);
            for (int k = 0; k < 4; k++)
                if (std::hypot(u - SIDE_U[k], v - SIDE_V[k]) < 0.15) reached[k] = true;
        }
    return reached;
}

TEST_F(ArtCells, BodyPiecesReachExactlyTheSidesTheirCodesName) {
    const char* const codes[] = {"1010", "0110", "0011", "1001", "0101", "1100"};
    x_origin = 300, y_origin = 200;
    for (int o = 0; o < 3; o++) {
        plane p{uint8_t(o), 2, 3, 4, 1, 1, 0, 0};
        for (const char* code : codes) {
            std::string name = std::string(PREFIX[o]) + "W" + code;
            const uint8_t* img = image(name);
            ASSERT_NE(img, nullptr);
            std::vector<bool> reached = sides_reached(p, shape(img, p, 0, 0));
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(reached[k], code[k] == '1') << name << " at the side in direction " << k;
        }
    }
}

// Pixels drawn, as one 4-connected region or not.
bool connected(const mask& w) {
    std::vector<bool> seen(w.size());
    std::vector<size_t> stack;
    size_t total = 0, reached = 0;
    for (size_t i = 0; i < w.size(); i++) {
        if (!w[i]) continue;
        total++;
        if (stack.empty() && !reached) stack.push_back(i), seen[i] = true;
    }
    while (!stack.empty()) {
        size_t i = stack.back();
        stack.pop_back();
        reached++;
        int x = int(i % SCREEN_W), y = int(i / SCREEN_W);
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; k++) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= SCREEN_W || ny[k] >= SCREEN_H) continue;
            size_t j = size_t(ny[k]) * SCREEN_W + nx[k];
            if (w[j] && !seen[j]) seen[j] = true, stack.push_back(j);
        }
    }
    return total > 0 && reached == total;
}

TEST_F(ArtCells, StraightPiecesJoinAcrossTheEdgesOfABox) {
    // A 3-cell box: its left side, right side and top, and the cells on either side of
    // each of its three visible edges, with the straight piece that crosses that edge.
    const plane left{ORIENT_XY, 0, 0, 0, 3, 3, 0, 0}, right{ORIENT_YZ, 3, 0, 0, 3, 3, 0, 0},
        top{ORIENT_XZ, 0, 0, 0, 3, 3, 0, 0};
    struct crossing {
        const char* what;
        const plane *a, *b;
        int ac, ar, bc, br;
        const char *a_piece, *b_piece;
    };
    const crossing crossings[] = {
        {"top to left side", &top, &left, 0, 1, 1, 0, "TS_W0101", "LS_W1010"},
        {"top to right side", &top, &right, 1, 2, 1, 0, "TS_W1010", "RS_W1010"},
        {"left side to right side", &left, &right, 2, 1, 0, 1, "LS_W0101", "RS_W0101"},
    };
    x_origin = 300, y_origin = 200;
    for (const crossing& c : crossings) {
        const uint8_t *ia = image(c.a_piece), *ib = image(c.b_piece);
        ASSERT_TRUE(ia && ib);
        mask w = shape(ia, *c.a, c.ac, c.ar);
        mask wb = shape(ib, *c.b, c.bc, c.br);
        for (size_t i = 0; i < w.size(); i++) w[i] = w[i] || wb[i];
        EXPECT_TRUE(connected(w)) << c.what << ": the worm breaks at the edge";
    }
}

TEST_F(ArtCells, HeadsJoinTheBodyBehindThem) {
    x_origin = 300, y_origin = 200;
    for (int o = 0; o < 3; o++) {
        plane p{uint8_t(o), 2, 3, 4, 1, 1, 0, 0};
        for (int d = 0; d < 4; d++) {
            std::string name = std::string(PREFIX[o]) + "WH" + std::to_string(d);
            const uint8_t* img = image(name);
            ASSERT_NE(img, nullptr);
            EXPECT_TRUE(sides_reached(p, shape(img, p, 0, 0))[(d + 2) % 4]) << name;
        }
    }
}

// Every image drawn on a cell, with how many frames of it there are per face.
struct cell_image_set {
    const char* stem;
    int frames;  // 0: a single image named by the stem alone
};
const cell_image_set CELL_IMAGES[] = {
    {"W1010", 0}, {"W0110", 0}, {"W0011", 0}, {"W1001", 0}, {"W0101", 0},
    {"W1100", 0}, {"WH", 4},    {"EA", 3},    {"CA", 5},    {"TA", 3},
};

// Worm pieces, heads and objects are erased by drawing the tile again, and each replaces
// what was drawn on its cell before (the body piece the head, a charge's smaller frame
// its larger one, the head an eaten charge): so each covers exactly the tile's pixels.
// Each shows something on the surface, and every animation frame differs from the last.
TEST_F(ArtCells, EveryCellImageCoversExactlyItsCell) {
    const char* const tiles[3] = {"LSIDE", "RSIDE", "TOP"};
    // The screen's corners: a scene that fits the screen puts its cells there at most.
    const int pens[][2] = {{0, 0}, {SCREEN_W - 16, SCREEN_H - 12}, {300, 200}};
    for (int o = 0; o < 3; o++) {
        plane p{uint8_t(o), 0, 0, 0, 1, 1, 0, 0};
        const uint8_t* tile = image(tiles[o]);
        ASSERT_NE(tile, nullptr);
        for (const auto& pen : pens) {
            // Put the cell's pen at the wanted place whatever the face's offset.
            x_origin = 0, y_origin = 0;
            cell_to_screen(&p, 0, 0);
            x_origin = int16_t(pen[0] - pen_x), y_origin = int16_t(pen[1] - pen_y);
            mask cell = footprint(tile, p, 0, 0);
            for (const cell_image_set& set : CELL_IMAGES) {
                std::vector<uint8_t> before;
                for (int f = 0; f < (set.frames ? set.frames : 1); f++) {
                    std::string name = std::string(PREFIX[o]) + set.stem +
                                       (set.frames ? std::to_string(f) : std::string());
                    const uint8_t* img = image(name);
                    ASSERT_NE(img, nullptr);
                    EXPECT_EQ(footprint(img, p, 0, 0), cell)
                        << name << " at pen " << pen[0] << "," << pen[1];
                    if (set.frames && f > 0 && set.stem[0] != 'W') {
                        EXPECT_NE(buf, before) << name << " looks like the frame before it";
                    }
                    before = buf;
                    mask s = shape(img, p, 0, 0);
                    EXPECT_NE(std::count(s.begin(), s.end(), 1), 0) << name << " shows nothing";
                }
            }
        }
    }
}

}  // namespace
