// Replacing a kept file (settings, game records) so that a crash or a power cut at any
// moment leaves either the old file or the new one whole: the new bytes go to a file beside
// it, are flushed to the disk, renamed over the old one, and the rename is flushed too.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

static void why_set(char* why, size_t why_size, const char* text) {
    if (why && why_size) std::snprintf(why, why_size, "%s", text);
}

#ifdef _WIN32

static std::wstring wide_path(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    w.resize(w.size() - 1);
    return w;
}

// The system's words for the usual failures, in English (the game's font shows no other
// letters than Latin and Cyrillic).
static void why_windows(char* why, size_t why_size, DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
            why_set(why, why_size, "access denied");
            return;
        case ERROR_WRITE_PROTECT:
            why_set(why, why_size, "the disk is write-protected");
            return;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            why_set(why, why_size, "the disk is full");
            return;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
            why_set(why, why_size, "the folder does not exist");
            return;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            why_set(why, why_size, "another program has the file open");
            return;
        default:
            if (why && why_size)
                std::snprintf(why, why_size, "Windows error %lu", static_cast<unsigned long>(code));
    }
}

bool plat_file_replace(const char* path, const uint8_t* bytes, size_t n, char* why,
                       size_t why_size) {
    const std::wstring target = wide_path(path);
    const std::wstring temp = target + L".new";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why_windows(why, why_size, GetLastError());
        return false;
    }
    DWORD error = 0;
    for (size_t done = 0; done < n && !error;) {
        DWORD part = n - done > 0x40000000 ? 0x40000000 : DWORD(n - done), wrote = 0;
        if (!WriteFile(h, bytes + done, part, &wrote, nullptr) || wrote == 0)
            error = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
        done += wrote;
    }
    if (!error && !FlushFileBuffers(h)) error = GetLastError();
    if (!CloseHandle(h) && !error) error = GetLastError();
    // Write-through: the call returns once the rename itself is on the disk.
    if (!error && !MoveFileExW(temp.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error) {
        DeleteFileW(temp.c_str());
        why_windows(why, why_size, error);
        return false;
    }
    return true;
}

#else

// A flush that failed for a reason that loses data (the disk gave an error, or is full);
// a file or file system that has nothing to flush (EINVAL, EROFS, ENOSYS) is no failure.
static bool flush_lost(int fd) {
#ifdef __EMSCRIPTEN__
    // The web page's files are in memory, and plat_file_saved keeps them in the browser's
    // storage; a flush there would wait on a copy of the whole folder to that storage (and
    // end the program when the browser has none).
    (void)fd;
    return false;
#else
    if (fsync(fd) == 0) return false;
    return errno == EIO || errno == ENOSPC || errno == EDQUOT;
#endif
}

// The folder's entry for the file is flushed too.
static bool flush_folder(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    bool ok = !flush_lost(fd);
    int error = errno;
    close(fd);
    errno = error;
    return ok;
}

bool plat_file_replace(const char* path, const uint8_t* bytes, size_t n, char* why,
                       size_t why_size) {
    const std::string target = path;
    const std::string temp = target + ".new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        why_set(why, why_size, std::strerror(errno));
        return false;
    }
    int error = 0;
    for (size_t done = 0; done < n && !error;) {
        ssize_t wrote = write(fd, bytes + done, n - done);
        if (wrote > 0) {
            done += size_t(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            error = wrote < 0 ? errno : ENOSPC;
        }
    }
    // Before the rename: the new bytes are on the disk (a device file cannot be flushed).
    if (!error && flush_lost(fd)) error = errno;
    if (close(fd) != 0 && !error && errno != EINTR) error = errno;
    if (!error && rename(temp.c_str(), target.c_str()) != 0) error = errno;
    // After it: the folder names the new file.
    if (!error && !flush_folder(target)) error = errno;
    if (error) {
        unlink(temp.c_str());
        why_set(why, why_size, std::strerror(error));
        return false;
    }
    return true;
}

#endif
