// Links: a game record or a level script carried whole in a page address, so that it can
// be posted and opened anywhere: the file's bytes compressed with deflate (a zlib stream)
// and written in base64url after "#watch=" (a record) or "#play=" (a level script). The
// part after "#" never reaches the server that serves the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint8_t { LK_NONE = 0, LK_WATCH = 1, LK_PLAY = 2 };
// The most a link may hold, decoded; and the most base64url text that can come to it.
constexpr size_t LK_MAX_BYTES = 65536;
constexpr size_t LK_MAX_TEXT = 90000;

// The page address links are made on (the build's TQ_LINK_BASE).
extern const char* const link_default_base;

// LK_WATCH or LK_PLAY when text is a link ("#watch=" or "#play=" in it), else LK_NONE.
uint8_t link_kind(const char* text, size_t n);
// The file's bytes from a link (a whole address or its part from "#" on; blanks around it
// are ignored). False with one line in why when it is no link, damaged, cut short or holds
// more than LK_MAX_BYTES.
bool link_decode(const char* text, size_t n, uint8_t* kind, std::vector<uint8_t>& bytes,
                 std::string& why);
// The link of a file on base: "" when the bytes cannot be compressed or are too many.
std::string link_encode(uint8_t kind, const uint8_t* bytes, size_t n, const char* base);
// What a file is, from its bytes: a game record (LK_WATCH) or else a level script (LK_PLAY).
uint8_t link_kind_of_bytes(const uint8_t* bytes, size_t n);

// base64url without padding, as links write it; decode is strict (false on any other
// character, a length no encoding has, or unused bits that are not zero).
std::string link_base64url(const uint8_t* bytes, size_t n);
bool link_unbase64url(const char* text, size_t n, std::vector<uint8_t>& out);
