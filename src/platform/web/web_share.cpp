// The web backend's side of links and drops: files dropped on the page or chosen with its
// file button (written into the page's file system by web_share.js), the line beside the
// picture for a refusal, and links unpacked by the browser's own DecompressionStream.
#include <emscripten.h>

#include <vector>
#include <string>

#include "platform/platform.h"
#include "platform/web/web_state.h"

extern "C" {
void web_share_install();  // the page's share panel, file button and drop handling
void web_notice(const char* line);
// Unpacks a whole zlib stream with the browser's DecompressionStream (the program waits);
// as plat_inflate answers.
int web_inflate(const uint8_t* in, size_t n, uint8_t* out, size_t cap, size_t* got);
}

// Files the page has put in its file system for the program, not yet taken.
static std::vector<std::string> dropped;
static std::string drop_taken;
// The page writes the path of a file it has put there before it calls web_dropped.
static char drop_path[512];

extern "C" EMSCRIPTEN_KEEPALIVE char* web_drop_path() {
    return drop_path;
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_dropped() {
    drop_path[sizeof drop_path - 1] = 0;
    dropped.emplace_back(drop_path);
    web_push_message(PLAT_MSG_DROP, 0);
}

const char* plat_drop_take() {
    if (dropped.empty()) return nullptr;
    drop_taken = std::move(dropped.front());
    dropped.erase(dropped.begin());
    return drop_taken.c_str();
}

void plat_notice(const char* line) {
    web_notice(line);
}

// The page makes its links itself, with CompressionStream.
size_t plat_deflate(const uint8_t*, size_t, uint8_t*, size_t) {
    return 0;
}

int plat_inflate(const uint8_t* in, size_t n, uint8_t* out, size_t cap, size_t* got) {
    *got = 0;
    return web_inflate(in, n, out, cap, got);
}

void web_share_start() {
    web_share_install();
}
