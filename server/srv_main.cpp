// tqworm-server: the world hall of fame. Takes game records over HTTP, plays each back in a
// fenced-off process before its entry counts, lists the verified entries best first, and
// serves the web build of the game and the hall's own page from the same origin.
#include <httplib.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "archive/rhf.h"
#include "shell/records/replay.h"
#include "srv_check.h"
#include "srv_db.h"
#include "srv_page.h"
#include "srv_rate.h"
#include "srv_store.h"
#include "srv_verify.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* VERSION_TEXT = "tqworm-server 1.11";

// The settings, from the command line.
struct options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database;
    std::string site;
    std::string archive;
    std::string verifier[2];
    std::string work_dir;
    int workers = -1;
    int threads = 0;
    srv_verify_limits limits;
    double rate_submit = 30, rate_read = 600;  // a minute, per address
    double burst_submit = 10, burst_read = 120;
    int read_timeout = 10;
    bool trust_proxy = false;
    bool quiet = false;
};

options opt;
srv_levels known;
srv_verifier verifier;
std::string db_url;

// Counts since start, for /api/stats.
std::atomic<long long> n_submitted{0}, n_duplicate{0}, n_verified{0}, n_refused{0};
std::atomic<long long> verify_ms_total{0}, verify_ms_max{0}, n_requests{0}, n_playbacks{0};
std::mutex refused_mu;
std::map<std::string, long long> refused_by_reason;  // guarded by refused_mu

// Workers wake when a submission is queued; waiting clients when a verdict is given.
std::mutex queue_mu;
std::condition_variable queue_cv, verdict_cv;
std::atomic<bool> stopping{false};

void count_refusal(const std::string& reason) {
    std::string key = reason.substr(0, reason.find_first_of(":(")) ;
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::lock_guard<std::mutex> lock(refused_mu);
    refused_by_reason[key]++;
}

// Each thread's own connection, opened again when it was lost.
srv_db* thread_db(std::string& why) {
    thread_local std::unique_ptr<srv_db> db;
    if (db && db->lost()) db.reset();
    if (!db) db = srv_db_open(db_url, why);
    return db.get();
}

std::string iso_date(long long t) {
    std::time_t tt = std::time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}

json entry_json(const srv_entry& e) {
    return json{{"id", e.id},       {"name", e.name},   {"score", e.score},
                {"level", e.level}, {"steps", e.steps}, {"date", iso_date(e.submitted)}};
}

void send_json(httplib::Response& res, int status, const json& j) {
    res.status = status;
    res.set_content(j.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    res.set_header("Cache-Control", "no-store");
}
void send_error(httplib::Response& res, int status, const std::string& text) {
    send_json(res, status, json{{"error", text}});
}
void send_unavailable(httplib::Response& res, const std::string& why) {
    if (!opt.quiet) std::fprintf(stderr, "tqworm-server: database: %s\n", why.c_str());
    res.set_header("Retry-After", "5");
    send_error(res, 503, "the database is unreachable; try again later");
}

std::string client_addr(const httplib::Request& req) {
    if (opt.trust_proxy && req.has_header("X-Forwarded-For")) {
        std::string f = req.get_header_value("X-Forwarded-For");
        size_t comma = f.rfind(',');
        std::string last = comma == std::string::npos ? f : f.substr(comma + 1);
        size_t b = last.find_first_not_of(' ');
        return b == std::string::npos ? req.remote_addr : last.substr(b);
    }
    return req.remote_addr;
}

json state_json(srv_db& db, const srv_entry& e) {
    json j{{"id", e.id}, {"state", e.state}};
    if (e.state == "refused") j["reason"] = e.reason;
    if (e.state == "verified") {
        std::string why;
        j["rank"] = srv_rank(db, e, why);
        j["entry"] = entry_json(e);
        j["build"] = e.build;
        j["levels"] = e.levels;
    }
    return j;
}

// ---- the verification workers ----------------------------------------------------------

void worker_loop(int n) {
    char host[64] = "";
    gethostname(host, sizeof host - 1);
    std::string me = std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(n);
    int lease = int(opt.limits.seconds) + 30;
    while (!stopping) {
        std::string why;
        srv_db* db = thread_db(why);
        long long id = 0;
        std::string record, script;
        srv_entry e;
        int r = db ? srv_claim(*db, me, lease, id, record, script, e, why) : -1;
        if (r <= 0) {
            if (r < 0 && !opt.quiet)
                std::fprintf(stderr, "tqworm-server: verification queue: %s\n", why.c_str());
            std::unique_lock<std::mutex> lock(queue_mu);
            queue_cv.wait_for(lock, std::chrono::milliseconds(r < 0 ? 2000 : 1000));
            continue;
        }
        srv_verdict v = srv_verify(verifier, e.build == "V1.10" ? 1 : 0, record, script, e.score,
                                   e.level, e.steps);
        // The verdict is kept even through a short loss of the database: try until it is.
        for (int tries = 0; !stopping; tries++) {
            db = thread_db(why);
            if (db && srv_finish(*db, id, v.verified, v.reason, v.ms, why)) break;
            if (!opt.quiet)
                std::fprintf(stderr, "tqworm-server: verdict of %lld: %s\n", id, why.c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(200 * (tries + 1), 2000)));
        }
        verify_ms_total += v.ms;
        n_playbacks++;
        for (long long m = verify_ms_max; v.ms > m && !verify_ms_max.compare_exchange_weak(m, v.ms);) {
        }
        if (v.verified) {
            n_verified++;
        } else {
            n_refused++;
            count_refusal(v.reason);
        }
        if (!opt.quiet)
            std::fprintf(stderr, "tqworm-server: entry %lld %s in %lld ms%s%s\n", id,
                         v.verified ? "verified" : "refused", v.ms, v.verified ? "" : ": ",
                         v.reason.c_str());
        verdict_cv.notify_all();
    }
}

// ---- the API -----------------------------------------------------------------------------

void post_record(const httplib::Request& req, httplib::Response& res) {
    std::string record, script;
    if (req.is_multipart_form_data()) {
        if (req.has_file("record")) record = req.get_file_value("record").content;
        if (req.has_file("script")) script = req.get_file_value("script").content;
    } else {
        record = req.body;
    }
    srv_submission s;
    std::string why;
    n_submitted++;
    if (!srv_check(record, script, known, s, why)) {
        n_refused++;
        count_refusal(why);
        send_json(res, 422, json{{"state", "refused"}, {"reason", why}});
        return;
    }
    srv_db* db = thread_db(why);
    long long id = 0;
    bool fresh = false;
    if (!db || !srv_submit(*db, s, id, fresh, why)) {
        send_unavailable(res, why);
        return;
    }
    if (!fresh) n_duplicate++;
    queue_cv.notify_one();
    // ?wait=S: answer once the verdict is in, or after S seconds (30 at most) with pending.
    double wait = 0;
    if (req.has_param("wait")) wait = std::atof(req.get_param_value("wait").c_str());
    wait = std::clamp(wait, 0.0, 30.0);
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long long>(wait * 1000));
    srv_entry e;
    for (;;) {
        int r = srv_entry_get(*db, id, e, why);
        if (r < 0) {
            send_unavailable(res, why);
            return;
        }
        if (e.state != "pending" || std::chrono::steady_clock::now() >= deadline) break;
        std::unique_lock<std::mutex> lock(queue_mu);
        verdict_cv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                           std::chrono::milliseconds(250)));
    }
    json j = state_json(*db, e);
    j["duplicate"] = !fresh;
    send_json(res, e.state == "pending" ? 202 : 200, j);
}

bool parse_id(const std::string& s, long long& id) {
    if (s.empty() || s.size() > 18) return false;
    id = std::stoll(s);
    return true;
}

void get_state(const httplib::Request& req, httplib::Response& res) {
    long long id = 0;
    std::string why;
    if (!parse_id(req.matches[1], id)) return send_error(res, 404, "no such entry");
    srv_db* db = thread_db(why);
    srv_entry e;
    int r = db ? srv_entry_get(*db, id, e, why) : -1;
    if (r < 0) return send_unavailable(res, why);
    if (r == 0) return send_error(res, 404, "no such entry");
    send_json(res, 200, state_json(*db, e));
}

void get_record(const httplib::Request& req, httplib::Response& res, bool want_script) {
    long long id = 0;
    std::string why, record, script;
    if (!parse_id(req.matches[1], id)) return send_error(res, 404, "no such entry");
    srv_db* db = thread_db(why);
    int r = db ? srv_record_get(*db, id, record, script, why) : -1;
    if (r < 0) return send_unavailable(res, why);
    if (r == 0 || (want_script && script.empty()))
        return send_error(res, 404, "no verified entry of that id");
    res.set_content(want_script ? script : record,
                    want_script ? "text/plain; charset=windows-1251" : "application/octet-stream");
    res.set_header("Content-Disposition",
                   "attachment; filename=\"world" + std::to_string(id) +
                       (want_script ? ".txt\"" : ".tqr\""));
    res.set_header("Cache-Control", "public, max-age=86400, immutable");
}

void get_hall(const httplib::Request& req, httplib::Response& res) {
    std::string build = req.has_param("build") ? req.get_param_value("build") : "V1.11";
    char d[17];
    std::snprintf(d, sizeof d, "%016llx", static_cast<unsigned long long>(known.archive_digest));
    std::string levels = req.has_param("levels") ? req.get_param_value("levels") : d;
    int limit = req.has_param("limit") ? std::atoi(req.get_param_value("limit").c_str()) : 10;
    int offset = req.has_param("offset") ? std::atoi(req.get_param_value("offset").c_str()) : 0;
    limit = std::clamp(limit, 1, 100);
    offset = std::clamp(offset, 0, 1000000);
    std::string why;
    srv_db* db = thread_db(why);
    std::vector<srv_entry> rows;
    if (!db || !srv_hall(*db, build, levels, limit, offset, rows, why))
        return send_unavailable(res, why);
    json list = json::array();
    for (const srv_entry& e : rows) list.push_back(entry_json(e));
    send_json(res, 200, json{{"build", build}, {"levels", levels}, {"entries", list}});
}

void get_stats(httplib::Response& res) {
    std::string why;
    srv_db* db = thread_db(why);
    long long p = 0, v = 0, r = 0;
    bool db_ok = db && srv_counts(*db, p, v, r, why);
    json reasons = json::object();
    {
        std::lock_guard<std::mutex> lock(refused_mu);
        for (auto& [k, n] : refused_by_reason) reasons[k] = n;
    }
    long long done = n_playbacks;
    json j{{"process",
            {{"requests", n_requests.load()},
             {"submitted", n_submitted.load()},
             {"duplicates", n_duplicate.load()},
             {"verified", n_verified.load()},
             {"refused", n_refused.load()},
             {"refused_by_reason", reasons},
             {"playbacks", n_playbacks.load()},
             {"verification_ms_mean", done ? double(verify_ms_total) / double(done) : 0.0},
             {"verification_ms_max", verify_ms_max.load()}}}};
    if (db_ok)
        j["database"] = {{"pending", p}, {"verified", v}, {"refused", r}};
    else
        j["database"] = nullptr;
    send_json(res, 200, j);
}

void get_levels(httplib::Response& res) {
    char d[17];
    std::snprintf(d, sizeof d, "%016llx", static_cast<unsigned long long>(known.archive_digest));
    json builds = json::array();
    if (known.builds[0]) builds.push_back("V1.11");
    if (known.builds[1]) builds.push_back("V1.10");
    send_json(res, 200, json{{"builds", builds}, {"levels", d}});
}

// ---- start-up ----------------------------------------------------------------------------

void usage(std::FILE* to) {
    std::fprintf(to,
        "usage: tqworm-server --database URL --archive FILE [options]\n"
        "  --listen ADDRESS:PORT   where to listen (default 127.0.0.1:8080)\n"
        "  --database URL          sqlite:FILE (made on first start) or postgresql://...\n"
        "  --archive FILE          the tq.rhf whose levels the server knows\n"
        "  --site DIR              the built web page, served at / (the hall at /world.html)\n"
        "  --verifier PROGRAM      the headless program that plays records back (default:\n"
        "                          tqworm-headless beside this program)\n"
        "  --verifier110 PROGRAM   the same for the V1.10 build (default: tqworm110-headless\n"
        "                          beside this program, when there; none: not played)\n"
        "  --work DIR              scratch folder for playbacks (default: a folder in /tmp)\n"
        "  --workers N             playbacks at once (default: half the cores; 0: none in\n"
        "                          this process, another one sharing the database plays)\n"
        "  --threads N             requests served at once (default: 16)\n"
        "  --verify-time SECONDS   time limit of one playback (default 30)\n"
        "  --verify-memory MB      memory limit of one playback (default 512, 0 none)\n"
        "  --rate-submit N         submissions a minute per address (default 30, 0 no limit)\n"
        "  --rate-read N           reads a minute per address (default 600, 0 no limit)\n"
        "  --read-timeout SECONDS  how long a client may take to send a request (default 10)\n"
        "  --trust-proxy           take the client's address from X-Forwarded-For (only\n"
        "                          behind a reverse proxy that sets it)\n"
        "  --quiet                 no line per request\n"
        "  --help, --version\n");
}

bool parse_args(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tqworm-server: %s needs a value\n", a.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--version") {
            std::printf("%s\n", VERSION_TEXT);
            std::exit(0);
        } else if (a == "--listen") {
            if (!value(v)) return false;
            size_t colon = v.rfind(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "tqworm-server: --listen takes ADDRESS:PORT\n");
                return false;
            }
            opt.host = v.substr(0, colon);
            if (opt.host.size() > 2 && opt.host.front() == '[') opt.host = opt.host.substr(1, opt.host.size() - 2);
            opt.port = std::atoi(v.c_str() + colon + 1);
            if (opt.port < 0 || opt.port > 65535) {
                std::fprintf(stderr, "tqworm-server: no port %s\n", v.c_str() + colon + 1);
                return false;
            }
        } else if (a == "--database") {
            if (!value(opt.database)) return false;
        } else if (a == "--site") {
            if (!value(opt.site)) return false;
        } else if (a == "--archive") {
            if (!value(opt.archive)) return false;
        } else if (a == "--verifier") {
            if (!value(opt.verifier[0])) return false;
        } else if (a == "--verifier110") {
            if (!value(opt.verifier[1])) return false;
        } else if (a == "--work") {
            if (!value(opt.work_dir)) return false;
        } else if (a == "--workers") {
            if (!value(v)) return false;
            opt.workers = std::atoi(v.c_str());
        } else if (a == "--threads") {
            if (!value(v)) return false;
            opt.threads = std::atoi(v.c_str());
        } else if (a == "--verify-time") {
            if (!value(v)) return false;
            opt.limits.seconds = std::atof(v.c_str());
        } else if (a == "--verify-memory") {
            if (!value(v)) return false;
            opt.limits.memory_mb = std::atoll(v.c_str());
        } else if (a == "--rate-submit") {
            if (!value(v)) return false;
            opt.rate_submit = std::atof(v.c_str());
        } else if (a == "--rate-read") {
            if (!value(v)) return false;
            opt.rate_read = std::atof(v.c_str());
        } else if (a == "--read-timeout") {
            if (!value(v)) return false;
            opt.read_timeout = std::max(1, std::atoi(v.c_str()));
        } else if (a == "--trust-proxy") {
            opt.trust_proxy = true;
        } else if (a == "--quiet") {
            opt.quiet = true;
        } else {
            std::fprintf(stderr, "tqworm-server: unknown option %s (see --help)\n", a.c_str());
            return false;
        }
    }
    if (opt.database.empty() || opt.archive.empty()) {
        std::fprintf(stderr, "tqworm-server: --database and --archive are needed (see --help)\n");
        return false;
    }
    if (opt.limits.seconds <= 0) opt.limits.seconds = 30;
    return true;
}

std::string self_dir() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    if (!parse_args(argc, argv)) return 2;
    // The level data the server knows: the archive's LEVELS.DAT, by the digest a record keeps.
    if (!rhf_open(opt.archive.c_str()) || rhf_load() != 0) {
        std::fprintf(stderr, "tqworm-server: %s: not a readable game archive\n",
                     opt.archive.c_str());
        return 1;
    }
    uint32_t size = 0;
    const uint8_t* levels = rhf_find_sized("LEVELS.DAT", &size);
    if (!levels) {
        std::fprintf(stderr, "tqworm-server: %s: no LEVELS.DAT\n", opt.archive.c_str());
        return 1;
    }
    known.archive_digest = rp_digest(levels, size);
    rhf_close();

    std::string dir = self_dir();
    if (opt.verifier[0].empty()) opt.verifier[0] = dir + "/tqworm-headless";
    if (opt.verifier[1].empty() && access((dir + "/tqworm110-headless").c_str(), X_OK) == 0)
        opt.verifier[1] = dir + "/tqworm110-headless";
    for (int b = 0; b < 2; b++) {
        if (opt.verifier[b] == "none") opt.verifier[b].clear();
        if (opt.verifier[b].empty()) continue;
        if (access(opt.verifier[b].c_str(), X_OK) != 0) {
            std::fprintf(stderr, "tqworm-server: %s: cannot run it\n", opt.verifier[b].c_str());
            return 1;
        }
        verifier.program[b] = fs::absolute(opt.verifier[b]).string();
        known.builds[b] = true;
    }
    known.builds[1] = !verifier.program[1].empty();
    verifier.archive = fs::absolute(opt.archive).string();
    verifier.limits = opt.limits;
    if (opt.work_dir.empty())
        opt.work_dir = (fs::temp_directory_path() / ("tqworm-server-" + std::to_string(getpid())))
                           .string();
    std::error_code ec;
    fs::create_directories(opt.work_dir, ec);
    verifier.work_dir = fs::absolute(opt.work_dir).string();

    // One SQLite file is served by one process (it also gives back the claims a killed one
    // left); several processes share a PostgreSQL database instead.
    db_url = opt.database;
    int lock_fd = -1;
    if (db_url.rfind("sqlite:", 0) == 0) {
        std::string lock = db_url.substr(7) + ".lock";
        lock_fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock_fd < 0 || flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
            std::fprintf(stderr,
                         "tqworm-server: %s is served by another process (use PostgreSQL for "
                         "several)\n",
                         db_url.substr(7).c_str());
            return 1;
        }
    }
    {
        std::string why;
        std::unique_ptr<srv_db> db = srv_db_open(db_url, why);
        if (!db || !srv_migrate(*db, why) ||
            (lock_fd >= 0 && !srv_release_claims(*db, why))) {
            std::fprintf(stderr, "tqworm-server: %s: %s\n", srv_db_safe_url(db_url).c_str(),
                         why.c_str());
            return 1;
        }
    }

    // SIGTERM and SIGINT end the server in order; no thread but the waiter takes them.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    signal(SIGPIPE, SIG_IGN);

    httplib::Server svr;
    int threads = opt.threads > 0 ? opt.threads : 16;
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    svr.set_payload_max_length(2 * 64 * 1024 + 4096);
    svr.set_read_timeout(opt.read_timeout, 0);
    svr.set_write_timeout(10, 0);
    svr.set_keep_alive_max_count(100);
    svr.set_keep_alive_timeout(5);

    static srv_rate submit_rate(opt.rate_submit, opt.burst_submit);
    static srv_rate read_rate(opt.rate_read, opt.burst_read);
    static thread_local std::chrono::steady_clock::time_point started;
    svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        started = std::chrono::steady_clock::now();
        n_requests++;
        int retry = 0;
        bool submit = req.method == "POST";
        if (!(submit ? submit_rate : read_rate).take(client_addr(req), retry)) {
            res.set_header("Retry-After", std::to_string(retry));
            send_error(res, 429, "too many requests; try again later");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        if (opt.quiet) return;
        long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
        // The path alone: a query may hold what a client typed.
        std::fprintf(stderr, "%s %s %s %d %zu %lldms\n", client_addr(req).c_str(),
                     req.method.c_str(), req.path.c_str(), res.status, res.body.size(), ms);
    });

    svr.Post("/api/records", post_record);
    svr.Get(R"(/api/records/(\d+)/state)",
            [](const httplib::Request& q, httplib::Response& r) { get_state(q, r); });
    svr.Get(R"(/api/records/(\d+))",
            [](const httplib::Request& q, httplib::Response& r) { get_record(q, r, false); });
    svr.Get(R"(/api/records/(\d+)/script)",
            [](const httplib::Request& q, httplib::Response& r) { get_record(q, r, true); });
    svr.Get("/api/hall", get_hall);
    svr.Get("/api/levels", [](const httplib::Request&, httplib::Response& r) { get_levels(r); });
    svr.Get("/api/stats", [](const httplib::Request&, httplib::Response& r) { get_stats(r); });
    svr.Get("/world.html", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(SRV_WORLD_PAGE, "text/html; charset=utf-8");
    });
    if (!opt.site.empty() && !svr.set_mount_point("/", opt.site)) {
        std::fprintf(stderr, "tqworm-server: %s: no such folder\n", opt.site.c_str());
        return 1;
    }
    svr.set_file_request_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        // The game's page looks for this before it offers to send games here.
        res.set_header("X-Tqworm-World", "1");
    });

    int workers = opt.workers >= 0 ? opt.workers
                                   : std::max(1, int(std::thread::hardware_concurrency() / 2));
    std::vector<std::thread> pool;
    for (int i = 0; i < workers; i++) pool.emplace_back(worker_loop, i);

    std::thread waiter([&svr, &sigs] {
        int s = 0;
        sigwait(&sigs, &s);
        stopping = true;
        svr.stop();
    });
    int port = opt.port;
    if (port == 0) {
        port = svr.bind_to_any_port(opt.host);
    } else if (!svr.bind_to_port(opt.host, port)) {
        port = -1;
    }
    if (port < 0) {
        std::fprintf(stderr, "tqworm-server: cannot listen on %s:%d\n", opt.host.c_str(),
                     opt.port);
        stopping = true;
        queue_cv.notify_all();
        for (std::thread& t : pool) t.join();
        kill(getpid(), SIGTERM);
        waiter.join();
        return 1;
    }
    std::printf("tqworm-server: listening on http://%s:%d/ (%s, %d playbacks at once; %s)\n",
                opt.host.c_str(), port, srv_db_safe_url(db_url).c_str(), workers,
                srv_sandbox_text().c_str());
    std::fflush(stdout);
    svr.listen_after_bind();
    stopping = true;
    queue_cv.notify_all();
    for (std::thread& t : pool) t.join();
    if (waiter.joinable()) {
        kill(getpid(), SIGTERM);
        waiter.join();
    }
    fs::remove_all(opt.work_dir, ec);
    return 0;
}
