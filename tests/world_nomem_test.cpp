// A scene whose planes and objects cannot be allocated: both loaders say "out of memory",
// not that the statements after it had no scene, and never that the table is full.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/world_fixture.h"
#include "world/levels.h"

// The sanitizers bring their own allocator; an override here would fight it. Only glibc
// lets the override reach the real calloc.
#if !defined(TQ_SANITIZED) && defined(__GLIBC__)
#define TQ_CALLOC_OVERRIDE 1
namespace {
bool calloc_fails = false;
}
extern "C" void* __libc_calloc(size_t n, size_t size);
// Every calloc of this test program comes here; the tests turn failure on around a load.
extern "C" void* calloc(size_t n, size_t size) {
    return calloc_fails ? nullptr : __libc_calloc(n, size);
}
#endif

namespace {

struct WorldNoMemory : WorldTest {};

TEST_F(WorldNoMemory, BothLoadersReportOutOfMemory) {
#ifndef TQ_CALLOC_OVERRIDE
    GTEST_SKIP() << "allocation failure is not injected under the sanitizers";
#else
    std::string text = "scene\nname First\ntime 60\n";
    // The same level as a table, written while memory is there.
    std::FILE* f = file_with(text);
    ASSERT_NE(script_read(f, "nomem.txt"), ST_END) << levels_error;
    std::fclose(f);
    std::vector<uint8_t> table(4096);
    table.resize(levels_pack(0, scene_count, table.data(), uint32_t(table.size())));

    scene_table_clear();
    f = file_with(text);
    calloc_fails = true;
    uint8_t r = script_read(f, "nomem.txt");
    calloc_fails = false;
    std::fclose(f);
    EXPECT_EQ(r, ST_END);
    EXPECT_STREQ(levels_error, "line 2: out of memory");
    EXPECT_EQ(world_nomem, 1);
    EXPECT_EQ(levels_overflow, 0);

    scene_table_clear();
    calloc_fails = true;
    levels_unpack(table.data(), uint32_t(table.size()));
    calloc_fails = false;
    EXPECT_STREQ(levels_error, "out of memory");
    EXPECT_EQ(world_nomem, 1);
    EXPECT_EQ(levels_overflow, 0);

    // With memory back, the next load starts clean.
    scene_table_clear();
    levels_unpack(table.data(), uint32_t(table.size()));
    EXPECT_EQ(world_nomem, 0);
    EXPECT_EQ(scene_count, 1);
#endif
}

}  // namespace
