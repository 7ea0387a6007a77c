// plat_http_post through cpp-httplib (with OpenSSL for https): the desktop backends on Linux.
// Not in common/ itself, which every backend compiles: src/CMakeLists.txt adds it to the
// backends that send when the library is there.
#include <httplib.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

int plat_http_post(const char* url, const char* content_type, const uint8_t* body, size_t n,
                   uint32_t timeout_s, char* answer, size_t cap, size_t* got) {
    if (got) *got = 0;
    if (!url) return 1;
    // scheme://host[:port] goes to the client; the rest (path and query) is the request's.
    std::string u = url;
    size_t scheme = u.find("://");
    if (scheme == std::string::npos) return 0;
    std::string kind = u.substr(0, scheme);
    if (kind != "http" && kind != "https") return 0;
    size_t slash = u.find('/', scheme + 3);
    std::string origin = slash == std::string::npos ? u : u.substr(0, slash);
    std::string path = slash == std::string::npos ? "/" : u.substr(slash);
    if (origin.size() == scheme + 3) return 0;
    try {
        httplib::Client cli(origin);
        if (!cli.is_valid()) return 0;
        cli.set_connection_timeout(time_t(timeout_s), 0);
        cli.set_read_timeout(time_t(timeout_s), 0);
        cli.set_write_timeout(time_t(timeout_s), 0);
        cli.set_follow_location(false);
        httplib::Result r = cli.Post(path, reinterpret_cast<const char*>(body), n, content_type);
        if (!r) return 0;
        size_t len = r->body.size() < cap ? r->body.size() : cap;
        if (len) std::memcpy(answer, r->body.data(), len);
        if (got) *got = len;
        return r->status > 0 ? r->status : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
