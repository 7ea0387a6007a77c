// A counting operator new for a test build of the headless program: with TQ_FAIL_NEW=N the
// Nth allocation of the run fails (std::bad_alloc, or null for the nothrow forms), as it
// would on a machine out of memory; TQ_NEW_COUNT=FILE writes how many allocations the run
// made when it ends, so a driver can fail each of them in turn. TQ_FAIL_NEW_TRACE=1 writes
// the call stack of the failed allocation to standard error (for addr2line).
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<unsigned long> allocations{0};
// The count is written when the run ends by a return from main or exit().
struct count_writer {
    ~count_writer() { write(); }
    static void write() {
        const char* path = std::getenv("TQ_NEW_COUNT");
        if (!path) return;
        if (std::FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%lu\n", allocations.load());
            std::fclose(f);
        }
    }
} writer;

bool fails() {
    // Read at the first allocation, which may come before any other static is set up.
    static const unsigned long fail_at = [] {
        const char* s = std::getenv("TQ_FAIL_NEW");
        return s ? std::strtoul(s, nullptr, 10) : 0ul;
    }();
    if (allocations.fetch_add(1) + 1 != fail_at) return false;
    if (std::getenv("TQ_FAIL_NEW_TRACE")) {
        void* frames[64];
        backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    }
    return true;
}

void* take(std::size_t size, std::size_t align) {
    if (size == 0) size = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void* take_or_throw(std::size_t size, std::size_t align) {
    if (fails()) throw std::bad_alloc();
    if (void* p = take(size, align)) return p;
    throw std::bad_alloc();
}

void* take_or_null(std::size_t size, std::size_t align) noexcept {
    return fails() ? nullptr : take(size, align);
}

}  // namespace

void* operator new(std::size_t n) { return take_or_throw(n, 0); }
void* operator new[](std::size_t n) { return take_or_throw(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return take_or_throw(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) {
    return take_or_throw(n, std::size_t(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take_or_null(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take_or_null(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return take_or_null(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return take_or_null(n, std::size_t(a));
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
