// Running out of memory anywhere in a tour of the game (start-up, every menu page, a level,
// the hall of fame, the quit): the headless program built with a counting operator new
// (tests/oom/fail_new.cpp) fails each allocation of the tour in turn. Every run ends with
// the out-of-memory message and status 1, or goes on where that is safe; none aborts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/sandbox.h"

namespace {

const std::string tour = TQ_SOURCE_DIR "/tests/fixtures/app/tour.txt";
const std::string program = TQ_BIN_DIR "/tqworm-headless-failnew";

struct tour_run {
    int status = 0;  // as std::system gives it
    std::string err, log;
};

// The tour in its own folder; fail = 0 fails nothing and counts the allocations.
tour_run run_tour(const std::filesystem::path& dir, unsigned long fail) {
    std::filesystem::create_directories(dir);
    std::string cmd = "cd '" + dir.string() + "' && TQ_FAIL_NEW=" + std::to_string(fail) +
                      " TQ_NEW_COUNT=count.txt '" + program + "' --script '" + tour +
                      "' --log log.txt --max-ticks 6000 >out.txt 2>err.txt";
    tour_run r;
    r.status = std::system(cmd.c_str());
    r.err = sandbox::slurp(dir / "err.txt");
    r.log = sandbox::slurp(dir / "log.txt");
    return r;
}

TEST(OutOfMemory, EveryAllocationOfATourEndsWithTheMessageOrGoesOn) {
    temp_dir dir("tq_nomem");
    // The tour as it is without a failure: it reaches the hall of fame and the quit.
    tour_run whole = run_tour(dir / "0", 0);
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(sandbox::slurp(dir / "0" / "tq.cfg").substr(0, 8), std::string("TOURIST\0", 8))
        << "the name entered in the hall of fame";
    unsigned long count = std::strtoul(sandbox::slurp(dir / "0" / "count.txt").c_str(), nullptr, 10);
    ASSERT_GT(count, 100u) << "the tour's allocations";

    // Every allocation of it failed in turn, four runs at a time.
    std::vector<tour_run> runs(count + 1);
    std::atomic<unsigned long> next{1};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; w++)
        workers.emplace_back([&] {
            for (unsigned long i; (i = next++) <= count;) {
                runs[i] = run_tour(dir / std::to_string(i), i);
                std::filesystem::remove_all(dir / std::to_string(i));
            }
        });
    for (std::thread& t : workers) t.join();

    int aborts = 0, message = 0, went_on = 0;
    for (unsigned long i = 1; i <= count; i++) {
        const tour_run& r = runs[i];
        SCOPED_TRACE("allocation " + std::to_string(i) + " failed: " + r.err);
        if (!WIFEXITED(r.status)) {
            // Rerun with TQ_FAIL_NEW=i TQ_FAIL_NEW_TRACE=1 for the stack (addr2line -e).
            aborts++;
            ADD_FAILURE() << "the program was killed by signal " << WTERMSIG(r.status);
            continue;
        }
        int code = WEXITSTATUS(r.status);
        if (code == 1) {
            message++;
            // The game's message once the game has started (on the start-up console as
            // well until the display is up), the runner's for its own options and script.
            EXPECT_TRUE(r.err == "tqworm: out of memory\n" ||
                        r.err == "tqworm-headless: out of memory\n");
            bool console = r.log.find(". initializing graphics") == std::string::npos;
            if (r.err == "tqworm: out of memory\n" && console) {
                EXPECT_NE(r.log.find("! out of memory\n  press any key to exit"), std::string::npos)
                    << r.log;
            }
        } else {
            went_on++;
            EXPECT_EQ(code, 0);
            // What went on without the memory says so when it lost something: only the
            // runner's log may be cut short.
            EXPECT_TRUE(r.err.empty() || r.err.find("out of memory, the end of the log") !=
                                             std::string::npos);
        }
    }
    std::printf("out-of-memory tour: %lu allocations failed in turn: %d ended with the message, "
                "%d went on, %d aborted\n",
                count, message, went_on, aborts);
    EXPECT_EQ(aborts, 0);
    EXPECT_GT(message, 0);
}

}  // namespace
