// A level whose cell map cannot be allocated as it starts: the builder's message shows on
// the screen and goes to standard error, and a key goes back to the menu.
#include <cstdlib>
#include <string>

#include "support/game_fixture.h"

// The sanitizers bring their own allocator; an override here would fight it. Only glibc
// lets the override reach the real malloc.
#if !defined(TQ_SANITIZED) && defined(__GLIBC__)
#define TQ_MALLOC_OVERRIDE 1
namespace {
size_t malloc_fails_at = 0;  // a request of this many bytes fails (0: none)
}
extern "C" void* __libc_malloc(size_t n);
extern "C" void* malloc(size_t n) {
    return malloc_fails_at && n == malloc_fails_at ? nullptr : __libc_malloc(n);
}
#endif

namespace {

using gamefx::Game;

struct NoMemory : Game {};

TEST_F(NoMemory, ALevelWithoutItsCellMapSaysSoAndReturns) {
#ifndef TQ_MALLOC_OVERRIDE
    GTEST_SKIP() << "allocation failure is not injected under the sanitizers";
#else
    // 13 x 17 cells: a cell map of 221 bytes, a size nothing else asks for here.
    load("scene name NOMEM time 60\nplane xy 0 0 0 13 17\n");
    game_new();
    std::string frame = shot_at(hl_virtual_ticks() + 150);
    key_at(200, 0x1C);
    testing::internal::CaptureStderr();
    malloc_fails_at = 13 * 17;
    play();
    malloc_fails_at = 0;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cell_map, nullptr);
    EXPECT_EQ(err, "tqworm: level 1 \"NOMEM\": error allocating plane/span data\n");
    // The message is on the screen, where the level's title would be.
    hl_png_image img = read_frame(frame);
    int lit = 0;
    for (int y = 128; y < 200; y++)
        for (int x = 256; x < 560; x++) lit += at(img, x, y) != 0;
    EXPECT_GT(lit, 200);
#endif
}

}  // namespace
