// The modder's look into an archive: "list", "extract", "repack" and "show" (one image as an
// editable indexed PNG, or a labelled contact sheet of them all), through the game's readers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/rhf.h"
#include "content.h"
#include "platform/headless/headless.h"
#include "video/text.h"
#include "video/video.h"

namespace {

bool open_archive(const char* path) {
    if (!rhf_open(path)) {
        std::fprintf(stderr, "tqtool: %s: not a readable RHF32 archive\n", path);
        return false;
    }
    const uint32_t missing = rhf_load();
    rhf_close();
    if (missing) {
        std::fprintf(stderr, "tqtool: %s: the data of %u entries cannot be read\n", path,
                     unsigned(missing));
        return false;
    }
    return true;
}

bool is_image(const char* name) {  // a directory name, not always zero-terminated
    const size_t n = strnlen(name, 32);
    return n > 4 && std::memcmp(name + n - 4, ".HPX", 4) == 0;
}

int run_list(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tqtool list FILE.rhf\n");
        return 2;
    }
    if (!open_archive(argv[1])) return 1;
    for (uint16_t i = 0; i < rhf_count; ++i) {
        char name[33] = {};
        std::memcpy(name, rhf_dir[i].name, 32);
        std::printf("%-32s %8u %8u\n", name, unsigned(rhf_dir[i].size),
                    unsigned(rhf_dir[i].offset));
    }
    return 0;
}
TQ_TOOL_COMMAND("list", "list FILE.rhf", run_list);

int run_extract(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tqtool extract FILE.rhf NAME OUT\n");
        return 2;
    }
    if (!open_archive(argv[1])) return 1;
    uint32_t size = 0;
    const uint8_t* p = rhf_find_sized(argv[2], &size);
    if (!p) {
        std::fprintf(stderr, "tqtool: %s: no entry %s\n", argv[1], argv[2]);
        return 1;
    }
    if (!file_write(argv[3], std::vector<uint8_t>(p, p + size))) {
        std::fprintf(stderr, "tqtool: %s: cannot write\n", argv[3]);
        return 1;
    }
    return 0;
}
TQ_TOOL_COMMAND("extract", "extract FILE.rhf NAME OUT", run_extract);

// A smaller archive of some of an archive's entries (the fuzz seeds take one).
int run_repack(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: tqtool repack FILE.rhf OUT.rhf NAME...\n");
        return 2;
    }
    if (!open_archive(argv[1])) return 1;
    entry_map picked;
    for (int i = 3; i < argc; ++i) {
        uint32_t size = 0;
        const uint8_t* p = rhf_find_sized(argv[i], &size);
        if (!p) {
            std::fprintf(stderr, "tqtool: %s: no entry %s\n", argv[1], argv[i]);
            return 1;
        }
        picked[argv[i]] = std::vector<uint8_t>(p, p + size);
    }
    std::string err;
    if (!rhf_write(argv[2], picked, err)) {
        std::fprintf(stderr, "tqtool: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
TQ_TOOL_COMMAND("repack", "repack FILE.rhf OUT.rhf NAME...", run_repack);

// The archive's palette in 8-bit levels, as the game shows it (level x 4).
bool archive_palette(const char* path, std::vector<uint8_t>& rgb) {
    uint32_t size = 0;
    const uint8_t* pal = rhf_find_sized("TQ_PAL.COL", &size);
    if (!pal || size < 768) {
        std::fprintf(stderr, "tqtool: %s: no palette TQ_PAL.COL\n", path);
        return false;
    }
    rgb.assign(768, 0);
    for (int i = 0; i < 768; ++i) rgb[i] = uint8_t(pal[i] << 2);
    return true;
}

// A drawing surface for the game's primitives: its pixels become v_target at pitch w.
struct canvas {
    int w, h;
    std::vector<uint8_t> px;
    canvas(int w_, int h_, uint8_t fill) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    void target() {
        v_target = px.data();
        v_pitch = w;
    }
};

// Draws a checked image on a full-screen canvas; returns its size through w, h.
bool decode(const uint8_t* img, uint32_t size, canvas& screen, int& w, int& h) {
    if (!rle_valid(img, size)) return false;
    w = img[0] | img[1] << 8;
    h = img[2] | img[3] << 8;
    pen_x = 0;
    pen_y = 0;
    screen.target();
    v_rle_to(img, screen.px.data());
    return true;
}

constexpr uint8_t SHEET_BACK = 3, SHEET_CELL = 6, SHEET_LABEL = 163;

// An indexed PNG of w x h pixels in the given palette; colour `key` (if 0..255) is
// transparent.
bool png_write_keyed(const std::string& path, const std::vector<uint8_t>& px, int w, int h,
                     const std::vector<uint8_t>& rgb, int key) {
    uint8_t alpha[256];
    std::fill(alpha, alpha + 256, uint8_t(255));
    if (key >= 0) alpha[key] = 0;
    return hl_png_write_image(path,
                              hl_png_out{w, h, px.data(), size_t(w), rgb.data(), alpha, key + 1});
}

int show_sheet(const char* path, const char* out, const std::vector<uint8_t>& rgb) {
    std::vector<int> images;
    int widest = 0;
    for (uint16_t i = 0; i < rhf_count; ++i) {
        const rhf_entry& e = rhf_dir[i];
        if (!is_image(e.name)) continue;
        // Checked before its header is read: a damaged entry may be shorter than one.
        if (!rle_valid(rhf_data + e.offset, e.size)) {
            std::fprintf(stderr, "tqtool: %s: %.32s is not a valid run-length image\n", path,
                         e.name);
            return 1;
        }
        images.push_back(i);
        widest = std::max(widest, rhf_data[e.offset] | rhf_data[e.offset + 1] << 8);
    }
    std::sort(images.begin(), images.end(),
              [](int a, int b) { return std::strncmp(rhf_dir[a].name, rhf_dir[b].name, 32) < 0; });
    const int scale = widest * 3 <= 960 ? 3 : 2;
    const int pad = 6, label_h = 18, sheet_w = std::max(1280, widest * scale + 2 * pad);
    // Lay the cells out in rows first, then draw.
    struct cell {
        int entry, x, y, w, h;
    };
    std::vector<cell> cells;
    int x = pad, y = pad, row_h = 0;
    for (int i : images) {
        const uint8_t* img = rhf_data + rhf_dir[i].offset;
        const int w = img[0] | img[1] << 8, h = img[2] | img[3] << 8;
        const int label_w = int(strnlen(rhf_dir[i].name, 32)) * 8;
        const int cw = std::max(w * scale, label_w), ch = h * scale + label_h;
        if (x + cw + pad > sheet_w) {
            x = pad;
            y += row_h + pad;
            row_h = 0;
        }
        cells.push_back({i, x, y, cw, ch});
        x += cw + pad;
        row_h = std::max(row_h, ch);
    }
    const int sheet_h = y + row_h + pad;
    if (sheet_h > 65535) {
        std::fprintf(stderr, "tqtool: %s: too many images for one sheet\n", path);
        return 1;
    }
    canvas sheet(sheet_w, sheet_h, SHEET_BACK);
    canvas screen(SCREEN_W, SCREEN_H, SHEET_CELL);
    for (const cell& c : cells) {
        const rhf_entry& e = rhf_dir[c.entry];
        int w = 0, h = 0;
        std::fill(screen.px.begin(), screen.px.end(), SHEET_CELL);
        if (!decode(rhf_data + e.offset, e.size, screen, w, h)) {
            std::fprintf(stderr, "tqtool: %s: %.32s is not a valid run-length image\n", path,
                         e.name);
            return 1;
        }
        for (int yy = 0; yy < h * scale; ++yy)
            for (int xx = 0; xx < w * scale; ++xx)
                sheet.px[size_t(c.y + label_h + yy) * sheet_w + c.x + xx] =
                    screen.px[size_t(yy / scale) * SCREEN_W + xx / scale];
        char label[33] = {};
        std::memcpy(label, e.name, 32);
        sheet.target();
        pen_color = SHEET_LABEL;
        v_text(uint16_t(c.x), uint16_t(c.y), 0, label);
    }
    if (!hl_png_write(out, sheet.px.data(), sheet_w, sheet_w, sheet_h, rgb.data())) {
        std::fprintf(stderr, "tqtool: %s: cannot write\n", out);
        return 1;
    }
    return 0;
}

// The big font as the game draws it: every glyph, a pangram and the panel's labels, on
// black and on the panel's stripes.
int show_font(const char* path, const uint8_t* font, uint32_t size, const char* out,
              const std::vector<uint8_t>& rgb) {
    if (!font_big_valid(font, size)) {
        std::fprintf(stderr, "tqtool: %s: TQ_FONT.DAT is not a valid big font\n", path);
        return 1;
    }
    canvas screen(SCREEN_W, 200, 0);
    screen.target();
    pen_color = 98;
    pen_w = SCREEN_W / 2;
    for (int y = 0; y < 200; y += 2) {
        pen_x = SCREEN_W / 2;
        pen_y = y;
        v_hline();
    }
    font_big = font;
    v_bigtext(8, 8, 26,
              " !\"#$%&'()*+,-./0123456789:;<=>?@\nABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`{|}~\n"
              "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.\n"
              "SCORE CHARGES LENGTH TIME LIVES");
    v_bigtext(572, 110, 26, "SCORE\nCHARGES\nLENGTH");
    if (!hl_png_write(out, screen.px.data(), SCREEN_W, SCREEN_W, 200, rgb.data())) {
        std::fprintf(stderr, "tqtool: %s: cannot write\n", out);
        return 1;
    }
    return 0;
}

int run_show(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tqtool show FILE.rhf IMAGE.HPX|TQ_FONT.DAT|--sheet OUT.png\n");
        return 2;
    }
    if (!open_archive(argv[1])) return 1;
    std::vector<uint8_t> rgb;
    if (!archive_palette(argv[1], rgb)) return 1;
    if (!std::strcmp(argv[2], "--sheet")) return show_sheet(argv[1], argv[3], rgb);
    uint32_t size = 0;
    const uint8_t* p = rhf_find_sized(argv[2], &size);
    if (!p) {
        std::fprintf(stderr, "tqtool: %s: no entry %s\n", argv[1], argv[2]);
        return 1;
    }
    if (!std::strcmp(argv[2], "TQ_FONT.DAT")) return show_font(argv[1], p, size, argv[3], rgb);
    // Drawn twice on different grounds: a pixel that keeps both is a transparent one.
    canvas dark(SCREEN_W, SCREEN_H, 0), light(SCREEN_W, SCREEN_H, 255);
    int w = 0, h = 0;
    if (!decode(p, size, dark, w, h) || !decode(p, size, light, w, h)) {
        std::fprintf(stderr, "tqtool: %s: %s is not a valid run-length image\n", argv[1], argv[2]);
        return 1;
    }
    std::vector<uint8_t> px(size_t(w) * h);
    std::vector<bool> clear(px.size()), used(256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * SCREEN_W + x, o = size_t(y) * w + x;
            clear[o] = dark.px[i] == 0 && light.px[i] == 255;
            px[o] = dark.px[i];
            if (!clear[o]) used[px[o]] = true;
        }
    // Transparent pixels take a colour the image does not use, marked see-through in the
    // PNG, so the file can be edited and packed back as an override.
    int key = -1;
    for (int c = 255; c >= 0 && key < 0; --c)
        if (!used[c]) key = c;
    for (size_t o = 0; o < px.size(); ++o)
        if (clear[o]) px[o] = uint8_t(key < 0 ? 0 : key);
    if (!png_write_keyed(argv[3], px, w, h, rgb, key)) {
        std::fprintf(stderr, "tqtool: %s: cannot write\n", argv[3]);
        return 1;
    }
    return 0;
}
TQ_TOOL_COMMAND("show", "show FILE.rhf IMAGE.HPX|TQ_FONT.DAT|--sheet OUT.png", run_show);

}  // namespace
