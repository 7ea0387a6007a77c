// Shared pieces of the content tool: the palette source, the archive writer and small
// helpers for files and images.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hpx.h"
#include "platform/headless/headless.h"
#include "tool.h"

// The game palette as the source describes it: 6-bit levels and a role name per entry.
struct palette_src {
    std::array<uint8_t, 768> rgb{};
    std::array<std::string, 256> role;
};

// Reads and lints content/palette/palette.txt (every entry defined once, 6-bit levels,
// rising lightness along each ramp). False with a message naming the file and line.
bool pal_load(const std::string& path, palette_src& out, std::string& err);
std::string pal_path(const std::string& content_dir);

// Writes an RHF32 archive of the entries (sorted by name, packed from offset 0) to path,
// through a temporary file that is renamed at the end.
bool rhf_write(const std::string& path, const entry_map& entries, std::string& err);

bool file_read(const std::string& path, std::vector<uint8_t>& out);
bool file_read_text(const std::string& path, std::string& out);
bool file_write(const std::string& path, const std::vector<uint8_t>& data);

// Adds an encoded image to the archive under NAME (".HPX" appended).
void put_image(entry_map& out, const std::string& name, const image8& img);

// The big font's glyph art (content/fonts/bigfont.txt): FONT_ROWS rows from the line's top.
constexpr int FONT_ROWS = 16;
// The capitals' bottom row; the shadow falls only to the right on it.
constexpr int FONT_BASELINE = 10;
struct glyph_art {
    int code = -1;
    std::vector<std::string> rows;  // FONT_ROWS strings of '#' (ink) and '.'
};
std::string font_path(const std::string& content_dir);
bool art_load(const std::string& path, std::vector<glyph_art>& out, std::string& err);

// Font colours: every glyph row y gets font_band(y); the shadow is FONT_SHADOW.
uint8_t font_band(int y);
constexpr uint8_t FONT_SHADOW = 210;

// The crest's medallion with its box and worm (no ribbon or title), for the desktop icons:
// the image, and the centre and outer radius of the round medallion in it.
image8 crest_icon_source(int* cx, int* cy, int* radius);

// A PNG to write: w x h pixels, rows `stride` bytes apart; indexed when a palette (256 RGB
// triples) is given, with the first alpha_count entries' see-through levels from alpha,
// otherwise RGBA with straight alpha. Written by the headless backend's one PNG writer.
struct png_out {
    int w = 0, h = 0;
    const uint8_t* rows = nullptr;
    size_t stride = 0;
    const uint8_t* palette = nullptr;
    const uint8_t* alpha = nullptr;
    int alpha_count = 0;
};
inline bool png_write_file(const std::string& path, const png_out& img) {
    hl_png_out out;
    out.width = img.w;
    out.height = img.h;
    out.rows = img.rows;
    out.stride = img.stride;
    out.palette = img.palette;
    out.alpha = img.alpha;
    out.alpha_count = img.alpha_count;
    return hl_png_write_image(path, out);
}
