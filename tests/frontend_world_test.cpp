// The headless program (natively, and the Windows build's under wine) sends a hall-of-fame
// game to a world hall of fame server on loopback: the server plays it back and lists it; a
// game that found no server is kept in tosend/ and sent at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

// The native server of this build in its own folder, its address read from its first line.
struct world_server {
    temp_dir dir{"tq_world"};
    pid_t pid = -1;
    std::string url;

    bool start() {
        std::string bin = TQ_BIN_DIR "/tqworm-server";
        if (!fs::exists(bin)) return false;
        pid = fork();
        if (pid == 0) {
            std::string cmd = "exec '" + bin + "' --listen 127.0.0.1:0 --database sqlite:" +
                              (dir / "hall.db").string() + " --archive " TQ_BIN_DIR
                              "/tq.rhf --rate-submit 0 --rate-read 0 --work " +
                              (dir / "work").string() + " >" + (dir / "listen.txt").string() +
                              " 2>" + (dir / "log.txt").string();
            execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200; i++) {
            std::string line = sandbox::slurp(dir / "listen.txt");
            size_t at = line.find("http://127.0.0.1:");
            if (at != std::string::npos && line.find('/', at + 7) != std::string::npos) {
                url = line.substr(at, line.find('/', at + 7) - at);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The games it verified, by its log.
    size_t verified() const {
        std::string log = sandbox::slurp(dir / "log.txt");
        size_t n = 0;
        for (size_t at = 0; (at = log.find(" verified in ", at)) != std::string::npos; at++) n++;
        return n;
    }
    ~world_server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

size_t kept(const fs::path& run) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(run / "tosend", ec))
        if (e.path().extension() == ".tqr") n++;
    return n;
}

const char* entry_script =
    "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n1700 key 0x1C\n"
    "2600 key 0x01\n3000 key 0x50\n3010 key 0x50\n3020 key 0x50\n3030 key 0x50\n"
    "3040 key 0x1C\n3200 text \"TO THE WORLD\"\n3310 key 0x1C\n";

TEST(WorldHall, AHallOfFameGameIsSentAndOneThatFoundNoServerGoesAtTheNextStart) {
    world_server s;
    if (!s.start()) GTEST_SKIP() << "tqworm-server is not built here";
    sandbox sb;
    fs::copy_file(TQ_BIN_DIR "/tq.rhf", sb.run / "tq.rhf");
    std::ofstream(sb.run / "s.txt") << entry_script;
    std::string err;
    EXPECT_EQ(sb.exec("", "--script s.txt --max-ticks 3500 -- -server " + s.url, nullptr, &err), 0)
        << err;
    EXPECT_NE(err.find("sent, rank 1"), std::string::npos) << err;
    EXPECT_EQ(kept(sb.run), 0u);
    EXPECT_EQ(s.verified(), 1u);

    // No server at the address in tqserver.txt: kept; then the server named, and sent.
    std::ofstream(sb.run / "s.txt") << std::string(entry_script) + "3200 text \" AGAIN\"\n";
    std::ofstream(sb.run / "tqserver.txt") << "http://127.0.0.1:1/\n";
    EXPECT_EQ(sb.exec("", "--script s.txt --max-ticks 3500", nullptr, &err), 0) << err;
    EXPECT_EQ(kept(sb.run), 1u) << err;
    std::ofstream(sb.run / "tqserver.txt") << s.url << "\n";
    EXPECT_EQ(sb.exec("", "--max-ticks 400", nullptr, &err), 0) << err;
    EXPECT_NE(err.find("sent, rank"), std::string::npos) << err;
    EXPECT_EQ(kept(sb.run), 0u);
    EXPECT_EQ(s.verified(), 2u);
}

}  // namespace
