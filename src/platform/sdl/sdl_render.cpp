// Which SDL renderer presents the frames: the accelerated one on real graphics hardware, none
// where the accelerated one would itself rasterise on the CPU (a software OpenGL such as
// llvmpipe costs several times more per presentation than plain copies do) or there is none:
// the backend then draws into the window's own image itself. SDL_RENDER_DRIVER, when set,
// decides instead ("software" for the window's own image).
#include "platform/sdl/sdl_render.h"

#include "platform/sdl/sdl_state.h"

// The OpenGL renderers leave their context current on this thread once created; what its
// GL_RENDERER string says tells a software rasteriser from a graphics card.
static bool rasterises_on_cpu(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6))
        return false;
    if (!SDL_GL_GetCurrentContext()) return false;
    using get_string_fn = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    return sdl_gl_renders_in_software(reinterpret_cast<const char*>(get_string(GL_RENDERER_NAME)));
}

// Drivers whose windows have a plain image of their own to draw into (X11's shared-memory
// image). Elsewhere SDL backs that image with an accelerated renderer, so on a software
// OpenGL drawing into it would only add work.
static bool plain_framebuffer() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && (!SDL_strcmp(d, "x11") || !SDL_strcmp(d, "offscreen") || !SDL_strcmp(d, "dummy"));
}

// No renderer: the window's own image. Left to itself SDL may back that image with yet
// another accelerated renderer even where the window system takes the image as it is; here
// it does not, unless SDL_FRAMEBUFFER_ACCELERATION says otherwise.
static SDL_Renderer* own_image() {
    if (plain_framebuffer()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return nullptr;
}

SDL_Renderer* sdl_renderer_create(SDL_Window* w) {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (asked && *asked) {
        if (!SDL_strcasecmp(asked, "software")) return own_image();
        // SDL tries the named driver first, then the accelerated others.
        SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
        return r ? r : own_image();
    }
    // Where a software OpenGL would be given up for the window's own image, it need not start
    // its pool of drawing threads just to say what it is.
    if (plain_framebuffer()) SDL_setenv("LP_NUM_THREADS", "0", 0);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (r && (!plain_framebuffer() || !rasterises_on_cpu(r))) return r;
    if (r) SDL_DestroyRenderer(r);
    return own_image();
}

uint32_t sdl_texture_format() {
    // The window's own 32-bit layout spares the renderer a conversion per pixel.
    if (sdl_window && SDL_GetWindowPixelFormat(sdl_window) == SDL_PIXELFORMAT_RGB888)
        return SDL_PIXELFORMAT_RGB888;
    return SDL_PIXELFORMAT_ARGB8888;
}
