// tqtool submit: sends a game record (and the level script it was made on) to a world hall
// of fame server, waits for its verdict and prints it: the rank, or why it was refused.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tool.h"

#ifdef TQ_HAVE_HTTP
#include <httplib.h>

#include <nlohmann/json.hpp>

// Uploads a game record in one blocking HTTP POST and turns the JSON reply into a message and an
// exit code. The files are read whole into memory and the server URL is split before anything is
// sent, so bad arguments or unreadable files fail without touching the network. The reply's
// "state" then picks the outcome: 0 for verified or pending, 1 for a refusal or a failed exchange,
// while 2 is kept for bad usage or a bad address. Without TQ_HAVE_HTTP a stub of the same name
// takes over, so the command is registered in either build.
static bool read_whole(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

static int run_submit(int argc, char** argv) {
    const char* file = nullptr;
    const char* script_file = nullptr;
    std::string server;
    // An unknown option, a second file name or an option lacking its value falls to the last
    // branch, which clears file and ends the loop, so the check below prints the usage.
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--server") && i + 1 < argc)
            server = argv[++i];
        else if (!std::strcmp(argv[i], "--script") && i + 1 < argc)
            script_file = argv[++i];
        else if (!file && argv[i][0] != '-')
            file = argv[i];
        else
            file = nullptr, i = argc;
    }
    if (!file || server.empty()) {
        std::fprintf(stderr, "usage: tqtool submit FILE.tqr --server URL [--script LEVELS.txt]\n");
        return 2;
    }
    std::string record, script;
    if (!read_whole(file, record)) {
        std::fprintf(stderr, "tqtool: %s: cannot be read\n", file);
        return 1;
    }
    if (script_file && !read_whole(script_file, script)) {
        std::fprintf(stderr, "tqtool: %s: cannot be read\n", script_file);
        return 1;
    }
    // http://host:port/prefix: the client takes the scheme, host and port; the prefix (a
    // server behind a reverse proxy) goes before /api.
    size_t scheme = server.find("://");
    size_t slash = server.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    std::string origin = slash == std::string::npos ? server : server.substr(0, slash);
    std::string prefix = slash == std::string::npos ? "" : server.substr(slash);
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    httplib::Client cli(origin);
    if (!cli.is_valid()) {
        std::fprintf(stderr, "tqtool: %s: not a server address (http://HOST:PORT/)\n",
                     server.c_str());
        return 2;
    }
    cli.set_connection_timeout(10, 0);
    // Must stay above the wait=30 in the query, or a server holding its reply that long would be
    // cut off.
    cli.set_read_timeout(40, 0);
    std::string path = prefix + "/api/records?wait=30";
    httplib::MultipartFormDataItems items;
    if (!script.empty()) {
        items.resize(2);
        items[0].name = "record";
        items[0].content = record;
        items[0].filename = "game.tqr";
        items[0].content_type = "application/octet-stream";
        items[1].name = "script";
        items[1].content = script;
        items[1].filename = "levels.txt";
        items[1].content_type = "text/plain";
    }
    httplib::Result r = script.empty() ? cli.Post(path.c_str(), record, "application/octet-stream")
                                       : cli.Post(path.c_str(), items);
    // False only when no HTTP response arrived; an error status still passes, so its JSON body can
    // be reported below.
    if (!r) {
        std::fprintf(stderr, "tqtool: %s: no answer (%s); the record is kept, send it again later\n",
                     server.c_str(), httplib::to_string(r.error()).c_str());
        return 1;
    }
    // The final false turns off parse exceptions: a malformed body gives a discarded value
    // instead.
    nlohmann::json j = nlohmann::json::parse(r->body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        std::fprintf(stderr, "tqtool: %s answered %d, not as a hall of fame server would\n",
                     server.c_str(), r->status);
        return 1;
    }
    std::string state = j.value("state", "");
    if (state == "verified") {
        std::printf("verified: %s, score %lld, rank %lld (entry %lld)%s\n",
                    j["entry"].value("name", "").c_str(), j["entry"].value("score", 0LL),
                    j.value("rank", 0LL), j.value("id", 0LL),
                    j.value("duplicate", false) ? ", sent before" : "");
        return 0;
    }
    if (state == "pending") {
        std::printf("pending: entry %lld is still being played back; ask again with\n"
                    "  %s%s/api/records/%lld/state\n",
                    j.value("id", 0LL), origin.c_str(), prefix.c_str(), j.value("id", 0LL));
        return 0;
    }
    if (state == "refused") {
        std::fprintf(stderr, "tqtool: refused: %s\n", j.value("reason", "").c_str());
        return 1;
    }
    // A missing or unknown state also ends here.
    std::fprintf(stderr, "tqtool: %s: %s\n", server.c_str(),
                 j.value("error", "an answer without a verdict").c_str());
    return 1;
}
#else
static int run_submit(int, char**) {
    std::fprintf(stderr, "tqtool: this build cannot send records (built without an HTTP "
                         "client)\n");
    return 1;
}
#endif

// Registration runs during static initialization, before main.
TQ_TOOL_COMMAND("submit", "submit FILE.tqr --server URL [--script LEVELS.txt]", run_submit);
