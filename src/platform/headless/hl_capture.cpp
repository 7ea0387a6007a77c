// Captures of the headless backend: PNG images of the display and of the start-up
// console, the console's log bytes and the played sound as WAV; plus a PNG reader
// for tests and tools.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <cstring>
#include <memory>

#include "platform/headless/headless.h"
#include "platform/headless/hl_state.h"

namespace {

// Deleter for file_ptr, so a file opened in these functions is closed on every return path, early
// failures included.
struct file_closer {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// libpng reports through these instead of printing; the reader passes on the reason
// (kept in a caller's buffer of PNG_REASON bytes, when it gives one).
constexpr size_t PNG_REASON = 128;
// libpng requires an error handler that does not return, so this jumps back to the setjmp in the
// calling function. hl_png_read hands its reason buffer over as the error pointer and gets the
// text, cut to 127 characters; the writer hands over null, so its text is dropped.
void png_quiet_error(png_structp png, png_const_charp msg) {
    if (char* reason = static_cast<char*>(png_get_error_ptr(png)))
        std::snprintf(reason, PNG_REASON, "%s", msg ? msg : "error");
    png_longjmp(png, 1);
}
// Without a handler of its own libpng prints warnings on stderr; here they are dropped and the
// work goes on.
void png_quiet_warning(png_structp, png_const_charp) {}

}  // namespace

bool hl_png_write_image(const std::string& path, const hl_png_out& img) {
    const bool indexed = img.palette != nullptr;
    const int color_type = indexed             ? PNG_COLOR_TYPE_PALETTE
                           : img.channels == 3 ? PNG_COLOR_TYPE_RGB
                                               : PNG_COLOR_TYPE_RGBA;
    if (!img.rows || img.width <= 0 || img.height <= 0) return false;
    // Channels count only without a palette; an indexed image is one byte a pixel whatever the
    // field says.
    if (!indexed && img.channels != 3 && img.channels != 4) return false;
    // A row must hold all its pixels: 640 RGBA pixels need a stride of at least 2560. A larger
    // stride is fine, the extra bytes are skipped.
    if (img.stride < size_t(img.width) * (indexed ? 1 : size_t(img.channels))) return false;
    // Opening with "wb" empties an existing file, so the checks on the image come first and a
    // refused image leaves the old file as it was.
    file_ptr f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_color pal[256];
    if (indexed)
        for (int i = 0; i < 256; i++)
            pal[i] = {img.palette[3 * i], img.palette[3 * i + 1], img.palette[3 * i + 2]};
    // Nothing with a destructor is made between here and the end of the setjmp's reach.
    volatile bool ok = false;
    if (png && info) {
        // The direct call gives 0 and runs the body. A libpng error inside jumps back here with 1,
        // which skips the body with ok still false and goes on to the cleanup below.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f.get());
            png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, color_type,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (indexed) {
                png_set_PLTE(png, info, pal, 256);
                // A palette has at most 256 entries, so a larger count is cut. Entries past
                // alpha_count stay opaque.
                if (img.alpha && img.alpha_count > 0)
                    png_set_tRNS(png, info, img.alpha,
                                 img.alpha_count > 256 ? 256 : img.alpha_count, nullptr);
            }
            png_write_info(png, info);
            for (int y = 0; y < img.height; y++)
                png_write_row(png, img.rows + size_t(y) * img.stride);
            png_write_end(png, info);
            ok = true;
        }
    }
    // Either struct may have failed to be created, so a null pointer is passed in place of the
    // address of a null one.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The last bytes may still sit in the stdio buffer, so a full disk can show up only at this
    // flush.
    if (std::fflush(f.get()) != 0 || std::ferror(f.get())) ok = false;
    // Closed before the remove below, because Windows does not delete a file that is still open
    // this way.
    f.reset();
    if (!ok) std::remove(path.c_str());
    return ok;
}

bool hl_png_write(const std::string& path, const uint8_t* pixels, int32_t pitch, int width,
                  int height, const uint8_t* palette_rgb) {
    // The pitch is signed: a negative one has to be refused here, before the cast to size_t turns
    // it into a huge stride that would pass the later check.
    if (!pixels || !palette_rgb || width <= 0 || height <= 0 || pitch < width) return false;
    hl_png_out out;
    out.width = width;
    out.height = height;
    out.rows = pixels;
    out.stride = size_t(pitch);
    out.palette = palette_rgb;
    return hl_png_write_image(path, out);
}

bool hl_rgb_png_write(const std::string& path, const hl_rgb_image& img) {
    // The rows are read straight from the vector, so its size must match the dimensions exactly: 3
    // bytes a pixel with no padding between rows.
    if (img.rgb.size() != size_t(img.width) * size_t(img.height) * 3) return false;
    hl_png_out out;
    out.width = img.width;
    out.height = img.height;
    out.rows = img.rgb.data();
    out.stride = size_t(img.width) * 3;
    out.channels = 3;
    return hl_png_write_image(path, out);
}

namespace {

// Reads the image after its signature. The setjmp is in a function of its own whose locals
// are all set after it and unused once libpng jumps back, so none can be clobbered; what it
// reads goes into out and rows, which outlive it. Kept out of line so that the optimiser
// does not merge it with the caller's strings.
[[gnu::noinline]] bool png_read_rest(png_structp png, png_infop info, FILE* f, hl_png_image& out,
                                     std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, f);
    png_set_sig_bytes(png, 8);
    // Images far beyond anything the game or its tools use are refused up front.
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Nothing the game or its tools read comes near this; a damaged header could
    // otherwise ask for gigabytes before the data turns out to be missing.
    if (uint64_t(w) * h > uint64_t(4096) * 4096) png_error(png, "image too large");
    int type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    out.width = int(w);
    out.height = int(h);
    out.indexed = type == PNG_COLOR_TYPE_PALETTE;
    if (out.indexed) {
        if (depth < 8) png_set_packing(png);
        png_colorp pal = nullptr;
        int n = 0;
        if (png_get_PLTE(png, info, &pal, &n) && pal) {
            for (int i = 0; i < n; i++) {
                out.palette.push_back(pal[i].red);
                out.palette.push_back(pal[i].green);
                out.palette.push_back(pal[i].blue);
            }
        }
        png_bytep trans = nullptr;
        int nt = 0;
        if (png_get_valid(png, info, PNG_INFO_tRNS) &&
            png_get_tRNS(png, info, &trans, &nt, nullptr) && trans)
            out.alpha.assign(trans, trans + nt);
    } else {
        if (depth == 16) png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowbytes = png_get_rowbytes(png, info);
    size_t want = out.indexed ? size_t(w) : size_t(w) * 4;
    if (rowbytes != want) png_error(png, "unexpected row layout");
    out.pixels.assign(want * h, 0);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; y++) rows[y] = out.pixels.data() + want * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool hl_png_read(const std::string& path, hl_png_image& out, std::string& err) {
    out = hl_png_image();
    file_ptr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        err = "cannot open " + path;
        return false;
    }
    uint8_t sig[8];
    if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        err = path + ": not a PNG file";
        return false;
    }
    char reason[PNG_REASON] = "damaged or unsupported PNG";
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, reason, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        err = path + ": out of memory";
        return false;
    }
    std::vector<png_bytep> rows;
    const bool ok = png_read_rest(png, info, f.get(), out, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        out = hl_png_image();
        err = path + ": " + reason;
    }
    return ok;
}

hl_rgb_image hl_console_image() {
    hl_rgb_image img;
    img.width = PLAT_CON_W;
    img.height = PLAT_CON_H;
    img.rgb.resize(size_t(PLAT_CON_W) * PLAT_CON_H * 3);
    plat_con_surface_size(hl.console);
    for (size_t i = 0; i < hl.console.px.size(); i++) {
        uint32_t c = hl.console.px[i];
        img.rgb[3 * i] = uint8_t(c >> 16);
        img.rgb[3 * i + 1] = uint8_t(c >> 8);
        img.rgb[3 * i + 2] = uint8_t(c);
    }
    return img;
}

bool hl_write_console_png(const std::string& path) {
    return hl_rgb_png_write(path, hl_console_image());
}

// The display with its current palette; before the display opens (or after it
// closes) the start-up console is what the screen shows.
bool hl_write_screen_png(const std::string& path) {
    if (!hl.display_open) return hl_write_console_png(path);
    uint8_t rgb[768];
    // Palette entries are 4 bytes and the PNG wants 3, so the flags byte is dropped: entry 5 goes
    // from offset 20 to offset 15.
    for (int i = 0; i < 256; i++) std::memcpy(rgb + 3 * i, hl.palette + 4 * i, 3);
    return hl_png_write(path, hl.display.data(), HL_PITCH, PLAT_DISP_W, PLAT_DISP_H, rgb);
}

// Appends the low bytes of v, lowest first, whatever the byte order of the machine: 44100 (0xAC44)
// in 4 bytes is 44 AC 00 00.
static void put_le(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) b.push_back(uint8_t(v >> (8 * i)));
}

bool hl_wav_write(const std::string& path, const std::vector<uint8_t>& samples, uint32_t rate) {
    std::vector<uint8_t> b;
    uint32_t n = uint32_t(samples.size());
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 5 samples make 36 + 5 + 1 = 42 in a file of
    // 50 bytes. The data size further down stays 5, without the pad byte.
    put_le(b, 36 + n + (n & 1), 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(b, 16, 4);
    put_le(b, 1, 2);  // PCM
    put_le(b, 1, 2);  // mono
    put_le(b, rate, 4);
    put_le(b, rate, 4);  // bytes per second
    put_le(b, 1, 2);     // block align
    put_le(b, 8, 2);     // bits per sample
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put_le(b, n, 4);
    b.insert(b.end(), samples.begin(), samples.end());
    if (n & 1) b.push_back(0x80);  // chunks are padded to an even size
    file_ptr f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f.get()) == b.size();
    if (std::fflush(f.get()) != 0) ok = false;
    return ok;
}

void hl_flush_captures() {
    auto fail = [](const std::string& p, const char* why) {
        std::fprintf(stderr, "tqworm-headless: cannot write %s%s\n", p.c_str(), why);
    };
    if (!hl.log_path.empty()) {
        file_ptr f(std::fopen(hl.log_path.c_str(), "wb"));
        if (!f || std::fwrite(hl.log.data(), 1, hl.log.size(), f.get()) != hl.log.size() ||
            std::fflush(f.get()) != 0)
            fail(hl.log_path, "");
        else if (hl.log_short)
            fail(hl.log_path, " whole: out of memory, the end of the log is missing");
    }
    // The end of a run must not fail for the captures: without the memory for one, it is
    // not written, and that is said.
    try {
        if (!hl.console_path.empty() && !hl_write_console_png(hl.console_path))
            fail(hl.console_path, "");
    } catch (const std::bad_alloc&) {
        fail(hl.console_path, ": out of memory");
    }
    try {
        bool wav = !hl.wav_path.empty();
        if (wav && !hl_wav_write(hl.wav_path, hl.played, 44100))
            fail(hl.wav_path, "");
        else if (wav && hl.played_short)
            fail(hl.wav_path, " whole: out of memory, the end of the sound is missing");
    } catch (const std::bad_alloc&) {
        fail(hl.wav_path, ": out of memory");
    }
}

void hl_set_log_path(const std::string& path) {
    hl.log_path = path;
}
// This path is used twice: plat_display_open writes the picture when the display first opens, and
// hl_flush_captures writes it again at the end.
void hl_set_console_path(const std::string& path) {
    hl.console_path = path;
}
void hl_set_wav_path(const std::string& path) {
    hl.wav_path = path;
}
