// The SDL backend's choice of renderer, the part of it free of SDL headers (so that a test
// can try it): what counts as an OpenGL that rasterises in software.
#pragma once

#include <string_view>

// Whether an OpenGL GL_RENDERER string names a rasteriser that runs on the CPU: Mesa's
// llvmpipe and softpipe (also under zink), its older swrast, Vulkan's lavapipe, and the
// generic software implementations of other systems.
inline bool sdl_gl_renders_in_software(const char* gl_renderer) {
    if (!gl_renderer) return false;
    std::string_view s(gl_renderer);
    auto has = [&s](std::string_view word) {
        for (size_t i = 0; i + word.size() <= s.size(); i++) {
            size_t k = 0;
            while (k < word.size() && (s[i + k] | 0x20) == word[k]) k++;
            if (k == word.size()) return true;
        }
        return false;
    };
    return has("llvmpipe") || has("softpipe") || has("swrast") || has("lavapipe") ||
           has("software rasterizer") || has("software renderer") || has("gdi generic");
}
