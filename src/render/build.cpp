// Laying a scene out for play: cell map and edge-link ranges, the plane edges as spans on
// the grid lines, links between overlapping edges, and the origin that centres the scene.
#include "render/build.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "shell/console.h"
#include "video/video.h"
#include "world/world.h"

// Turns a scene's planes into the tables that the play loop and the level check read. The build
// first gives each plane its range in the cell map and the link table, then enters plane edges as
// spans, and each new span is linked both ways with the earlier ones it overlaps. The same pass
// gathers the drawn extent, from which the origin for placing cells on the screen follows.
span* span_table = nullptr;
uint16_t span_count = 0;
uint16_t* edge_links = nullptr;
uint32_t link_count = 0;
int16_t x_origin = 0, y_origin = 0;
scene* built_scene = nullptr;

// Must succeed before a build: without the table span_add returns at once and every edge stays
// LINK_OPEN.
int span_table_alloc() {
    span_table = static_cast<span*>(std::calloc(MAX_SPANS, sizeof(span)));
    span_count = 0;
    return span_table != nullptr;
}

// The index divided by 4 gives the plane, the remainder its edge. A plane's links lie as width,
// height, width, height: for 5 x 3 the edges begin at 0, 5, 8 and 13 from link_base.
void span_fill(uint16_t span_index, uint16_t offset, uint16_t count, uint16_t value) {
    scene* s = built_scene;
    if (!s || !edge_links || span_index / 4 >= s->plane_count) return;
    const plane& p = s->planes[span_index / 4];
    uint32_t first = p.link_base, len = p.width;
    switch (span_index % 4) {
        case 1:
            first += p.width;
            len = p.height;
            break;
        case 2:
            first += p.width + p.height;
            break;
        case 3:
            first += 2u * p.width + p.height;
            len = p.height;
            break;
    }
    // Spans that no longer follow the four-per-plane numbering must not write past the edge.
    for (uint32_t k = offset; k < uint32_t(offset) + count && k < len; k++)
        edge_links[first + k] = value;
}

// Later calls overwrite earlier links, so where several planes share an edge cell, the overlapping
// span with the highest index wins.
void span_add(uint8_t axis, uint8_t first, uint8_t second, uint8_t start, uint8_t length) {
    if (!span_table || span_count >= MAX_SPANS) return;
    uint16_t n = span_count;
    span& ns = span_table[n];
    ns = span{axis, uint16_t(first << 8 | second), start, length};
    for (uint16_t i = 0; i < n; i++) {
        const span& is = span_table[i];
        if (i / 4 == n / 4 || is.axis != ns.axis || is.line != ns.line) continue;
        int si = is.start, sn = ns.start, li = is.length, ln = ns.length;
        if (si >= sn) {
            int d = si - sn;
            if (si < sn + ln) {
                // Start 5, length 4 against a new span of start 3, length 4: d is 2 and k is 2, so
                // cells 0 and 1 of the old edge pair with cells 2 and 3 of the new.
                int k = std::min(li, ln - d);
                span_fill(i, 0, uint16_t(k), n);
                span_fill(n, uint16_t(d), uint16_t(k), i);
            }
        } else {
            int d = sn - si;
            if (sn < si + li) {
                int k = std::min(si + li - sn, ln);
                span_fill(i, uint16_t(d), uint16_t(k), n);
                span_fill(n, 0, uint16_t(k), i);
            }
        }
    }
    span_count++;
}

// The bases and built_scene must be set before the first span_add, as span_fill writes through
// them. The previous scene's tables are freed here, so no pointer into them may be kept.
void span_build(scene* s) {
    span_count = 0;
    built_scene = s;
    uint32_t cells = 0, links = 0;
    for (uint16_t i = 0; i < s->plane_count; i++) {
        plane& p = s->planes[i];
        p.cell_base = cells;
        p.link_base = links;
        cells += uint32_t(p.width) * p.height;
        links += 2u * (p.width + p.height);
    }
    std::free(cell_map);
    std::free(edge_links);
    cell_map = static_cast<uint8_t*>(std::malloc(cells ? cells : 1));
    edge_links = static_cast<uint16_t*>(std::malloc(links ? links * 2u : 2));
    if (!cell_map || !edge_links) {
        std::free(cell_map);
        std::free(edge_links);
        cell_map = nullptr;
        edge_links = nullptr;
        cell_count = link_count = 0;
        con_print("! error allocating plane/span data\n");
        return;
    }
    cell_count = cells;
    link_count = links;
    std::memset(cell_map, 0, cells);
    std::fill(edge_links, edge_links + links, LINK_OPEN);

    int min_x = 640, max_x = 0, min_y = 480, max_y = 0;
    for (uint16_t i = 0; i < s->plane_count; i++) {
        const plane& p = s->planes[i];
        // Line coordinates wrap at 256 like the bytes they are.
        uint8_t x = p.x, y = p.y, z = p.z, w = p.width, h = p.height;
        // One step along x moves 8 pixels right and 4 down, along z 8 right and 4 up, along y 8
        // down; X0 counts in 8 pixels, Y0 in 4.
        int X0 = x + z, Y0 = 2 * y + x - z;
        int xa, xb, ya, yb;
        switch (p.orient) {
            case ORIENT_XY:
                // The order of the four calls is fixed: row 0, last column, last row, column 0, as
                // span_fill reads the edge from the index.
                span_add(0, z, y, x, w);
                span_add(1, z, uint8_t(x + w), y, h);
                span_add(0, z, uint8_t(y + h), x, w);
                span_add(1, z, x, y, h);
                xa = X0, xb = X0 + w, ya = Y0, yb = 2 * (y + h) + x + w - z;
                break;
            case ORIENT_YZ:
                span_add(2, y, x, z, w);
                span_add(1, uint8_t(z + w), x, y, h);
                span_add(2, uint8_t(y + h), x, z, w);
                span_add(1, z, x, y, h);
                xa = X0, xb = X0 + w, ya = Y0 - w, yb = 2 * (y + h) + x - z;
                break;
            case ORIENT_XZ:
                span_add(2, y, x, z, w);
                span_add(0, uint8_t(z + w), y, x, h);
                span_add(2, y, uint8_t(x + h), z, w);
                span_add(0, z, y, x, h);
                xa = X0, xb = X0 + w + h, ya = Y0 - w, yb = 2 * y + x + h - z;
                break;
            default:
                continue;  // no spans, no extent
        }
        min_x = std::min(min_x, xa);
        max_x = std::max(max_x, xb);
        min_y = std::min(min_y, ya);
        max_y = std::max(max_y, yb);
    }
    // An extent of 10 to 30 across is 160 pixels wide: the origin becomes 240 - 80 = 160, and the
    // scene covers columns 240 to 400. A larger scene starts at 0 and runs over the far side.
    int height = 4 * (max_y - min_y), width = 8 * (max_x - min_x);
    y_origin = int16_t(height < 480 ? (480 - height) / 2 - 4 * min_y : -4 * min_y);
    x_origin = int16_t(width < 640 ? (640 - width) / 2 - 8 * min_x : -8 * min_x);
}

void cell_to_screen(const plane* p, uint16_t col, uint16_t row) {
    int c = col, r = row, t = 0, k = 0, cx = c;
    switch (p->orient) {
        case ORIENT_XY:
            t = c + 2 * r;
            break;
        case ORIENT_YZ:
            // Columns run along z and so rise; the pen goes 4 pixels higher to reach the top of
            // the cell's box.
            t = 2 * r - c, k = -4;
            break;
        default:
            t = r - c, k = -4, cx = c + r;
            break;
    }
    pen_x = x_origin + 8 * (p->x + p->z + cx);
    pen_y = y_origin + 4 * (2 * p->y + p->x - p->z) + 4 * t + k;
}
