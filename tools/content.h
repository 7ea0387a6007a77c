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
