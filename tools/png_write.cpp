// One PNG writer for the tool's images: indexed (with a palette and see-through entries)
// or RGBA, row by row from a buffer.
#include <png.h>

#include <cstdio>

#include "content.h"

bool png_write_file(const std::string& path, const png_out& img) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Nothing with a destructor lives here: libpng's errors jump back to this setjmp.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    const bool indexed = img.palette != nullptr;
    png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_color pal[256];
        for (int i = 0; i < 256; ++i)
            pal[i] = {img.palette[i * 3], img.palette[i * 3 + 1], img.palette[i * 3 + 2]};
        png_set_PLTE(png, info, pal, 256);
        if (img.alpha_count > 0) png_set_tRNS(png, info, img.alpha, img.alpha_count, nullptr);
    }
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y) png_write_row(png, img.rows + size_t(y) * img.stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}
