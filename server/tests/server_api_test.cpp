// tqworm-server against real databases: SQLite in a scratch folder and a PostgreSQL that the
// test starts itself on a loopback port. Games are played by the headless program, sent over
// HTTP, played back by the server and listed; damaged and doctored records are refused with
// their reason and leave nothing listed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
void spit(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}
int sh(const std::string& cmd) {
    int r = std::system(cmd.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    close(s);
    return port;
}

// A scratch folder, removed at the end.
struct scratch {
    fs::path root;
    scratch() {
        char t[] = "/tmp/tq_server_XXXXXX";
        root = mkdtemp(t);
    }
    ~scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The record's trailer, counted from its end: outcome, score, ..., name, CRC-32.
constexpr size_t TAIL_SCORE = 58, TAIL_NAME = 36;
// The checksum mended after an edit, as a forger would.
std::string mend(std::string r) {
    uint32_t c = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(r.data()), uInt(r.size() - 4)));
    for (int i = 0; i < 4; i++) r[r.size() - 4 + i] = char(c >> (8 * i));
    return r;
}

// Games to send, played once by the headless program: a short game kept in the hall of fame
// under a name, and the same game under a second name (another entry).
struct games {
    std::string named, other;
};
const games& played() {
    static games g = [] {
        games out;
        scratch s;
        fs::copy_file(fs::path(TQ_BIN_DIR) / "tq.rhf", s.root / "tq.rhf");
        for (int i = 0; i < 2; i++) {
            std::string script =
                "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n1700 key 0x1C\n"
                "2600 key 0x01\n3000 key 0x50\n3010 key 0x50\n3020 key 0x50\n3030 key 0x50\n"
                "3040 key 0x1C\n";
            script += i == 0 ? "3200 text \"WORLD ONE\"\n" : "3200 text \"WORLD TWO\"\n";
            script += "3310 key 0x1C\n";
            spit(s.root / "s.txt", script);
            fs::remove(s.root / "tq.cfg");
            sh("cd " + s.root.string() + " && " + TQ_BIN_DIR +
               "/tqworm-headless --script s.txt --max-ticks 3500 >/dev/null 2>&1");
            (i == 0 ? out.named : out.other) = slurp(s.root / "hall01.tqr");
        }
        return out;
    }();
    return g;
}

// A PostgreSQL of the test's own: initdb in a scratch folder, on a loopback port, stopped at
// the end. As root it runs as the postgres user, which the server package makes.
struct postgres {
    scratch dir;
    int port = 0;
    std::string bin, run_as, url;
    bool up = false;

    bool start() {
        for (const char* v : {"17", "16", "15"}) {
            std::string b = std::string("/usr/lib/postgresql/") + v + "/bin";
            if (fs::exists(b + "/initdb")) {
                bin = b;
                break;
            }
        }
        if (bin.empty()) return false;
        if (getuid() == 0) {
            sh("chown postgres " + dir.root.string());
            run_as = "runuser -u postgres -- ";
        }
        std::string data = (dir.root / "data").string();
        if (sh(run_as + bin + "/initdb -A trust -U tq -D " + data + " >" + dir.root.string() +
               "/initdb.log 2>&1") != 0)
            return false;
        port = free_port();
        return restart();
    }
    bool restart() {
        std::string data = (dir.root / "data").string();
        if (sh(run_as + bin + "/pg_ctl -D " + data + " -w -l " + dir.root.string() +
               "/pg.log -o \"-p " + std::to_string(port) + " -k " + dir.root.string() +
               " -c listen_addresses=127.0.0.1 -c fsync=off\" start >/dev/null 2>&1") != 0)
            return false;
        up = true;
        sh(run_as + bin + "/createdb -h 127.0.0.1 -p " + std::to_string(port) +
           " -U tq hall >/dev/null 2>&1");
        url = "postgresql://tq@127.0.0.1:" + std::to_string(port) + "/hall";
        return true;
    }
    void stop() {
        if (!up) return;
        sh(run_as + bin + "/pg_ctl -D " + (dir.root / "data").string() +
           " -m immediate -w stop >/dev/null 2>&1");
        up = false;
    }
    ~postgres() { stop(); }
};

// One server process, its address read from its first line.
struct server {
    pid_t pid = -1;
    int port = 0;
    std::string log;

    bool start(const std::string& database, const std::string& args, const fs::path& dir) {
        log = (dir / ("server" + std::to_string(std::rand()) + ".log")).string();
        fs::path out = dir / "listen.txt";
        fs::remove(out);
        pid = fork();
        if (pid == 0) {
            std::string cmd = std::string("exec ") + TQ_BIN_DIR + "/tqworm-server --listen 127.0.0.1:0 "
                              "--database " + database + " --archive " + TQ_BIN_DIR +
                              "/tq.rhf --rate-submit 0 --rate-read 0 --work " +
                              (dir / "work").string() + " " + args + " >" + out.string() +
                              " 2>" + log;
            execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200; i++) {
            std::string line = slurp(out);
            size_t at = line.find("127.0.0.1:");
            if (at != std::string::npos && line.find('/', at) != std::string::npos) {
                port = std::atoi(line.c_str() + at + 10);
                return true;
            }
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void stop(int sig = SIGTERM) {
        if (pid <= 0) return;
        kill(pid, sig);
        int st;
        waitpid(pid, &st, 0);
        pid = -1;
    }
    ~server() { stop(); }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(60, 0);
        return c;
    }
};

json body(const httplib::Result& r) {
    if (!r) return json{{"error", "no answer"}};
    return json::parse(r->body, nullptr, false);
}

httplib::Result submit(httplib::Client& c, const std::string& record, double wait = 20,
                       const std::string& script = "") {
    std::string path = "/api/records?wait=" + std::to_string(wait);
    if (script.empty()) return c.Post(path.c_str(), record, "application/octet-stream");
    httplib::MultipartFormDataItems items = {{"record", record, "game.tqr", "application/octet-stream"},
                                             {"script", script, "levels.txt", "text/plain"}};
    return c.Post(path.c_str(), items);
}

// The suite runs once on each database.
class ServerApi : public ::testing::TestWithParam<const char*> {
protected:
    scratch dir;
    std::unique_ptr<postgres> pg;
    std::string database;

    void SetUp() override {
        if (std::string(GetParam()) == "postgresql") {
            pg = std::make_unique<postgres>();
            if (!pg->start()) GTEST_SKIP() << "no PostgreSQL server programs here";
            database = pg->url;
        } else {
            database = "sqlite:" + (dir.root / "hall.db").string();
        }
    }
    long long listed(server& s) {
        auto c = s.client();
        json h = body(c.Get("/api/hall?limit=100"));
        return h.contains("entries") ? (long long)h["entries"].size() : -1;
    }
};

TEST_P(ServerApi, AGameIsVerifiedListedAndServedOnce) {
    server s;
    ASSERT_TRUE(s.start(database, "--workers 2", dir.root)) << slurp(s.log);
    auto c = s.client();
    const games& g = played();
    ASSERT_FALSE(g.named.empty());
    auto r = submit(c, g.named);
    ASSERT_TRUE(r);
    json j = body(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(j["state"], "verified") << r->body;
    EXPECT_EQ(j["rank"], 1);
    EXPECT_EQ(j["entry"]["name"], "WORLD ONE");
    long long id = j["id"];
    // The same game again is the same entry.
    json again = body(submit(c, g.named));
    EXPECT_EQ(again["id"], id);
    EXPECT_EQ(again["duplicate"], true);
    json other = body(submit(c, g.other));
    EXPECT_EQ(other["state"], "verified");
    EXPECT_NE(other["id"], id);

    json hall = body(c.Get("/api/hall?build=V1.11&limit=10"));
    ASSERT_EQ(hall["entries"].size(), 2u) << hall.dump();
    EXPECT_EQ(hall["entries"][0]["score"], j["entry"]["score"]);
    // The record itself, byte for byte, for anyone to watch or verify.
    auto rec = c.Get(("/api/records/" + std::to_string(id)).c_str());
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->body, g.named);
    json st = body(c.Get(("/api/records/" + std::to_string(id) + "/state").c_str()));
    EXPECT_EQ(st["state"], "verified");
    EXPECT_EQ(c.Get("/api/records/999999/state")->status, 404);
    json stats = body(c.Get("/api/stats"));
    EXPECT_EQ(stats["database"]["verified"], 2);
    EXPECT_GE(stats["process"]["duplicates"], 1);
    // Another build's table and another level set are empty, not an error.
    EXPECT_EQ(body(c.Get("/api/hall?build=V1.10"))["entries"].size(), 0u);
    EXPECT_EQ(body(c.Get("/api/hall?levels=0000000000000000"))["entries"].size(), 0u);
}

TEST_P(ServerApi, DamagedAndDoctoredRecordsAreRefusedWithTheirReason) {
    server s;
    ASSERT_TRUE(s.start(database, "--workers 2 --verifier110 none", dir.root)) << slurp(s.log);
    auto c = s.client();
    const std::string& good = played().named;
    ASSERT_GT(good.size(), 100u);

    // Every truncation: refused at once, nothing stored.
    for (size_t n = 0; n < good.size(); n++) {
        auto r = submit(c, good.substr(0, n), 0);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 422) << n;
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 50; i++) {
        std::string junk(size_t(rng() % 4000), '\0');
        for (char& ch : junk) ch = char(rng());
        ASSERT_EQ(submit(c, junk, 0)->status, 422);
    }

    struct doctored {
        const char* what;
        std::string bytes;
        const char* reason;
        bool at_once;  // refused before it is stored
    };
    std::string score = good;
    score[score.size() - TAIL_SCORE] = char(uint8_t(score[score.size() - TAIL_SCORE]) + 100);
    std::string name = good;
    name[name.size() - TAIL_NAME + 1] = '\x07';
    std::string levels = good;
    levels[13] ^= 0x5A;
    std::string build = good;
    build[5] = 1;
    std::string script_made = good;
    script_made[12] = 1;
    const doctored cases[] = {
        {"outcome edited, checksum mended", mend(score), "does not play as recorded", false},
        {"a name with a control character", mend(name), "not printable", true},
        {"levels the server lacks", mend(levels), "level data this server does not have", true},
        {"another build", mend(build), "build this server does not play", true},
        {"made on a script not sent", mend(script_made), "send the script", true},
    };
    for (const doctored& d : cases) {
        auto r = submit(c, d.bytes);
        ASSERT_TRUE(r) << d.what;
        json j = body(r);
        EXPECT_EQ(j["state"], "refused") << d.what << ": " << r->body;
        EXPECT_NE(j.value("reason", "").find(d.reason), std::string::npos)
            << d.what << ": " << r->body;
        EXPECT_EQ(r->status, d.at_once ? 422 : 200) << d.what;
        if (!d.at_once) {
            // Its verdict stays, its bytes do not.
            EXPECT_EQ(c.Get(("/api/records/" + std::to_string(j["id"].get<long long>())).c_str())
                          ->status,
                      404);
        }
    }
    // A script that is not the one the game was made on.
    json wrong = body(submit(c, mend(script_made), 0, "level 1\n"));
    EXPECT_NE(wrong.value("reason", "").find("not the one"), std::string::npos) << wrong.dump();

    // A 10 MB body is refused by its size before it is read.
    auto big = c.Post("/api/records", std::string(10 << 20, 'x'), "application/octet-stream");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(listed(s), 0);
}

TEST_P(ServerApi, APlaybackPastTheTimeLimitIsRefused) {
    server s;
    ASSERT_TRUE(s.start(database, "--workers 1 --verify-time 0.001", dir.root)) << slurp(s.log);
    auto c = s.client();
    json j = body(submit(c, played().named));
    EXPECT_EQ(j["state"], "refused");
    EXPECT_NE(j.value("reason", "").find("longer than the limit"), std::string::npos) << j.dump();
    EXPECT_EQ(listed(s), 0);
}

TEST_P(ServerApi, AcceptedGamesAreVerifiedAfterAKilledServerStartsAgain) {
    server front;
    // A server that plays nothing back: its entries wait, and it is killed outright.
    ASSERT_TRUE(front.start(database, "--workers 0", dir.root)) << slurp(front.log);
    auto c = front.client();
    json a = body(submit(c, played().named, 0));
    json b = body(submit(c, played().other, 0));
    EXPECT_EQ(a["state"], "pending");
    EXPECT_EQ(b["state"], "pending");
    front.stop(SIGKILL);

    server back;
    ASSERT_TRUE(back.start(database, "--workers 2", dir.root)) << slurp(back.log);
    auto c2 = back.client();
    for (int i = 0; i < 200 && listed(back) < 2; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(listed(back), 2);
    json st = body(c2.Get(("/api/records/" + std::to_string(a["id"].get<long long>()) + "/state").c_str()));
    EXPECT_EQ(st["state"], "verified");
}

// The shell's way: tqtool submit sends a record, waits for the verdict and prints the rank;
// the entry is listed with the score the game ended on.
TEST_P(ServerApi, TqtoolSubmitSendsARecordThatIsListedWithItsScore) {
    server s;
    ASSERT_TRUE(s.start(database, "--workers 1", dir.root)) << slurp(s.log);
    spit(dir.root / "hall01.tqr", played().named);
    std::string out = (dir.root / "submit.txt").string();
    int rc = sh(std::string(TQ_BIN_DIR) + "/tqtool submit " + (dir.root / "hall01.tqr").string() +
                " --server http://127.0.0.1:" + std::to_string(s.port) + "/ >" + out + " 2>&1");
    EXPECT_EQ(rc, 0) << slurp(out);
    EXPECT_NE(slurp(out).find("verified: WORLD ONE, score "), std::string::npos) << slurp(out);
    auto c = s.client();
    json hall = body(c.Get("/api/hall"));
    ASSERT_EQ(hall["entries"].size(), 1u);
    uint32_t score = 0;
    const std::string& r = played().named;
    for (int i = 0; i < 4; i++) score |= uint32_t(uint8_t(r[r.size() - TAIL_SCORE + size_t(i)])) << (8 * i);
    EXPECT_EQ(hall["entries"][0]["score"], score);
    // A server that does not answer: tqtool says so and fails, the file stays.
    rc = sh(std::string(TQ_BIN_DIR) + "/tqtool submit " + (dir.root / "hall01.tqr").string() +
            " --server http://127.0.0.1:1/ >" + out + " 2>&1");
    EXPECT_EQ(rc, 1);
    EXPECT_NE(slurp(out).find("no answer"), std::string::npos) << slurp(out);
    EXPECT_EQ(slurp(dir.root / "hall01.tqr"), played().named);
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerApi, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// With the database gone, a submission answers 503 and the client keeps its record; when it
// is back, the same submission is taken.
TEST(ServerFaults, AnUnreachableDatabaseAnswers503) {
    postgres pg;
    if (!pg.start()) GTEST_SKIP() << "no PostgreSQL server programs here";
    scratch dir;
    server s;
    ASSERT_TRUE(s.start(pg.url, "--workers 1", dir.root)) << slurp(s.log);
    auto c = s.client();
    pg.stop();
    auto r = submit(c, played().named, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503) << r->body;
    EXPECT_EQ(c.Get("/api/hall")->status, 503);
    ASSERT_TRUE(pg.restart());
    json j = body(submit(c, played().named, 20));
    EXPECT_EQ(j["state"], "verified") << j.dump();
}

// A second server on the same SQLite file is refused: one process owns it.
TEST(ServerFaults, OneSqliteFileIsServedByOneProcess) {
    scratch dir;
    std::string db = "sqlite:" + (dir.root / "hall.db").string();
    server a, b;
    ASSERT_TRUE(a.start(db, "--workers 1", dir.root));
    EXPECT_FALSE(b.start(db, "--workers 1", dir.root));
    EXPECT_NE(slurp(b.log).find("served by another process"), std::string::npos);
}

}  // namespace

namespace {

uint32_t le(const std::string& r, size_t from_end, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) v |= uint32_t(uint8_t(r[r.size() - from_end + size_t(i)])) << (8 * i);
    return v;
}

// The playback's process sees no files but its own folder and the programs, and no
// network: a stand-in for the headless program says "as recorded" only if it could neither
// read a file outside nor reach the server that started it.
TEST(ServerSandbox, APlaybackReadsNoOtherFilesAndReachesNoNetwork) {
    scratch dir;
    const std::string& rec = played().named;
    server probe;
    fs::path fake = dir.root / "fake-headless";
    std::string text =
        "#!/bin/bash\n"
        "if cat /etc/passwd >/dev/null 2>&1; then echo 'read /etc/passwd'; exit 1; fi\n"
        "if ls " + dir.root.string() + " >/dev/null 2>&1; then echo 'listed the server folder'; exit 1; fi\n"
        "if (exec 3<>/dev/tcp/127.0.0.1/$(cat port.txt 2>/dev/null || echo 1)) 2>/dev/null; then\n"
        "  echo 'reached the network'; exit 1; fi\n"
        "test -r game.tqr && test -r tq.rhf || { echo 'no input'; exit 1; }\n"
        "echo 'levels reached: " + std::to_string(le(rec, 54, 2)) + "'\n"
        "echo 'score: " + std::to_string(le(rec, 58, 4)) + "'\n"
        "echo 'steps: " + std::to_string(le(rec, 52, 4)) + "'\n"
        "echo 'ended: game over, as recorded'\n";
    spit(fake, text);
    fs::permissions(fake, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                              fs::perms::group_exec | fs::perms::others_exec);
    ASSERT_TRUE(probe.start("sqlite:" + (dir.root / "h.db").string(),
                            "--workers 1 --verifier " + fake.string(), dir.root))
        << slurp(probe.log);
    auto c = probe.client();
    json j = body(submit(c, rec));
    EXPECT_EQ(j["state"], "verified") << j.dump() << slurp(probe.log);
}

// ---- The game's own sending: -server or tqserver.txt, in the background ----------------

// The headless game in dir: the words after --, a runner script; its standard error back.
int play_in(const fs::path& dir, const std::string& words, const std::string& script,
            int max_ticks, std::string* err = nullptr) {
    spit(dir / "s.txt", script);
    int r = sh("cd " + dir.string() + " && " + TQ_BIN_DIR + "/tqworm-headless --script s.txt "
               "--max-ticks " + std::to_string(max_ticks) + " -- " + words + " >/dev/null 2>err.txt");
    if (err) *err = slurp(dir / "err.txt");
    return r;
}

// Started from the menu, left with Esc, the name typed and confirmed: a hall-of-fame entry.
std::string entry_script(const std::string& name) {
    return "300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n1700 key 0x1C\n"
           "2600 key 0x01\n3000 key 0x50\n3010 key 0x50\n3020 key 0x50\n3030 key 0x50\n"
           "3040 key 0x1C\n3200 text \"" + name + "\"\n3310 key 0x1C\n";
}

size_t kept_count(const fs::path& dir) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "tosend", ec))
        if (e.path().extension() == ".tqr") n++;
    return n;
}

std::string fnv_hex(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    char t[17];
    std::snprintf(t, sizeof t, "%016llx", (unsigned long long)h);
    return t;
}

struct GameSends : ::testing::Test {
    scratch dir;
    fs::path game = dir.root / "game";
    std::string database = "sqlite:" + (dir.root / "hall.db").string();
    void SetUp() override {
        fs::create_directories(game);
        fs::copy_file(fs::path(TQ_BIN_DIR) / "tq.rhf", game / "tq.rhf");
    }
    json hall(server& s, const std::string& query = "") {
        auto c = s.client();
        return body(c.Get(("/api/hall?limit=100" + query).c_str()));
    }
    // The hall once it lists n entries (a playback on a busy machine may take a while).
    json hall_of(server& s, size_t n, const std::string& query = "") {
        json h = hall(s, query);
        for (int i = 0; i < 200 && (!h.contains("entries") || h["entries"].size() < n); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            h = hall(s, query);
        }
        return h;
    }
};

TEST_F(GameSends, AConfirmedEntryIsListedWithTheLevelScriptItWasPlayedOn) {
    server s;
    ASSERT_TRUE(s.start(database, "--workers 2", dir.root)) << slurp(s.log);
    std::string url = "http://127.0.0.1:" + std::to_string(s.port) + "/";
    std::string err;
    EXPECT_EQ(play_in(game, "-server " + url, entry_script("SENT ONE"), 3500, &err), 0) << err;
    json h = hall_of(s, 1);
    ASSERT_EQ(h["entries"].size(), 1u) << h.dump() << err;
    EXPECT_EQ(h["entries"][0]["name"], "SENT ONE");
    EXPECT_EQ(h["entries"][0]["score"], 31);
    EXPECT_NE(err.find("sent, rank 1"), std::string::npos) << err;
    EXPECT_EQ(kept_count(game), 0u);
    // The record sent is the hall of fame's own.
    auto c = s.client();
    auto rec = c.Get(("/api/records/" + std::to_string(h["entries"][0]["id"].get<long long>())).c_str());
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->body, slurp(game / "hall01.tqr"));

    // A game on a level script goes with the script (one multipart request), named this time
    // by tqserver.txt, with comments and blank lines before it.
    fs::copy_file(fs::path(TQ_SOURCE_DIR) / "content/levels/01_first_light.txt", game / "lv.txt");
    spit(game / "tqserver.txt", "# my server\n\n  " + url + "  \r\n");
    EXPECT_EQ(play_in(game, "-file lv.txt", entry_script("ON A SCRIPT"), 3500, &err), 0) << err;
    json on_script = hall_of(s, 1, "&levels=" + fnv_hex(slurp(game / "lv.txt")));
    ASSERT_EQ(on_script["entries"].size(), 1u) << on_script.dump() << err;
    EXPECT_EQ(on_script["entries"][0]["name"], "ON A SCRIPT");
    EXPECT_EQ(kept_count(game), 0u);
}

TEST_F(GameSends, ARecordNotSentIsKeptAndGoesAtTheNextStart) {
    server s;
    ASSERT_TRUE(s.start(database, "--workers 2", dir.root)) << slurp(s.log);
    std::string url = "http://127.0.0.1:" + std::to_string(s.port);
    s.stop();
    spit(game / "tqserver.txt", url + "\n");
    std::string err;
    EXPECT_EQ(play_in(game, "", entry_script("KEPT ONE"), 3500, &err), 0) << err;
    EXPECT_TRUE(fs::exists(game / "hall01.tqr"));
    EXPECT_EQ(kept_count(game), 1u) << err;
    EXPECT_NE(err.find("kept in tosend"), std::string::npos) << err;
    // Without a server named nothing goes, and the record stays kept.
    EXPECT_EQ(play_in(game, "-server off", "", 400, &err), 0) << err;
    EXPECT_EQ(kept_count(game), 1u);

    // The server back on its port (same database): the next start sends it, once.
    server again;
    ASSERT_TRUE(again.start(database, "--workers 2", dir.root)) << slurp(again.log);
    url = "http://127.0.0.1:" + std::to_string(again.port);
    spit(game / "tqserver.txt", url + "\n");
    EXPECT_EQ(play_in(game, "", "", 400, &err), 0) << err;
    json h = hall_of(again, 1);
    ASSERT_EQ(h["entries"].size(), 1u) << h.dump() << err;
    EXPECT_EQ(h["entries"][0]["name"], "KEPT ONE");
    EXPECT_EQ(kept_count(game), 0u) << err;
    EXPECT_EQ(play_in(game, "", "", 400, &err), 0) << err;
    EXPECT_EQ(hall(again)["entries"].size(), 1u);
}

TEST_F(GameSends, ARefusedRecordSaysWhyAndIsNotSentAgain) {
    // A playback that never ends as recorded: every game is refused.
    fs::path fake = dir.root / "fake-headless";
    spit(fake, "#!/bin/sh\necho 'ended: left, not as recorded'\nexit 1\n");
    fs::permissions(fake, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                              fs::perms::group_exec | fs::perms::others_exec);
    server s;
    ASSERT_TRUE(s.start(database, "--workers 1 --verifier " + fake.string(), dir.root))
        << slurp(s.log);
    std::string url = "http://127.0.0.1:" + std::to_string(s.port);
    std::string err;
    EXPECT_EQ(play_in(game, "-server " + url, entry_script("REFUSED"), 3500, &err), 0) << err;
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
    EXPECT_EQ(kept_count(game), 0u) << err;
    EXPECT_EQ(play_in(game, "-server " + url, "", 400, &err), 0) << err;
    std::string log = slurp(s.log);
    size_t posts = 0;
    for (size_t at = 0; (at = log.find("POST /api/records", at)) != std::string::npos; at++) posts++;
    EXPECT_EQ(posts, 1u) << log;
    EXPECT_EQ(hall(s)["entries"].size(), 0u);
}

TEST_F(GameSends, TheGameDoesNotWaitForAServerThatNeverAnswers) {
    // A port that takes connections into its queue and never answers.
    int hole = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(hole, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(hole, 8), 0);
    socklen_t len = sizeof a;
    getsockname(hole, reinterpret_cast<sockaddr*>(&a), &len);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    spit(game / "s.txt", entry_script("NO ANSWER") + "3320 shot hall.png\n");
    pid_t pid = fork();
    if (pid == 0) {
        std::string cmd = "cd " + game.string() + " && exec " + TQ_BIN_DIR +
                          "/tqworm-headless --script s.txt --max-ticks 3500 -- -server " + url +
                          " >/dev/null 2>err.txt";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
        _exit(127);
    }
    // The sender's own time limit is half a minute: a game that waited on it would still be
    // running when this gives up (the game itself ends five seconds after its close).
    int st = -1;
    bool ended = false;
    for (int i = 0; i < 400 && !ended; i++) {
        ended = waitpid(pid, &st, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    close(hole);
    ASSERT_TRUE(ended) << "the game waited for the network";
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_TRUE(fs::exists(game / "hall.png"));
    EXPECT_TRUE(fs::exists(game / "hall01.tqr"));
    EXPECT_EQ(kept_count(game), 1u) << slurp(game / "err.txt");
}

}  // namespace
