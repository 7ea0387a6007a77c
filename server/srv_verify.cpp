// Sandboxed playback of a record (srv_verify.h): fork, fence the child off, exec the
// headless program, read what it prints, kill it at the time limit.
#include "srv_verify.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

// Rights of later Landlock versions than the system's headers may know (the kernel says
// which it has; the numbers are the kernel's own).
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
// Both TCP rights came into the header together, so the one test covers the pair.
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif

namespace {

// Shared by all calls of srv_verify; each playback takes the next number, so two running at once
// in this process never get the same scratch folder.
std::atomic<unsigned> job_counter{0};

// With the version flag, a null attribute and size 0, the kernel creates no ruleset and returns
// its ABI number. An error, as from a kernel without Landlock or with it switched off, becomes 0.
int landlock_abi() {
    long v = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return v < 0 ? 0 : int(v);
}

// In the child: reads and runs only below the given folders, writes only in the scratch
// folder, and (ABI 4 on) neither binds nor connects a TCP port. Returns false when Landlock
// is not there (the child goes on with the other fences).
bool landlock_fence(const std::vector<std::string>& read_dirs, const std::string& scratch) {
    int abi = landlock_abi();
    if (abi < 1) return false;
    // The rights the ruleset handles: each one listed here is denied everywhere unless a rule
    // below grants it. A kernel refuses a ruleset with bits it does not know, so later rights join
    // only from the ABI that brought them.
    uint64_t fs_all = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                      LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR |
                      LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                      LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
                      LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
                      LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                      LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) fs_all |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) fs_all |= LANDLOCK_ACCESS_FS_TRUNCATE;
    struct {
        uint64_t fs, net, scoped;
    } attr = {fs_all, 0, 0};
    // The kernel is told only as much of the struct as its ABI needs: 8 bytes up to ABI 3, 16 from
    // ABI 4. No rule ever grants the net rights, so handling them denies every TCP bind and
    // connect.
    size_t attr_size = sizeof(uint64_t);
    if (abi >= 4) {
        attr.net = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
        attr_size = 2 * sizeof(uint64_t);
    }
    int rs = int(syscall(SYS_landlock_create_ruleset, &attr, attr_size, 0));
    if (rs < 0) return false;
    // A path that can't be opened is skipped, so a system without /lib64 still gets its fence. The
    // rule holds on to the file itself, so fd may be closed afterwards.
    auto allow = [&](const std::string& path, uint64_t access) {
        int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        // The kernel rejects a rule that gives folder rights to a plain file. For /etc/ld.so.cache
        // or the archive, read therefore loses READ_DIR and keeps EXECUTE and READ_FILE.
        if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode))
            access &= LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE |
                      LANDLOCK_ACCESS_FS_WRITE_FILE |
                      (abi >= 3 ? uint64_t(LANDLOCK_ACCESS_FS_TRUNCATE) : 0);
        landlock_path_beneath_attr pb = {access, fd};
        syscall(SYS_landlock_add_rule, rs, LANDLOCK_RULE_PATH_BENEATH, &pb, 0);
        close(fd);
    };
    uint64_t read = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE |
                    LANDLOCK_ACCESS_FS_READ_DIR;
    for (const std::string& d : read_dirs) allow(d, read);
    allow(scratch, fs_all);
    // Without this flag the kernel lets only a privileged process restrict itself. It also keeps a
    // set-uid program from gaining rights through exec.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    bool ok = syscall(SYS_landlock_restrict_self, rs, 0) == 0;
    close(rs);
    return ok;
}

bool write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
}

// Returns the number after key, where key starts a line: in "ended: x\nscore: 31\n" the key
// "score: " gives 31, while "high score: 5" does not match. The very start of the output has no
// newline before it and is tested separately. A missing key gives -1.
long long field(const std::string& out, const char* key) {
    size_t at = out.find(std::string("\n") + key);
    if (at == std::string::npos) {
        if (out.rfind(key, 0) != 0) return -1;
        at = 0;
    } else {
        at++;
    }
    return std::atoll(out.c_str() + at + std::strlen(key));
}

// Skips leading blanks and empty lines, then cuts at the next newline; text of nothing but those
// gives "".
std::string first_line(const std::string& s) {
    size_t b = s.find_first_not_of(" \n");
    if (b == std::string::npos) return "";
    size_t e = s.find('\n', b);
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

}  // namespace

// Only Landlock is probed here; the network namespace is tried anew in each playback's child,
// hence the conditional wording.
std::string srv_sandbox_text() {
    int abi = landlock_abi();
    std::string t = abi ? "Landlock ABI " + std::to_string(abi) : "no Landlock (files unfenced)";
    return t + ", a network namespace where the kernel allows one, resource limits";
}

// Blocks its caller for the whole playback: it fills a scratch folder, forks, collects the child's
// output until end of file or the deadline, reaps the child, deletes the folder and only then
// judges the exit status and the text. Every failure returns with verified still false and a
// reason set.
srv_verdict srv_verify(const srv_verifier& v, int build, const std::string& record,
                       const std::string& script, long long score, long long level,
                       long long steps) {
    srv_verdict out;
    // Taken before the folder is prepared, so that work counts towards both the time limit and ms.
    auto t0 = std::chrono::steady_clock::now();
    const std::string& program = v.program[build & 1];
    if (program.empty()) {
        out.reason = "no program here plays this build back";
        return out;
    }
    // The process id and the counter make the name unique among running playbacks. A folder left
    // by an earlier process with the same id is cleared first.
    fs::path dir = fs::path(v.work_dir) /
                   ("job-" + std::to_string(getpid()) + "-" + std::to_string(job_counter++));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec || !write_file(dir / "game.tqr", record) ||
        (!script.empty() && !write_file(dir / "levels.txt", script))) {
        out.reason = "the server could not prepare the playback";
        out.verified = false;
        fs::remove_all(dir, ec);
        return out;
    }
    // The target is made absolute because a relative link would be looked up from the scratch
    // folder. Landlock judges the file a link leads to, so the archive also needs its own entry in
    // read_dirs.
    fs::create_symlink(fs::absolute(v.archive), dir / "tq.rhf", ec);

    std::vector<std::string> args = {program, "--replay", "game.tqr", "--verify", "--no-audio"};
    if (!script.empty()) {
        args.push_back("--");
        args.push_back("-file");
        args.push_back("levels.txt");
    }
    // These pointers look into args, which must not change from here on. Building them before the
    // fork spares the child any allocation, which could hang if another thread held the heap's
    // lock at that moment.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> read_dirs = {"/usr", "/lib", "/lib64", "/etc/ld.so.cache",
                                          fs::path(program).parent_path().string(),
                                          fs::absolute(v.archive).string()};
#ifdef TQ_SERVER_SANITIZED
    read_dirs.push_back("/proc");
#endif
    std::string scratch = dir.string();

    int pipefd[2];
    // Close-on-exec keeps programs started by other threads from holding the write end open, which
    // would delay the end of file the parent waits for.
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        out.reason = "the server could not start the playback";
        fs::remove_all(dir, ec);
        return out;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // A process group of its own lets the parent's kill(-pid) reach whatever the program
        // starts as well.
        setpgid(0, 0);
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        int nul = open("/dev/null", O_RDONLY);
        if (nul >= 0) dup2(nul, 0);
        // Every other descriptor of the server (sockets, the database) stays behind.
        for (int fd = 3; fd < 1024; fd++) close(fd);
        if (chdir(scratch.c_str()) != 0) _exit(125);
#ifdef TQ_SERVER_SANITIZED
        const bool limit_memory = false;
#else
        const bool limit_memory = v.limits.memory_mb > 0;
#endif
        if (limit_memory) {
            // Megabytes to bytes: 512 << 20 is 536870912.
            rlimit as = {rlim_t(v.limits.memory_mb) << 20, rlim_t(v.limits.memory_mb) << 20};
            setrlimit(RLIMIT_AS, &as);
        }
        // CPU time, apart from the parent's wall clock: 30 s gives 32, and 0.001 s is cut to 0 and
        // gives 2. It holds even if the server is gone.
        rlim_t cpu = rlim_t(v.limits.seconds) + 2;
        rlimit c = {cpu, cpu};
        setrlimit(RLIMIT_CPU, &c);
        // 4 MiB for each file written, not for the folder as a whole.
        rlimit fsz = {rlim_t(4) << 20, rlim_t(4) << 20};
        setrlimit(RLIMIT_FSIZE, &fsz);
        rlimit nofile = {64, 64};
        setrlimit(RLIMIT_NOFILE, &nofile);
        rlimit core = {0, 0};
        setrlimit(RLIMIT_CORE, &core);
        // No network: a namespace of its own where allowed (as root, or in a user namespace).
        if (unshare(CLONE_NEWNET) != 0) {
            // Read before unshare, since in a new user namespace without a map both calls return
            // the overflow id.
            uid_t uid = getuid();
            gid_t gid = getgid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
                char map[64];
                // An unprivileged process may write gid_map only after setgroups is denied, so
                // this comes first.
                int fd = open("/proc/self/setgroups", O_WRONLY);
                if (fd >= 0) {
                    (void)!write(fd, "deny", 4);
                    close(fd);
                }
                // Maps one id to itself, for example "1000 1000 1".
                std::snprintf(map, sizeof map, "%u %u 1", unsigned(uid), unsigned(uid));
                fd = open("/proc/self/uid_map", O_WRONLY);
                if (fd >= 0) {
                    (void)!write(fd, map, std::strlen(map));
                    close(fd);
                }
                std::snprintf(map, sizeof map, "%u %u 1", unsigned(gid), unsigned(gid));
                fd = open("/proc/self/gid_map", O_WRONLY);
                if (fd >= 0) {
                    (void)!write(fd, map, std::strlen(map));
                    close(fd);
                }
            }
        }
        // Comes after the namespace setup, because the fence would refuse the writes to
        // /proc/self.
        landlock_fence(read_dirs, scratch);
        // The program gets this environment alone, so no variable of the server reaches it.
        char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        execve(argv[0], argv.data(), envp);
        // _exit skips the exit handlers and buffered output that the fork copied from the server.
        _exit(127);
    }
    // While the parent held its own write end, read would never report end of file.
    close(pipefd[1]);
    std::string text;
    bool timed_out = false;
    if (pid > 0) {
        auto deadline = t0 + std::chrono::microseconds(static_cast<long long>(v.limits.seconds * 1e6));
        char buf[4096];
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            // Whole milliseconds, rounded down: with a limit of 0.001 s nothing is left at the
            // first test, and the playback times out without a poll.
            if (left <= 0) {
                timed_out = true;
                break;
            }
            pollfd p = {pipefd[0], POLLIN, 0};
            int r = poll(&p, 1, int(left));
            if (r < 0 && errno == EINTR) continue;
            // Back to the top, where the clock decides whether time is really up.
            if (r == 0) continue;
            ssize_t n = read(pipefd[0], buf, sizeof buf);
            if (n <= 0) break;
            // Output past 64 KiB is still read but dropped, so the program never blocks on a full
            // pipe.
            if (text.size() < 65536) text.append(buf, size_t(n));
        }
        // The second kill covers a child that has not yet reached setpgid.
        if (timed_out) kill(-pid, SIGKILL), kill(pid, SIGKILL);
    }
    close(pipefd[0]);
    int status = 0;
    if (pid > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // The child is reaped by now, and no return below has to clean up.
    fs::remove_all(dir, ec);
    out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - t0)
                 .count();
    if (pid < 0) {
        out.reason = "the server could not start the playback";
        return out;
    }
    // Tested before the general signal case, where the parent's own SIGKILL would read as a crash.
    if (timed_out || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        char t[96];
        std::snprintf(t, sizeof t, "the playback took longer than the limit of %g s",
                      v.limits.seconds);
        out.reason = t;
        return out;
    }
    if (WIFSIGNALED(status)) {
        out.reason = "the playback stopped with signal " + std::to_string(WTERMSIG(status));
        return out;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Filled in before the checks below, so a refused verdict still carries the figures the
    // playback printed.
    out.score = field(text, "score: ");
    out.level = field(text, "levels reached: ");
    out.steps = field(text, "steps: ");
    // The child's own codes from above: 125 for a failed chdir, 127 for a failed execve.
    if (code == 127 || code == 125) {
        out.reason = "the server could not start the playback";
        return out;
    }
    if (code == 2) {
        std::string line = first_line(text);
        const char* lead = "tqworm: ";
        if (line.rfind(lead, 0) == 0) line = line.substr(std::strlen(lead));
        out.reason = "refused by the playback: " + line;
        return out;
    }
    // Needs both exit code 0 and the phrase with its comma: "ended: left, not as recorded" does
    // not match, and that line then goes into the reason in brackets.
    if (code != 0 || text.find(", as recorded") == std::string::npos) {
        out.reason = "the game does not play as recorded";
        size_t at = text.find("ended: ");
        if (at != std::string::npos) out.reason += " (" + first_line(text.substr(at)) + ")";
        return out;
    }
    // The replay agrees with its own record here; this holds its figures against those the caller
    // passed in. A line missing from the output counts as -1.
    if (out.score != score || out.level != level || out.steps != steps) {
        out.reason = "the game plays to another score than the record claims";
        return out;
    }
    out.verified = true;
    return out;
}
