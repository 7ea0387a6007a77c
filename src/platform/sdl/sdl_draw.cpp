// The picture scaled into the window by the backend's own tables (sdl_scale.h), the same
// pixels on every path: into the window's own image where no graphics card draws (SDL's
// window surface: on X11 a shared-memory image), or into a texture of the picture box's size
// that the graphics card copies unscaled. Only the changed part is scaled and handed on, so
// a frame in which the worm moved costs a few small copies, not a screenful.
#include <cstring>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_scale.h"
#include "platform/sdl/sdl_state.h"

constexpr int PIC_W = PLAT_DISP_W, PIC_H = PLAT_DISP_H;

// The output the tables were made for; any change makes them again and draws it all.
static int out_w = -1, out_h = -1;
static uint32_t out_format = 0;
static uint8_t out_mode = 0xFF;
static sdl_scaler scaler;
// With a renderer: the box's pixels, copied unscaled into the box.
static SDL_Texture* box_texture = nullptr;
// Where a window image of another layout than 32-bit xRGB is drawn first, then converted.
static std::vector<uint32_t> scratch;

bool sdl_draw_ready() {
    return sdl_window && (sdl_renderer || SDL_GetWindowSurface(sdl_window) != nullptr);
}

void sdl_draw_reset() {
    if (box_texture) SDL_DestroyTexture(box_texture);
    box_texture = nullptr;
    out_w = -1;
}

static void fill_black(uint8_t* image, int pitch, int x, int y, int w, int h) {
    for (int r = y; r < y + h; r++)
        std::memset(image + size_t(r) * pitch + size_t(x) * 4, 0, size_t(w) * 4);
}

// The box's rectangles (box coordinates) that show the changed picture rectangles, or the
// whole box; at most SDL_DRAW_RECTS.
static int box_rects(const SDL_Rect* rects, int count, bool whole, SDL_Rect* out) {
    if (whole) {
        out[0] = SDL_Rect{0, 0, scaler.box.w, scaler.box.h};
        return scaler.box.w > 0 && scaler.box.h > 0;
    }
    int n = 0;
    for (int i = 0; i < count && n < SDL_DRAW_RECTS; i++) {
        const SDL_Rect& r = rects[i];
        int ox0, ox1, oy0, oy1;
        sdl_scale_span(scaler.x, r.x, r.x + r.w, &ox0, &ox1);
        sdl_scale_span(scaler.y, r.y, r.y + r.h, &oy0, &oy1);
        if (ox0 < ox1 && oy0 < oy1) out[n++] = SDL_Rect{ox0, oy0, ox1 - ox0, oy1 - oy0};
    }
    return n;
}

// Makes the tables (and the texture) for an output of w x h; false without the memory or
// the texture, and then the next frame tries again.
static bool remake(int w, int h, uint32_t format) {
    out_w = w;
    out_h = h;
    out_format = format;
    out_mode = plat_scaling_mode;
    scaler.box = sdl_scale_box(out_mode, out_w, out_h, PIC_W, PIC_H);
    try {
        sdl_scaler_make(scaler, PIC_W, PIC_H);
        bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        if (!sdl_renderer && !direct) scratch.resize(size_t(out_w) * out_h);
    } catch (const std::bad_alloc&) {
        out_w = -1;
        return false;
    }
    if (sdl_renderer) {
        if (box_texture) SDL_DestroyTexture(box_texture);
        box_texture = nullptr;
        if (scaler.box.w <= 0 || scaler.box.h <= 0) return true;
        box_texture = SDL_CreateTexture(sdl_renderer, sdl_texture_format(),
                                        SDL_TEXTUREACCESS_STREAMING, scaler.box.w, scaler.box.h);
        if (!box_texture) {
            out_w = -1;
            return false;
        }
        SDL_SetTextureBlendMode(box_texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(box_texture, SDL_ScaleModeNearest);
    }
    return true;
}

template <class Rows>
static bool show_rendered(const Rows& src, const SDL_Rect* rects, int count, bool whole) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl_renderer, &w, &h) != 0) return false;
    if (w != out_w || h != out_h || plat_scaling_mode != out_mode || !box_texture) {
        if (!remake(w, h, 0)) return false;
        whole = true;
    }
    SDL_Rect out[SDL_DRAW_RECTS];
    int n = box_texture ? box_rects(rects, count, whole, out) : 0;
    for (int i = 0; i < n; i++) {
        void* pixels;
        int pitch;
        if (SDL_LockTexture(box_texture, &out[i], &pixels, &pitch) != 0) return false;
        sdl_scale_rect(src, scaler, static_cast<uint8_t*>(pixels), pitch, out[i].x,
                       out[i].x + out[i].w, out[i].y, out[i].y + out[i].h);
        SDL_UnlockTexture(box_texture);
    }
    // The renderer starts each frame afresh: the bars, then the whole box.
    SDL_SetRenderDrawColor(sdl_renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl_renderer);
    if (box_texture) {
        const sdl_box& b = scaler.box;
        SDL_Rect dst{b.x, b.y, b.w, b.h};
        SDL_RenderCopy(sdl_renderer, box_texture, nullptr, &dst);
    }
    SDL_RenderPresent(sdl_renderer);
    return true;
}

template <class Rows>
static bool show_own_image(const Rows& src, const SDL_Rect* rects, int count, bool whole) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl_window);
    if (!s || s->w <= 0 || s->h <= 0) return false;
    if (s->w != out_w || s->h != out_h || s->format->format != out_format ||
        plat_scaling_mode != out_mode) {
        if (!remake(s->w, s->h, s->format->format)) return false;
        whole = true;
    }
    // The xRGB layouts take the pixels as they are; any other is converted rectangle by
    // rectangle from an image of that layout.
    bool direct = out_format == SDL_PIXELFORMAT_RGB888 || out_format == SDL_PIXELFORMAT_ARGB8888;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    uint8_t* image =
        direct ? static_cast<uint8_t*>(s->pixels) : reinterpret_cast<uint8_t*>(scratch.data());
    int pitch = direct ? s->pitch : out_w * 4;
    const sdl_box& box = scaler.box;
    SDL_Rect out[SDL_DRAW_RECTS];
    int n = box_rects(rects, count, whole, out);
    for (int i = 0; i < n; i++) {
        const SDL_Rect& r = out[i];
        sdl_scale_rect(src, scaler, image + size_t(box.y + r.y) * pitch + size_t(box.x + r.x) * 4,
                       pitch, r.x, r.x + r.w, r.y, r.y + r.h);
        out[i].x += box.x;
        out[i].y += box.y;
    }
    if (whole) {
        fill_black(image, pitch, 0, 0, out_w, box.y);
        fill_black(image, pitch, 0, box.y + box.h, out_w, out_h - box.y - box.h);
        fill_black(image, pitch, 0, box.y, box.x, box.h);
        fill_black(image, pitch, box.x + box.w, box.y, out_w - box.x - box.w, box.h);
        out[0] = SDL_Rect{0, 0, out_w, out_h};
        n = 1;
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

template <class Rows>
static bool show(const Rows& src, const SDL_Rect* rects, int count, bool whole) {
    return sdl_renderer ? show_rendered(src, rects, count, whole)
                        : show_own_image(src, rects, count, whole);
}

bool sdl_draw_display(const uint8_t* pixels, const uint32_t pal[256], const SDL_Rect* rects,
                      int count, bool whole) {
    return show(sdl_indexed_rows{pixels, pal}, rects, count, whole);
}

bool sdl_draw_console(const uint32_t* rgb) {
    return show(sdl_rgb_rows{rgb}, nullptr, 0, true);
}
