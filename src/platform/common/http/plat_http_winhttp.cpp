// plat_http_post through WinHTTP: the Windows build's desktop backends (winhttp.lib, which
// mingw-w64 has). Added by src/CMakeLists.txt as the Linux one is.
#include <windows.h>
#include <winhttp.h>

#include <cstring>
#include <iterator>
#include <string>

#include "platform/platform.h"

namespace {

// Converts UTF-8 to UTF-16 in two calls: the first only measures, the second fills the string. The
// length is passed explicitly, so no terminator is counted, and an empty input gives an empty
// result.
std::wstring plat_wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// Closes a WinHTTP handle when it goes out of scope.
struct plat_handle {
    HINTERNET h = nullptr;
    ~plat_handle() {
        if (h) WinHttpCloseHandle(h);
    }
};

}  // namespace

// Returns the HTTP status, or 0 when any step before reading the answer's body fails; *got stays 0
// on those paths. A null url gets 1 before any request is made.
int plat_http_post(const char* url, const char* content_type, const uint8_t* body, size_t n,
                   uint32_t timeout_s, char* answer, size_t cap, size_t* got) {
    if (got) *got = 0;
    if (!url) return 1;
    std::wstring wurl = plat_wide(url);
    // WinHttpCrackUrl copies the parts into these arrays; a part that does not fit with its
    // terminator makes it fail, so the call returns 0.
    wchar_t host[256] = {}, path[2048] = {}, extra[2048] = {};
    URL_COMPONENTS uc = {};
    uc.dwStructSize = sizeof uc;
    uc.lpszHostName = host;
    uc.dwHostNameLength = DWORD(std::size(host));
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = DWORD(std::size(path));
    uc.lpszExtraInfo = extra;
    uc.dwExtraInfoLength = DWORD(std::size(extra));
    if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &uc)) return 0;
    if (uc.nScheme != INTERNET_SCHEME_HTTP && uc.nScheme != INTERNET_SCHEME_HTTPS) return 0;
    // Destroyed in reverse order on every return: request, then connection, then session.
    plat_handle session, connection, request;
    session.h = WinHttpOpen(L"tqworm", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session.h) return 0;
    int ms = int(timeout_s * 1000);
    // The limit applies separately to resolving, connecting, sending and receiving, so the whole
    // call can outlast timeout_s.
    WinHttpSetTimeouts(session.h, ms, ms, ms, ms);
    connection.h = WinHttpConnect(session.h, host, uc.nPort, 0);
    if (!connection.h) return 0;
    // The query is split off by the parse and must be joined again: "/a" and "?b=1" become
    // "/a?b=1".
    std::wstring target = std::wstring(path) + extra;
    request.h = WinHttpOpenRequest(connection.h, L"POST", target.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   uc.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (!request.h) return 0;
    // Redirects are not followed, so a 3xx status reaches the caller as it is.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    std::wstring headers = L"Content-Type: " + plat_wide(content_type) + L"\r\n";
    // A header length of -1 lets WinHTTP measure the terminated string itself.
    if (!WinHttpSendRequest(request.h, headers.c_str(), DWORD(-1), const_cast<uint8_t*>(body),
                            DWORD(n), DWORD(n), 0) ||
        !WinHttpReceiveResponse(request.h, nullptr))
        return 0;
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return 0;
    size_t len = 0;
    char buf[4096];
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request.h, buf, sizeof buf, &read) || read == 0) break;
        // Bytes beyond cap are read but dropped. With cap 5000 and two full reads, 4096 and then
        // 904 bytes are kept; after that take is 0.
        size_t take = read < cap - len ? read : cap - len;
        if (take) std::memcpy(answer + len, buf, take);
        len += take;
    }
    if (got) *got = len;
    return int(status);
}
