// tqtool link and unlink: a game record or a level script as a link to the game's web page,
// and back, with the game's own link codec.
#include "shell/link.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/records/replay.h"
#include "tool.h"

// Turns a file into a link printed on standard output, and a link back into a file. run_link gets
// its bytes from read_whole, lets the codec tell their kind, tries a game record with the game's
// own parser and only then encodes; run_unlink decodes first and opens the output after that.
// read_whole stops once it holds more than LK_MAX_BYTES and still returns true, so its caller must
// test the size. Both commands return 2 for wrong usage and 1 for a failure, with the message on
// standard error.
static bool read_whole(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[16384];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= LK_MAX_BYTES)
        bytes.insert(bytes.end(), buf, buf + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

static int run_link(int argc, char** argv) {
    const char* file = nullptr;
    const char* base = link_default_base;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--base") && i + 1 < argc)
            base = argv[++i];
        else if (!file && argv[i][0] != '-')
            file = argv[i];
        else {
            // Clearing the name sends a second file, an unknown option or a --base without its
            // value to the usage message below.
            file = nullptr;
            break;
        }
    }
    if (!file) {
        std::fprintf(stderr, "usage: tqtool link FILE [--base URL]\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!read_whole(file, bytes)) {
        std::fprintf(stderr, "tqtool: %s: cannot be read\n", file);
        return 1;
    }
    if (bytes.empty() || bytes.size() > LK_MAX_BYTES) {
        std::fprintf(stderr, "tqtool: %s: %s\n", file,
                     bytes.empty() ? "the file is empty" : "too long: a link holds at most 64 KB");
        return 1;
    }
    // The kind comes from the bytes alone; the file's name and extension play no part.
    uint8_t kind = link_kind_of_bytes(bytes.data(), bytes.size());
    if (kind == LK_WATCH) {
        // A record that the game would refuse as damaged makes no link.
        rp_record r;
        std::string why;
        if (!rp_parse(bytes.data(), bytes.size(), r, why)) {
            std::fprintf(stderr, "tqtool: %s: %s\n", file, why.c_str());
            return 1;
        }
    }
    std::string link = link_encode(kind, bytes.data(), bytes.size(), base);
    // An empty string is how the encoder reports failure, so it must not be printed as a link.
    if (link.empty()) {
        std::fprintf(stderr, "tqtool: %s: cannot be compressed\n", file);
        return 1;
    }
    std::printf("%s\n", link.c_str());
    return 0;
}

static int run_unlink(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqtool unlink LINK OUT\n");
        return 2;
    }
    uint8_t kind = LK_NONE;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!link_decode(argv[1], std::strlen(argv[1]), &kind, bytes, why)) {
        std::fprintf(stderr, "tqtool: the link: %s\n", why.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after a
    // fwrite that seemed complete.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "tqtool: %s: cannot be written\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    std::printf("%s: %s, %zu bytes\n", argv[2],
                kind == LK_WATCH ? "a game record" : "a level script", bytes.size());
    return 0;
}

TQ_TOOL_COMMAND("link", "link FILE [--base URL]", run_link);
TQ_TOOL_COMMAND("unlink", "unlink LINK OUT", run_unlink);
