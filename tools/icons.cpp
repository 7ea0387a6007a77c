// "icons": the desktop icon set (hicolor, several sizes) drawn from the crest's medallion
// in the game's palette, area-averaged down to each size, as RGBA PNGs; or the sizes named
// after the folders (the web page's, say).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "content.h"

namespace fs = std::filesystem;

namespace {

constexpr int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct rgba_image {
    int side = 0;
    std::vector<uint8_t> px;  // side * side * 4, straight (not premultiplied) alpha
};

// The disc inscribed in the src_side-pixel square at (x0, y0), drawn `side` pixels wide in
// the middle of an icon of `size` pixels. Each icon pixel averages the source area it covers,
// weighted by coverage, in premultiplied alpha so transparent pixels lend no colour to the rim.
rgba_image icon_render(const image8& src, int x0, int y0, int src_side, int size,
                       const palette_src& pal) {
    const int side = std::min(src_side, size - 2 * std::max(1, size / 16));
    const int margin = (size - side) / 2;
    const double scale = double(src_side) / side;
    rgba_image out;
    out.side = size;
    out.px.assign(size_t(size) * size * 4, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double acc[4] = {0, 0, 0, 0}, area = 0;
            const double sx0 = x * scale, sx1 = (x + 1) * scale;
            const double sy0 = y * scale, sy1 = (y + 1) * scale;
            for (int sy = int(sy0); sy < int(std::ceil(sy1)); ++sy)
                for (int sx = int(sx0); sx < int(std::ceil(sx1)); ++sx) {
                    const double w = (std::min(sx1, sx + 1.0) - std::max(sx0, double(sx))) *
                                     (std::min(sy1, sy + 1.0) - std::max(sy0, double(sy)));
                    area += w;
                    const double dx = sx + 0.5 - src_side / 2.0, dy = sy + 0.5 - src_side / 2.0;
                    const int c = src.at(x0 + sx, y0 + sy);
                    if (c < 0 || 4 * (dx * dx + dy * dy) > double(src_side) * src_side) continue;
                    for (int k = 0; k < 3; ++k) {
                        const int v = pal.rgb[size_t(c) * 3 + k];  // 6-bit level
                        acc[k] += w * ((v << 2) | (v >> 4));
                    }
                    acc[3] += w;
                }
            uint8_t* p = &out.px[(size_t(y + margin) * size + x + margin) * 4];
            if (acc[3] <= 0) continue;
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(acc[k] / acc[3]));
            p[3] = uint8_t(std::lround(255 * acc[3] / area));
        }
    return out;
}

// The Windows icon file: one PNG-compressed image per size up to 256 pixels, the form Windows
// Vista and later read for every size: the header, a directory, then the images.
bool ico_write(const std::string& path, const std::vector<std::vector<uint8_t>>& pngs,
               const std::vector<int>& sizes) {
    std::string out;
    auto u16 = [&](uint32_t v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(0), u16(1), u16(uint32_t(pngs.size()));
    uint32_t offset = uint32_t(6 + 16 * pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        const char side = char(sizes[i] >= 256 ? 0 : sizes[i]);    // 0 stands for 256
        out += side, out += side, out += char(0), out += char(0);  // no palette, reserved
        u16(1), u16(32), u32(uint32_t(pngs[i].size())), u32(offset);
        offset += uint32_t(pngs[i].size());
    }
    for (const auto& png : pngs) out.append(png.begin(), png.end());
    std::ofstream f(path, std::ios::binary);
    f.write(out.data(), std::streamsize(out.size()));
    return bool(f.flush());
}

int run_icons(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tqtool icons CONTENT_DIR OUT_DIR [SIZE...] [--ico FILE]\n");
        return 2;
    }
    std::vector<int> sizes(std::begin(ICON_SIZES), std::end(ICON_SIZES));
    std::string ico;
    bool sizes_given = false;
    for (int i = 3; i < argc; i++) {
        if (!std::strcmp(argv[i], "--ico")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tqtool: icons: --ico needs a file name\n");
                return 2;
            }
            ico = argv[++i];
            continue;
        }
        if (!sizes_given) sizes.clear(), sizes_given = true;
        char* end = nullptr;
        long n = std::strtol(argv[i], &end, 10);
        if (!end || *end || n < 16 || n > 1024) {
            std::fprintf(stderr, "tqtool: icons: a size is 16 to 1024 pixels, not \"%s\"\n",
                         argv[i]);
            return 2;
        }
        sizes.push_back(int(n));
    }
    palette_src pal;
    std::string err;
    if (!pal_load(pal_path(argv[1]), pal, err)) {
        std::fprintf(stderr, "tqtool: %s\n", err.c_str());
        return 1;
    }
    int cx = 0, cy = 0, radius = 0;
    const image8 src = crest_icon_source(&cx, &cy, &radius);
    std::vector<std::vector<uint8_t>> ico_pngs;
    std::vector<int> ico_sizes;
    for (int size : sizes) {
        const fs::path dir =
            fs::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        fs::create_directories(dir, ec);
        const std::string file = (dir / "tqworm.png").string();
        // Below 64 pixels the rim and the grid would blur into each other: the small icons
        // show the box and its worm on the medallion's field, closer up.
        const int r = size < 64 ? radius * 3 / 5 : radius, y = size < 64 ? cy - 4 : cy;
        // Above 256 pixels the medallion has no more detail to give: a whole multiple of a
        // smaller icon, each pixel a square block, keeps it filling the icon.
        int k = 1;
        while (size / (k + 1) >= 256 && size % (k + 1) == 0) k++;
        rgba_image icon = icon_render(src, cx - r, y - r, 2 * r, size / k, pal);
        if (k > 1) {
            rgba_image big;
            big.side = size;
            big.px.resize(size_t(size) * size * 4);
            for (int yy = 0; yy < size; ++yy)
                for (int xx = 0; xx < size; ++xx)
                    std::copy_n(&icon.px[(size_t(yy / k) * icon.side + xx / k) * 4], 4,
                                &big.px[(size_t(yy) * size + xx) * 4]);
            icon = std::move(big);
        }
        const hl_png_out png{icon.side, icon.side, icon.px.data(), size_t(icon.side) * 4};
        if (ec || !hl_png_write_image(file, png)) {
            std::fprintf(stderr, "tqtool: %s: cannot write\n", file.c_str());
            return 1;
        }
        if (ico.empty() || size > 256) continue;
        std::ifstream back(file, std::ios::binary);
        ico_pngs.emplace_back(std::istreambuf_iterator<char>(back),
                              std::istreambuf_iterator<char>());
        ico_sizes.push_back(size);
    }
    if (!ico.empty() && (ico_pngs.empty() || !ico_write(ico, ico_pngs, ico_sizes))) {
        std::fprintf(stderr, "tqtool: %s: cannot write\n", ico.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

TQ_TOOL_COMMAND("icons",
                "icons CONTENT_DIR OUT_DIR [SIZE...] [--ico FILE]   the desktop icons (hicolor "
                "sizes, or those), and those up to 256 in one Windows icon file",
                run_icons);
