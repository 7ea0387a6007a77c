// Replacing a kept file: the new bytes whole or the old file untouched, the reason when it
// fails, and (on POSIX, seen through the calls the program makes) a save's new file flushed
// before it is renamed into place and the folder flushed after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/settings.h"
#include "support/files.h"
#include "support/sandbox.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

// The calls of this program, noted in order while `noting` is set, then passed on.
static bool noting = false;
static std::vector<std::string> calls;

static std::string fd_path(int fd) {
    char link[64], target[PATH_MAX + 1];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, PATH_MAX);
    return n > 0 ? std::string(target, size_t(n)) : "?";
}

extern "C" int fsync(int fd) {
    static auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (noting) calls.push_back("fsync " + fd_path(fd));
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    static auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    if (noting) calls.push_back("fsync " + fd_path(fd));
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto next =
        reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    if (noting) calls.push_back(std::string("rename ") + from + " " + to);
    return next(from, to);
}
#endif

namespace {

TEST(PlatFileReplace, ReplacesWholeOrLeavesTheOldFile) {
    temp_dir dir("tq_replace");
    const std::string path = (dir / "kept.bin").string();
    char why[128] = "";
    const uint8_t first[] = {1, 2, 3};
    ASSERT_TRUE(plat_file_replace(path.c_str(), first, sizeof first, why, sizeof why)) << why;
    std::vector<uint8_t> second(100000, 7);
    ASSERT_TRUE(plat_file_replace(path.c_str(), second.data(), second.size(), why, sizeof why));
    EXPECT_EQ(read_all(path.c_str()), second);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    ASSERT_TRUE(plat_file_replace(path.c_str(), nullptr, 0, why, sizeof why));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    // The new file cannot be made: the old one stays, and the system says why.
    ASSERT_TRUE(plat_file_replace(path.c_str(), first, sizeof first, why, sizeof why));
    std::filesystem::create_directory(path + ".new");
    EXPECT_FALSE(plat_file_replace(path.c_str(), second.data(), second.size(), why, sizeof why));
    EXPECT_STRNE(why, "");
    EXPECT_EQ(read_all(path.c_str()), std::vector<uint8_t>(first, first + 3));
    std::filesystem::remove(path + ".new");
    // A folder that does not exist.
    const std::string nowhere = (dir / "none" / "kept.bin").string();
    why[0] = 0;
    EXPECT_FALSE(plat_file_replace(nowhere.c_str(), first, sizeof first, why, sizeof why));
    EXPECT_STRNE(why, "");
}

#ifndef _WIN32
// What the game saves (settings, game records) goes through it.
TEST(PlatFileReplace, SavesFlushTheFileBeforeTheRenameAndTheFolderAfter) {
    temp_dir dir("tq_replace");
    const std::filesystem::path home = std::filesystem::current_path();
    const std::string folder = std::filesystem::canonical(dir.root).string();
    std::filesystem::current_path(folder);
    settings_locate(ARCHIVE_HERE);
    const uint8_t bytes[] = {1, 2, 3};
    calls.clear();
    noting = true;
    bool ok = settings_save_file("kept.tqr", bytes, sizeof bytes);
    noting = false;
    std::filesystem::current_path(home);
    ASSERT_TRUE(ok);
    const std::vector<std::string> want = {
        "fsync " + folder + "/kept.tqr.new",
        "rename kept.tqr.new kept.tqr",
        "fsync " + folder,
    };
    EXPECT_EQ(calls, want);
}
#endif

}  // namespace
