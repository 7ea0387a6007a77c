// The window's own image, drawn by the backend itself where no graphics card draws (SDL's
// window surface: on X11 a shared-memory image): the picture is scaled into it through the
// tables of sdl_scale.h, and only the changed part of it is drawn and handed to the window
// system, so a frame in which the worm moved costs a few small copies, not a screenful.
#include <cstring>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_scale.h"
#include "platform/sdl/sdl_state.h"

constexpr int PIC_W = PLAT_DISP_W, PIC_H = PLAT_DISP_H;

// The output the tables were made for; any change makes them again and redraws it all.
static int out_w = -1, out_h = -1;
static uint32_t out_format = 0;
static uint8_t out_mode = 0xFF;
static sdl_box box;
static std::vector<sdl_tap> x_taps, y_taps;
// Where an image of another layout than 32-bit xRGB is drawn first, then converted.
static std::vector<uint32_t> scratch;

bool sdl_surface_ready() {
    return sdl_window && SDL_GetWindowSurface(sdl_window) != nullptr;
}

// a and b blended by w / 256, each of the four bytes alone.
static inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t v = 256 - w;
    uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    uint32_t ga = (((a >> 8) & 0xFF00FFu) * v + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
    return rb | ga;
}

// The 8-bit display through its palette, or the console's own colours.
struct indexed_rows {
    const uint8_t* pixels;
    const uint32_t* pal;
    const uint8_t* row(int y) const { return pixels + size_t(y) * PIC_W; }
    uint32_t at(const uint8_t* r, int x) const { return pal[r[x]]; }
};
struct rgb_rows {
    const uint32_t* pixels;
    const uint32_t* row(int y) const { return pixels + size_t(y) * PIC_W; }
    uint32_t at(const uint32_t* r, int x) const { return 0xFF000000u | r[x]; }
};

template <class Rows, class Row>
static inline uint32_t across(const Rows& src, const Row* r, const sdl_tap& t) {
    uint32_t c = src.at(r, t.a);
    return t.w ? blend(c, src.at(r, t.b), t.w) : c;
}

// Draws the box's output pixels [ox0, ox1) x [oy0, oy1) (box coordinates) into an image of
// pitch bytes a row. Output rows that show the same picture rows are copies of the first.
template <class Rows>
static void scale(const Rows& src, uint8_t* image, int pitch, int ox0, int ox1, int oy0, int oy1) {
    size_t bytes = size_t(ox1 - ox0) * 4;
    const uint32_t* last = nullptr;
    for (int oy = oy0; oy < oy1; oy++) {
        uint32_t* d = reinterpret_cast<uint32_t*>(image + size_t(box.y + oy) * pitch) + box.x;
        const sdl_tap& ty = y_taps[size_t(oy)];
        if (last && oy > oy0) {
            const sdl_tap& prev = y_taps[size_t(oy - 1)];
            if (prev.a == ty.a && prev.b == ty.b && prev.w == ty.w) {
                std::memcpy(d + ox0, last + ox0, bytes);
                last = d;
                continue;
            }
        }
        const auto* ra = src.row(ty.a);
        if (!ty.w) {
            for (int ox = ox0; ox < ox1; ox++) d[ox] = across(src, ra, x_taps[size_t(ox)]);
        } else {
            const auto* rb = src.row(ty.b);
            for (int ox = ox0; ox < ox1; ox++) {
                const sdl_tap& tx = x_taps[size_t(ox)];
                d[ox] = blend(across(src, ra, tx), across(src, rb, tx), ty.w);
            }
        }
        last = d;
    }
}

static void fill_black(uint8_t* image, int pitch, int x, int y, int w, int h) {
    for (int r = y; r < y + h; r++)
        std::memset(image + size_t(r) * pitch + size_t(x) * 4, 0, size_t(w) * 4);
}

template <class Rows>
static bool show(const Rows& src, const SDL_Rect* rects, int count, bool whole) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl_window);
    if (!s || s->w <= 0 || s->h <= 0) return false;
    bool remake = false;
    if (s->w != out_w || s->h != out_h || s->format->format != out_format ||
        plat_scaling_mode != out_mode) {
        out_w = s->w;
        out_h = s->h;
        out_format = s->format->format;
        out_mode = plat_scaling_mode;
        box = sdl_scale_box(out_mode, out_w, out_h, PIC_W, PIC_H);
        remake = whole = true;
    }
    // The xRGB layouts take the pixels as they are; any other is converted rectangle by
    // rectangle from an image of that layout.
    bool direct = out_format == SDL_PIXELFORMAT_RGB888 || out_format == SDL_PIXELFORMAT_ARGB8888;
    if (remake) {
        // Without the memory for the tables nothing is shown, and the next frame tries again.
        try {
            x_taps = sdl_scale_axis(PIC_W, box.w, true);
            y_taps = sdl_scale_axis(PIC_H, box.h, true);
            if (!direct) scratch.resize(size_t(out_w) * out_h);
        } catch (const std::bad_alloc&) {
            out_w = -1;
            return false;
        }
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    uint8_t* image;
    int pitch;
    if (direct) {
        image = static_cast<uint8_t*>(s->pixels);
        pitch = s->pitch;
    } else {
        image = reinterpret_cast<uint8_t*>(scratch.data());
        pitch = out_w * 4;
    }
    // The rectangles handed to the window system: one for each changed one, at most.
    static SDL_Rect out[SDL_SURFACE_RECTS];
    int n = 0;
    if (whole) {
        fill_black(image, pitch, 0, 0, out_w, box.y);
        fill_black(image, pitch, 0, box.y + box.h, out_w, out_h - box.y - box.h);
        fill_black(image, pitch, 0, box.y, box.x, box.h);
        fill_black(image, pitch, box.x + box.w, box.y, out_w - box.x - box.w, box.h);
        scale(src, image, pitch, 0, box.w, 0, box.h);
        out[n++] = SDL_Rect{0, 0, out_w, out_h};
    } else {
        for (int i = 0; i < count && n < SDL_SURFACE_RECTS; i++) {
            const SDL_Rect& r = rects[i];
            int ox0, ox1, oy0, oy1;
            sdl_scale_span(x_taps, r.x, r.x + r.w, &ox0, &ox1);
            sdl_scale_span(y_taps, r.y, r.y + r.h, &oy0, &oy1);
            if (ox0 >= ox1 || oy0 >= oy1) continue;
            scale(src, image, pitch, ox0, ox1, oy0, oy1);
            out[n++] = SDL_Rect{box.x + ox0, box.y + oy0, ox1 - ox0, oy1 - oy0};
        }
    }
    if (!direct) {
        for (int i = 0; i < n; i++) {
            const SDL_Rect& r = out[i];
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888,
                              image + size_t(r.y) * pitch + size_t(r.x) * 4, pitch, out_format,
                              static_cast<uint8_t*>(s->pixels) + size_t(r.y) * s->pitch +
                                  size_t(r.x) * s->format->BytesPerPixel,
                              s->pitch);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (n == 0) return true;
    return SDL_UpdateWindowSurfaceRects(sdl_window, out, n) == 0;
}

bool sdl_surface_show_display(const uint8_t* pixels, const uint32_t pal[256], const SDL_Rect* rects,
                              int count, bool whole) {
    return show(indexed_rows{pixels, pal}, rects, count, whole);
}

bool sdl_surface_show_console(const uint32_t* rgb) {
    return show(rgb_rows{rgb}, nullptr, 0, true);
}
