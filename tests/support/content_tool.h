// Helpers for the content and tool tests: running tqtool in a fresh temporary folder,
// a packed archive of the real content, and small PNG writers for override fixtures.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "support/program.h"
#include "support/sandbox.h"

namespace content_test {

namespace fs = std::filesystem;

// Temporary folders live until the test program ends.
// A new folder, removed when the test program ends.
inline std::string fresh_dir() {
    static std::deque<temp_dir> dirs;
    return dirs.emplace_back("tq_content").root.string();
}

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct tool_run {
    int code = -1;
    std::string out, err;
};

// Runs tqtool with the given arguments (already quoted where needed) from dir; its output
// goes through dir/NAME.out and NAME.err (runs side by side in one folder name theirs).
inline tool_run tqtool(const std::string& dir, const std::string& args,
                       const std::string& name = "tool") {
    const std::string out = dir + "/" + name + ".out", err = dir + "/" + name + ".err";
    const std::string cmd = "cd '" + dir + "' && " + tq_command("tqtool") + " " + args + " >'" +
                            out + "' 2>'" + err + "'";
    tool_run r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// A private copy of the real content folder that a test may damage.
inline std::string copy_content(const std::string& dir) {
    const std::string dst = dir + "/content";
    fs::copy(TQ_SOURCE_DIR "/content", dst, fs::copy_options::recursive);
    return dst;
}

// The real content packed once per test program.
inline const std::string& packed_archive() {
    static std::string path = [] {
        const std::string dir = fresh_dir();
        const tool_run r = tqtool(dir, "pack '" TQ_SOURCE_DIR "/content' tq.rhf");
        EXPECT_EQ(r.code, 0) << r.err;
        return dir + "/tq.rhf";
    }();
    return path;
}

// Opens and loads an archive with the game's own reader.
inline bool load_archive(const std::string& path) {
    if (!rhf_open(path.c_str())) return false;
    const uint32_t missing = rhf_load();
    rhf_close();
    return missing == 0;
}

// Writes a PNG: indexed (palette 8-bit rgb, alpha per entry, may be short) or, with an
// empty palette, 8-bit RGB from the pixel indices as grey levels.
inline bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& px,
                      const std::vector<uint8_t>& palette_rgb,
                      const std::vector<uint8_t>& alpha = {}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    const bool indexed = !palette_rgb.empty();
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> pal;
    if (indexed) {
        for (size_t i = 0; i + 2 < palette_rgb.size(); i += 3)
            pal.push_back({palette_rgb[i], palette_rgb[i + 1], palette_rgb[i + 2]});
        png_set_PLTE(png, info, pal.data(), int(pal.size()));
        if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    }
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * (indexed ? 1 : 3));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t v = px[size_t(y) * w + x];
            if (indexed)
                row[x] = v;
            else
                row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = v;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// The game palette of the real content in 8-bit levels (6-bit level x 4), as a PNG holds it.
inline std::vector<uint8_t> game_palette_rgb() {
    EXPECT_TRUE(load_archive(packed_archive()));
    uint32_t size = 0;
    const uint8_t* p = rhf_find_sized("TQ_PAL.COL", &size);
    std::vector<uint8_t> rgb;
    if (p && size == 768)
        for (int i = 0; i < 768; ++i) rgb.push_back(uint8_t(p[i] * 4));
    return rgb;
}

}  // namespace content_test
