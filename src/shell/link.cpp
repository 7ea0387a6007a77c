// Links: encoding and strict decoding of the address text; the compression is the
// platform's (zlib on the desktop, the browser's own streams on the page).
#include "shell/link.h"

#include <cstring>

#include "platform/platform.h"

#ifndef TQ_LINK_BASE
#define TQ_LINK_BASE "https://tqworm.example/play/"
#endif
const char* const link_default_base = TQ_LINK_BASE;

// The position of a character is its 6-bit value; b64_value undoes this by ranges, so the two must
// change together.
static const char b64_chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string link_base64url(const uint8_t* bytes, size_t n) {
    std::string out;
    // Rounds up to the exact unpadded length: 1 byte gives 2 characters, 2 give 3, 3 give 4.
    out.reserve((n * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += b64_chars[(v >> s) & 63];
    }
    // A lone byte fills two characters, the second with four zero bits at its end: 0xFF becomes 63
    // and 48, written "_w".
    if (n - i == 1) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        out += b64_chars[v >> 18 & 63];
        out += b64_chars[v >> 12 & 63];
    } else if (n - i == 2) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        out += b64_chars[v >> 18 & 63];
        out += b64_chars[v >> 12 & 63];
        out += b64_chars[v >> 6 & 63];
    }
    return out;
}

static int b64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// Shifts six bits per character into acc and takes a byte out whenever eight are there. "_w" gives
// 0xFF0 with 12 bits: 0xFF goes out and four zero bits remain, while "_x" would leave a 1 and
// fail. On failure out may hold the bytes decoded so far.
bool link_unbase64url(const char* text, size_t n, std::vector<uint8_t>& out) {
    out.clear();
    // One character past a group of four carries six bits, too few for a byte.
    if (n % 4 == 1) return false;
    out.reserve(n * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < n; i++) {
        int v = b64_value(text[i]);
        if (v < 0) return false;
        // At most 12 bits are still wanted here, so the mask drops only bits already written out.
        acc = (acc << 6 | uint32_t(v)) & 0xFFFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    // What is left over must be the zero padding of the last character.
    return (acc & ((1u << bits) - 1)) == 0;
}

// Where the base64url text begins after the first marker, or nullptr; *kind says which.
static const char* link_find(const char* text, size_t n, uint8_t* kind) {
    for (size_t i = 0; i < n; i++) {
        if (text[i] != '#') continue;
        // The length is tested first because text is bounded by n and memcmp must not read past
        // it.
        if (n - i >= 7 && std::memcmp(text + i, "#watch=", 7) == 0) {
            *kind = LK_WATCH;
            return text + i + 7;
        }
        if (n - i >= 6 && std::memcmp(text + i, "#play=", 6) == 0) {
            *kind = LK_PLAY;
            return text + i + 6;
        }
    }
    return nullptr;
}

uint8_t link_kind(const char* text, size_t n) {
    uint8_t kind = LK_NONE;
    return link_find(text, n, &kind) ? kind : uint8_t(LK_NONE);
}

static bool link_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Only trailing blanks need trimming, since link_find skips whatever precedes the marker. On every
// failure bytes is left empty and *kind stays LK_NONE; both are set only after unpacking succeeds.
bool link_decode(const char* text, size_t n, uint8_t* kind, std::vector<uint8_t>& bytes,
                 std::string& why) {
    bytes.clear();
    *kind = LK_NONE;
    while (n > 0 && link_blank(text[n - 1])) n--;
    uint8_t k = LK_NONE;
    const char* data = link_find(text, n, &k);
    if (!data) {
        why = "not a link of this game (it has no #watch= or #play=)";
        return false;
    }
    size_t len = size_t(text + n - data);
    // Checked before decoding, so an oversized text costs no work; LK_MAX_BYTES bytes take 87382
    // characters uncompressed, which leaves some room under the limit.
    if (len > LK_MAX_TEXT) {
        why = "too long: a link holds at most 64 KB";
        return false;
    }
    std::vector<uint8_t> packed;
    if (len == 0 || !link_unbase64url(data, len, packed)) {
        why = "damaged: it is cut short or has characters that links do not have";
        return false;
    }
    // The buffer is exactly the permitted size, which caps the unpacked data however small the
    // packed text is; it is cut to the real length afterwards.
    bytes.resize(LK_MAX_BYTES);
    size_t got = 0;
    int r = plat_inflate(packed.data(), packed.size(), bytes.data(), bytes.size(), &got);
    if (r == 2) {
        bytes.clear();
        why = "too long: a link holds at most 64 KB";
        return false;
    }
    // A stream that unpacks to nothing is refused too, matching link_encode, which makes no link
    // from zero bytes.
    if (r != 1 || got == 0) {
        bytes.clear();
        why = "damaged: its bytes do not unpack (cut short or changed)";
        return false;
    }
    bytes.resize(got);
    *kind = k;
    return true;
}

std::string link_encode(uint8_t kind, const uint8_t* bytes, size_t n, const char* base) {
    if (n == 0 || n > LK_MAX_BYTES || (kind != LK_WATCH && kind != LK_PLAY)) return "";
    // Deflate's worst case is a little over the input's size.
    std::vector<uint8_t> packed(n + n / 1000 + 64);
    size_t m = plat_deflate(bytes, n, packed.data(), packed.size());
    if (m == 0) return "";
    // A null base yields just the part from "#" on, which link_decode also accepts.
    std::string link = base ? base : "";
    link += kind == LK_WATCH ? "#watch=" : "#play=";
    link += link_base64url(packed.data(), m);
    return link;
}

// Looks only at the four bytes that open a game record; anything else, even empty input, counts as
// a level script.
uint8_t link_kind_of_bytes(const uint8_t* bytes, size_t n) {
    return uint8_t(n >= 4 && std::memcmp(bytes, "TQRP", 4) == 0 ? LK_WATCH : LK_PLAY);
}
