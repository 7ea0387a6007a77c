// The title logo "CRESTPIC.HPX": a steel-and-gold medallion holding one of the game's boxes
// with a worm crawling over it, a red ribbon with the title and the subtitle below.
// Drawn by code in the logo colours (224..249), which flash white in the intro's fade.
#include <algorithm>
#include <array>
#include <cmath>

#include "content.h"

namespace {

constexpr int LOGO_W = 272, LOGO_H = 246;
constexpr int CX = 136, CY = 106, RIM_OUT = 104, RIM_IN = 94, GOLD_IN = 90;

// Logo ramps (dark to light).
constexpr int STEEL = 224, STEEL_N = 8;  // 224..231
constexpr int GOLD = 236, GOLD_N = 8;    // 236..243
constexpr int RED = 244, RED_N = 6;      // 244..249

int ramp(int base, int n, double t) {
    const int k = int(std::floor(t * n));
    return base + std::clamp(k, 0, n - 1);
}

// Lambert shade of a surface normal (nx, ny, nz) with the light from the upper left, 0..1.
double shade(double nx, double ny, double nz) {
    const double lx = -0.5, ly = -0.6, lz = 0.62;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double d = (nx * lx + ny * ly + nz * lz) / (len ? len : 1);
    return std::clamp(0.15 + 0.85 * d, 0.0, 1.0);
}

void medallion(image8& im) {
    for (int y = 0; y < LOGO_H; ++y)
        for (int x = 0; x < LOGO_W; ++x) {
            const double dx = x + 0.5 - CX, dy = y + 0.5 - CY;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r >= RIM_OUT) continue;
            if (r >= RIM_IN) {
                // A rounded steel rim: its normal turns from outward to inward across it.
                const double u = (r - RIM_IN) / (RIM_OUT - RIM_IN) * 2 - 1;  // -1 inner, 1 outer
                const double nz = std::sqrt(std::max(0.0, 1 - u * u));
                im.at(x, y) = int16_t(ramp(STEEL, STEEL_N, shade(dx / r * u, dy / r * u, nz)));
            } else if (r >= GOLD_IN) {
                im.at(x, y) = int16_t(ramp(GOLD, GOLD_N, 0.35 + 0.6 * shade(-dx / r, -dy / r, 1)));
            } else if (r >= GOLD_IN - 1) {
                im.at(x, y) = 0;
            } else {
                // The field: dark steel, faintly lit toward the upper left, dithered
                // between the two darkest steels so the light has no hard edge.
                static constexpr int bayer[4][4] = {
                    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
                const double t = 0.5 - (dx + dy) / (GOLD_IN * 2.4);
                const bool lit = t * 16 > bayer[y & 3][x & 3] + 0.5;
                im.at(x, y) = int16_t(STEEL + (lit ? 1 : 0));
            }
        }
}

// A box in the game's projection: along x 8 right and 4 down, along z 8 right and 4 up,
// along y 8 down; `n` cells a side, its top's left corner at (ox, oy).
struct box_view {
    int ox, oy, n, cell;
    void to_screen(double x, double y, double z, double& sx, double& sy) const {
        sx = ox + (x + z) * cell;
        sy = oy + (x - z) * cell / 2.0 + y * cell;
    }
};

void box(image8& im, const box_view& b) {
    const int s = b.n * b.cell;
    for (int y = 0; y < LOGO_H; ++y)
        for (int x = 0; x < LOGO_W; ++x) {
            const double px = x + 0.5 - b.ox, py = y + 0.5 - b.oy;
            // Solve for the face under the pixel: top (x, z), left (x, y), right (z, y).
            const double tx = (px / b.cell + 2 * py / b.cell) / 2,
                         tz = (px / b.cell - 2 * py / b.cell) / 2;
            int colour = -1;
            if (tx >= 0 && tz >= 0 && tx < b.n && tz < b.n) {
                const bool grid = std::fmod(tx, 1.0) < 0.16 || std::fmod(tz, 1.0) < 0.16;
                colour = grid ? STEEL + 5 : STEEL + 7;
            } else {
                const double lx = px / b.cell, ly = (py - lx * b.cell / 2) / b.cell;
                if (lx >= 0 && lx < b.n && ly >= 0 && ly < b.n) {
                    const bool grid = std::fmod(lx, 1.0) < 0.16 || std::fmod(ly, 1.0) < 0.16;
                    colour = grid ? STEEL + 1 : STEEL + 3;
                }
                const double rz = (px - s) / b.cell, ry = (py - s / 2.0 + rz * b.cell / 2) / b.cell;
                if (rz >= 0 && rz < b.n && ry >= 0 && ry < b.n) {
                    const bool grid = std::fmod(rz, 1.0) < 0.16 || std::fmod(ry, 1.0) < 0.16;
                    colour = grid ? STEEL + 3 : STEEL + 5;
                }
            }
            if (colour >= 0) im.at(x, y) = int16_t(colour);
        }
}

// One round worm segment, lit from the upper left, with a dark rim.
void segment(image8& im, double cx, double cy, double rad) {
    for (int y = int(cy - rad) - 1; y <= int(cy + rad) + 1; ++y)
        for (int x = int(cx - rad) - 1; x <= int(cx + rad) + 1; ++x) {
            if (x < 0 || y < 0 || x >= LOGO_W || y >= LOGO_H) continue;
            const double dx = (x + 0.5 - cx) / rad, dy = (y + 0.5 - cy) / rad;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= 1) continue;
            if (d2 > 0.72) {
                im.at(x, y) = RED;
                continue;
            }
            const double nz = std::sqrt(1 - d2);
            im.at(x, y) = int16_t(ramp(RED, RED_N, shade(dx, dy, nz)));
        }
}

// The worm crawls along the box's top and turns down over its right edge; drawn tail first
// so the head lies on top.
void worm(image8& im, const box_view& b) {
    std::vector<std::array<double, 3>> path;  // points in cell space (x, y, z)
    const double n = b.n, mid = n / 2;
    for (double z = 0.8; z <= mid; z += 0.25) path.push_back({1.5, 0, z});
    for (double x = 1.5; x <= mid; x += 0.25) path.push_back({x, 0, mid});
    for (double x = mid; x <= n; x += 0.25) path.push_back({x, 0, mid});  // over the edge
    for (double y = 0.25; y <= 2.6; y += 0.25) path.push_back({n, y, mid});
    for (size_t i = 0; i < path.size(); ++i) {
        double sx, sy;
        b.to_screen(path[i][0], path[i][1], path[i][2], sx, sy);
        const double t = double(i) / double(path.size() - 1);
        segment(im, sx, sy - 4, 4.2 + 2.4 * t);
    }
    // Eyes on the head, which looks down the right face.
    double hx, hy;
    b.to_screen(path.back()[0], path.back()[1], path.back()[2], hx, hy);
    for (int e : {-2, 2}) {
        const int ex = int(hx) + e, ey = int(hy - 2);
        im.at(ex, ey) = STEEL + STEEL_N - 1;  // a logo colour, so it fades with the rest
        im.at(ex, ey + 1) = 0;
    }
}

const glyph_art* find_glyph(const std::vector<glyph_art>& art, int c) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    for (const glyph_art& g : art)
        if (g.code == c) return &g;
    return nullptr;
}

int text_width(const std::vector<glyph_art>& art, const char* s, int scale, int gap) {
    int w = 0;
    for (const char* p = s; *p; ++p)
        if (const glyph_art* g = find_glyph(art, *p)) w += int(g->rows[0].size()) * scale + gap;
    return w - gap;
}

// Text from the big font's art, scaled, with a dark outline and a gradient by row.
void text(image8& im, const std::vector<glyph_art>& art, const char* s, int x0, int y0, int scale,
          int gap, int base, int n) {
    image8 ink(im.w, im.h);
    int x = x0;
    int top = FONT_ROWS, bottom = 0;
    for (const char* p = s; *p; ++p) {
        const glyph_art* g = find_glyph(art, *p);
        if (!g) continue;
        for (int r = 0; r < FONT_ROWS; ++r)
            for (size_t c = 0; c < g->rows[r].size(); ++c)
                if (g->rows[r][c] == '#') {
                    top = std::min(top, r);
                    bottom = std::max(bottom, r);
                    for (int yy = 0; yy < scale; ++yy)
                        for (int xx = 0; xx < scale; ++xx) {
                            const int px = x + int(c) * scale + xx, py = y0 + r * scale + yy;
                            if (px >= 0 && py >= 0 && px < im.w && py < im.h) ink.at(px, py) = 1;
                        }
                }
        x += int(g->rows[0].size()) * scale + gap;
    }
    const int y_top = y0 + top * scale, rows = (bottom - top + 1) * scale;
    for (int y = 0; y < im.h; ++y)
        for (int x1 = 0; x1 < im.w; ++x1) {
            if (ink.at(x1, y) > 0) continue;
            bool near = false;
            for (int dy = -1; dy <= 2 && !near; ++dy)
                for (int dx = -1; dx <= 2 && !near; ++dx) {
                    const int ax = x1 + dx, ay = y + dy;
                    near = ax >= 0 && ay >= 0 && ax < im.w && ay < im.h && ink.at(ax, ay) > 0;
                }
            if (near) im.at(x1, y) = 0;
        }
    for (int y = 0; y < im.h; ++y)
        for (int x1 = 0; x1 < im.w; ++x1)
            if (ink.at(x1, y) > 0) {
                const double t = 1.0 - double(y - y_top) / std::max(1, rows);
                const bool edge = y == y_top || (y > 0 && ink.at(x1, y - 1) < 0);
                im.at(x1, y) = int16_t(edge ? base + n - 1 : ramp(base, n - 1, 0.15 + 0.85 * t));
            }
}

// The ribbon behind the title: a red band with notched, folded-back ends.
void ribbon(image8& im, int y0, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = 0; x < LOGO_W; ++x) {
            const int dy = y - y0, mid = h / 2;
            const int notch = std::abs(dy - mid) * 10 / mid;  // 10 at the edges, 0 in the middle
            const int end = std::min(x, LOGO_W - 1 - x);
            if (end < 10 - notch) continue;  // the notch in each end
            int c;
            if (end < 22) {
                c = RED + 1 + (dy < 2 ? 1 : 0);  // the folded-back part, a shade darker
                if (end == 21) c = 0;
            } else if (dy == 0 || dy == h - 1) {
                c = 0;
            } else if (dy < 3) {
                c = RED + 5;
            } else if (dy > h - 4) {
                c = RED + 1;
            } else {
                c = RED + 3 - (dy > mid ? 1 : 0);
            }
            im.at(x, y) = int16_t(c);
        }
}

// The medallion with its box and worm, as both the logo and the desktop icon show it.
image8 crest_emblem() {
    image8 im(LOGO_W, LOGO_H);
    medallion(im);
    const box_view b{CX - 48, CY - 28, 6, 8};
    box(im, b);
    worm(im, b);
    return im;
}

bool gen_crest(const std::string& content_dir, entry_map& out, std::string& err) {
    std::vector<glyph_art> art;
    if (!art_load(font_path(content_dir), art, err)) return false;
    image8 im = crest_emblem();
    const char* title = "TORQUAL RUDO";
    int gap = 3;
    while (gap > 0 && text_width(art, title, 2, gap) > LOGO_W - 56) --gap;
    const int ribbon_y = 166, ribbon_h = 40;
    ribbon(im, ribbon_y, ribbon_h);
    text(im, art, title, (LOGO_W - text_width(art, title, 2, gap)) / 2, ribbon_y + 6, 2, gap, GOLD,
         GOLD_N);
    const char* sub = "VODEDOVEV";
    text(im, art, sub, (LOGO_W - text_width(art, sub, 2, 4)) / 2, 214, 2, 4, STEEL + 2, 6);
    put_image(out, "CRESTPIC", im);
    return true;
}
TQ_CONTENT_GEN("title logo", 30, gen_crest);

}  // namespace

image8 crest_icon_source(int* cx, int* cy, int* radius) {
    *cx = CX;
    *cy = CY;
    *radius = RIM_OUT;
    return crest_emblem();
}
