// Allocation without exceptions in the web build: it catches none, so the library's
// new (std::nothrow) would end the program when memory runs out instead of giving null.
// These give null as their callers expect (an archive too large, the display's buffers).
#include <cstdlib>
#include <new>

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return std::malloc(n ? n : 1);
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return std::malloc(n ? n : 1);
}
