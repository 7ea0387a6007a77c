// The world hall of fame's sender: the kept records in tosend/ go to the named server, oldest
// first, from a thread of its own; each answer (listed with its rank, still being checked,
// refused) takes the record out of the folder, and no answer (no server, its database down,
// too many requests) leaves it there for later.
#include "frontend/send.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "shell/console.h"
#include "shell/cmdline.h"
#include "shell/settings.h"

const uint8_t* (*hs_script_hook)(size_t* n) = nullptr;

namespace {

constexpr const char* HS_SEND_FILE = "tqserver.txt";
constexpr const char* HS_SEND_DIR = "tosend";
constexpr size_t HS_URL_MAX = 512;
constexpr size_t HS_KEPT_MAX = 1 << 20;  // a kept file read back (the server takes 64 KB)
constexpr uint32_t HS_TIMEOUT_S = 30;     // each step of a send: connect, write, answer

enum : uint8_t { HS_SENT_NONE, HS_SENT_GOING, HS_SENT_RANK, HS_SENT_PENDING, HS_SENT_REFUSED,
                 HS_SENT_LATER };

// The sender's state, shared with its thread under the lock. Made once and never freed: the
// thread may still be in a send while the program's statics are torn down at its end.
struct hs_sender {
    std::mutex lock;
    std::condition_variable wake_up;
    std::string url;     // the server, without '/' at its end
    std::string folder;  // tosend/ beside the settings, with its separator
    bool wake = false, stop = false, done = false;
    std::string current;  // this run's last entry (its file's name without .tqr)
    uint8_t state = HS_SENT_NONE;
    long long rank = 0;
    std::string reason;
    uint32_t version = 0;
};
hs_sender* hs_sender_of_run = nullptr;  // null while no server is named

std::filesystem::path hs_path(const std::string& p) {
    return std::filesystem::path(std::u8string(p.begin(), p.end()));
}

bool hs_read(const std::string& path, std::string& out) {
    std::ifstream in(hs_path(path), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out.size() <= HS_KEPT_MAX;
}

// The value of "key" in a flat JSON object: a string (escapes read, anything beyond ASCII
// as '?') or a number's text. false when the key is not there.
bool hs_json_field(const std::string& j, const char* key, std::string& out) {
    // The key is the quoted word that a ':' follows (the same word as a value has none).
    std::string k = std::string("\"") + key + "\"";
    size_t at = 0;
    for (size_t from = 0;; from = at) {
        at = j.find(k, from);
        if (at == std::string::npos) return false;
        at += k.size();
        while (at < j.size() && std::strchr(" \t\n\r", j[at]) && j[at]) at++;
        if (at < j.size() && j[at] == ':') break;
    }
    at++;
    while (at < j.size() && std::strchr(" \t\n\r", j[at]) && j[at]) at++;
    out.clear();
    if (at < j.size() && j[at] == '"') {
        for (at++; at < j.size() && j[at] != '"'; at++) {
            char c = j[at];
            if (c == '\\' && at + 1 < j.size()) {
                c = j[++at];
                if (c == 'u') at += 4, c = '?';
                else if (c == 'n' || c == 't' || c == 'r') c = ' ';
            }
            out += (c >= 0x20 && c < 0x7F) ? c : '?';
        }
        return true;
    }
    while (at < j.size() && (std::isalnum(uint8_t(j[at])) || j[at] == '-' || j[at] == '.'))
        out += j[at++];
    return !out.empty();
}

void hs_set_state(hs_sender* s, const std::string& name, uint8_t state, long long rank,
                  const std::string& reason) {
    std::lock_guard<std::mutex> g(s->lock);
    if (name != s->current) return;
    s->state = state;
    s->rank = rank;
    s->reason = reason;
    s->version++;
}

// Sends one kept record; false when no answer came and it stays kept.
bool hs_send_one(hs_sender* s, const std::string& name) {
    std::string record, script;
    if (!hs_read(s->folder + name + ".tqr", record)) {
        std::error_code ec;
        std::filesystem::remove(hs_path(s->folder + name + ".tqr"), ec);
        return true;
    }
    bool with_script = hs_read(s->folder + name + ".txt", script) && !script.empty();
    std::string body, type = "application/octet-stream";
    if (with_script) {
        // A boundary that neither part holds.
        std::string b = "tqworm-" + name;
        while (record.find(b) != std::string::npos || script.find(b) != std::string::npos)
            b += "x";
        type = "multipart/form-data; boundary=" + b;
        body = "--" + b +
               "\r\nContent-Disposition: form-data; name=\"record\"; filename=\"game.tqr\"\r\n"
               "Content-Type: application/octet-stream\r\n\r\n" +
               record + "\r\n--" + b +
               "\r\nContent-Disposition: form-data; name=\"script\"; filename=\"levels.txt\"\r\n"
               "Content-Type: text/plain\r\n\r\n" +
               script + "\r\n--" + b + "--\r\n";
    } else {
        body = record;
    }
    std::string url = s->url + "/api/records?wait=10";
    char answer[4096];
    size_t got = 0;
    int status = plat_http_post(url.c_str(), type.c_str(), reinterpret_cast<const uint8_t*>(body.data()),
                                body.size(), HS_TIMEOUT_S, answer, sizeof answer, &got);
    std::string j(answer, got), state, reason, rank;
    hs_json_field(j, "state", state);
    bool definite = (status >= 200 && status < 300 && !state.empty()) ||
                    (status >= 400 && status < 500 && status != 408 && status != 429);
    if (!definite) {
        hs_set_state(s, name, HS_SENT_LATER, 0, "");
        std::fprintf(stderr, "tqworm: %s: %s; kept in %s for the next start\n", s->url.c_str(),
                     status > 0 ? ("answered " + std::to_string(status)).c_str() : "no answer",
                     HS_SEND_DIR);
        return false;
    }
    std::error_code ec;
    std::filesystem::remove(hs_path(s->folder + name + ".txt"), ec);
    std::filesystem::remove(hs_path(s->folder + name + ".tqr"), ec);
    std::string id = "?";
    hs_json_field(j, "id", id);
    if (state == "verified" && hs_json_field(j, "rank", rank)) {
        hs_set_state(s, name, HS_SENT_RANK, std::atoll(rank.c_str()), "");
        std::fprintf(stderr, "tqworm: %s: sent, rank %s (entry %s)\n", s->url.c_str(),
                     rank.c_str(), id.c_str());
    } else if (state == "pending" || state == "verified") {
        hs_set_state(s, name, HS_SENT_PENDING, 0, "");
        std::fprintf(stderr, "tqworm: %s: sent, being checked (entry %s)\n", s->url.c_str(),
                     id.c_str());
    } else {
        if (!hs_json_field(j, "reason", reason) && !hs_json_field(j, "error", reason))
            reason = "answer " + std::to_string(status);
        hs_set_state(s, name, HS_SENT_REFUSED, 0, reason);
        std::fprintf(stderr, "tqworm: %s refused %s.tqr: %s\n", s->url.c_str(), name.c_str(),
                     reason.c_str());
    }
    return true;
}

// One pass over the kept records, oldest first (their names begin with the time), until one
// gets no answer: the rest would get none either.
void hs_send_pass(hs_sender* s) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(hs_path(s->folder), ec)) {
        std::u8string f = e.path().filename().u8string();
        std::string n(f.begin(), f.end());
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".tqr") == 0)
            names.push_back(n.substr(0, n.size() - 4));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        if (!hs_send_one(s, n)) return;
}

void hs_send_thread(hs_sender* s) {
    // A pass at the start (what earlier runs kept) and one for each entry handed over, even
    // when the end came first (the thread may start late): the end's wait bounds it.
    std::unique_lock<std::mutex> g(s->lock);
    for (bool first = true;;) {
        if (first || s->wake) {
            first = false;
            s->wake = false;
            g.unlock();
            hs_send_pass(s);
            g.lock();
            continue;
        }
        if (s->stop) break;
        s->wake_up.wait(g, [s] { return s->wake || s->stop; });
    }
    s->done = true;
    s->wake_up.notify_all();
}

// The first line of tqserver.txt that is neither empty nor a comment ('#'), trimmed.
std::string hs_file_url() {
    std::string text;
    if (!hs_read(settings_file_path(HS_SEND_FILE), text)) return "";
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && std::strchr(" \t\r", line.back())) line.pop_back();
        size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string::npos || line[lead] == '#') continue;
        return line.substr(lead);
    }
    return "";
}

}  // namespace

bool hs_send_url_check(std::string& url, std::string& why) {
    if (url.size() > HS_URL_MAX) {
        why = "longer than " + std::to_string(HS_URL_MAX) + " characters";
        return false;
    }
    for (char c : url)
        if (uint8_t(c) <= 0x20 || uint8_t(c) >= 0x7F) {
            why = "a space, a control character or a letter beyond ASCII in it";
            return false;
        }
    size_t colon = url.find("://");
    std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
    for (char& c : scheme) c = char(std::tolower(uint8_t(c)));
    if (scheme != "http" && scheme != "https") {
        why = "not an http:// or https:// address";
        return false;
    }
    size_t host_at = colon + 3;
    size_t path_at = url.find_first_of("/?#", host_at);
    std::string host = url.substr(host_at, path_at == std::string::npos ? std::string::npos
                                                                        : path_at - host_at);
    if (host.find('@') != std::string::npos) {
        why = "a user or password in it (the game sends none)";
        return false;
    }
    if (url.find_first_of("?#", host_at) != std::string::npos) {
        why = "a query or fragment in it (give the server's address only)";
        return false;
    }
    // host, host:port, [v6] or [v6]:port.
    std::string name = host, port;
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) name.clear();
        else {
            name = host.substr(1, close - 1);
            if (close + 1 < host.size()) {
                if (host[close + 1] != ':') name.clear();
                port = host.substr(close + 2);
                if (port.empty()) name.clear();
            }
        }
        if (name.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) name.clear();
    } else if (size_t c = host.find(':'); c != std::string::npos) {
        name = host.substr(0, c);
        port = host.substr(c + 1);
        if (port.empty()) name.clear();
    }
    if (name.empty() ||
        (host[0] != '[' && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                               std::string::npos) ||
        port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
        (!port.empty() && std::atol(port.c_str()) > 65535)) {
        why = "no host (and port) that an address can have";
        return false;
    }
    url = scheme + url.substr(colon);
    while (url.size() > host_at && url.back() == '/') url.pop_back();
    return true;
}

void hs_send_start() {
    std::string url, from;
    if (cmdline_server_set) {
        url = cmdline_server;
        from = "-server";
        if (url == "off") return;
    } else {
        url = hs_file_url();
        from = settings_file_path(HS_SEND_FILE);
    }
    if (url.empty()) return;
    std::string why;
    if (!hs_send_url_check(url, why)) {
        con_printf("* %s: not a server address: nothing is sent\n", from.c_str());
        std::fprintf(stderr, "tqworm: %s: %s: %s; no game is sent\n", from.c_str(), url.c_str(),
                     why.c_str());
        return;
    }
    if (plat_http_post(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr) < 0) {
        std::fprintf(stderr, "tqworm: this build cannot send games to %s; none is sent\n",
                     url.c_str());
        return;
    }
    hs_sender* s = new hs_sender;
    s->url = url;
    s->folder = settings_file_path(HS_SEND_DIR) + "/";
    con_printf("* world hall of fame: %s\n", url.c_str());
    try {
        std::thread(hs_send_thread, s).detach();
    } catch (const std::system_error&) {
        std::fprintf(stderr, "tqworm: no thread to send games with; none is sent\n");
        delete s;
        return;
    }
    hs_sender_of_run = s;
}

void hs_send_entry(const rp_record& rec) {
    hs_sender* s = hs_sender_of_run;
    if (!s) return;
    std::vector<uint8_t> bytes = rp_bytes(rec);
    // Named by the time, so that the oldest goes first, and the record's digest.
    char name[64];
    std::snprintf(name, sizeof name, "%010u-%016llx", unsigned(plat_calendar_time()),
                  static_cast<unsigned long long>(rp_digest(bytes.data(), bytes.size())));
    std::string dir = std::string(HS_SEND_DIR) + "/";
    std::error_code ec;
    std::filesystem::create_directories(hs_path(s->folder), ec);
    // The script first: a kept record is whole with what it needs.
    size_t n = 0;
    const uint8_t* script = hs_script_hook && rec.head.levels_kind == RP_LEVELS_SCRIPT
                                ? hs_script_hook(&n)
                                : nullptr;
    if (script && rp_digest(script, n) != rec.head.levels_digest) script = nullptr;
    bool kept = (!script || settings_save_file((dir + name + ".txt").c_str(), script, n)) &&
                settings_save_file((dir + name + ".tqr").c_str(), bytes.data(), bytes.size());
    std::lock_guard<std::mutex> g(s->lock);
    s->current = name;
    s->state = kept ? HS_SENT_GOING : HS_SENT_NONE;
    s->version++;
    s->wake = true;
    s->wake_up.notify_all();
}

uint32_t hs_send_line(std::string& text, uint8_t* color) {
    hs_sender* s = hs_sender_of_run;
    text.clear();
    if (!s) return 0;
    std::lock_guard<std::mutex> g(s->lock);
    *color = 163;
    switch (s->state) {
        case HS_SENT_GOING:
            text = "WORLD HALL OF FAME: SENDING...";
            break;
        case HS_SENT_RANK:
            text = "WORLD HALL OF FAME: RANK " + std::to_string(s->rank);
            break;
        case HS_SENT_PENDING:
            text = "WORLD HALL OF FAME: SENT, BEING CHECKED";
            break;
        case HS_SENT_REFUSED:
            text = "WORLD HALL OF FAME: REFUSED, " + s->reason;
            *color = 52;
            break;
        case HS_SENT_LATER:
            text = "WORLD HALL OF FAME: NOT REACHED, WILL BE SENT LATER";
            *color = 52;
            break;
        default:
            break;
    }
    for (char& c : text) c = char(std::toupper(uint8_t(c)));
    return s->version;
}

void hs_send_stop() {
    hs_sender* s = hs_sender_of_run;
    if (!s) return;
    std::unique_lock<std::mutex> g(s->lock);
    s->stop = true;
    s->wake_up.notify_all();
    // The pass under way gets five seconds to finish; what it has not sent by then stays
    // kept (a record leaves the folder only once answered).
    s->wake_up.wait_for(g, std::chrono::seconds(5), [s] { return s->done; });
}
