// Playing a record back before its entry counts: the headless program's --replay --verify
// in a process of its own, with a time limit, a memory limit, no network and no files but
// its input and the programs it runs on.
#pragma once

#include <string>

struct srv_verify_limits {
    double seconds = 30;          // wall-clock time for one playback
    long long memory_mb = 512;    // address space (0: no limit)
};

// How a playback ended.
struct srv_verdict {
    bool verified = false;
    std::string reason;        // why not
    long long score = -1, level = -1, steps = -1;
    long long ms = 0;          // how long it took
};

// The programs that play each build back ([0] the current build's, [1] V1.10's; "" none),
// the archive they read, and the folder where each playback gets its own scratch folder.
struct srv_verifier {
    std::string program[2];
    std::string archive;
    std::string work_dir;
    srv_verify_limits limits;
};

// Whether this kernel lets a playback be fenced off (a network namespace, Landlock), for
// the start-up line.
std::string srv_sandbox_text();

// Plays record (made by build 0 or 1, on script if not "") back and compares it with what it
// claims (score, level, steps).
srv_verdict srv_verify(const srv_verifier& v, int build, const std::string& record,
                       const std::string& script, long long score, long long level,
                       long long steps);
