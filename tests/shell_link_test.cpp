// Links: base64url as links write it (strict when read), a file's bytes through a link and
// back unchanged, and every way a link can be wrong refused with its reason: no marker, cut
// short anywhere, changed anywhere, random text, too long before or after unpacking.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/link.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A level-script-like text that compresses, of about n bytes.
std::vector<uint8_t> script_text(size_t n) {
    std::string s;
    for (int i = 0; s.size() < n; i++)
        s += "scene\nname \"LEVEL " + std::to_string(i) + "\"\nplane 0 0 0 0 8 8\nstart 3 3 1\n";
    s.resize(n);
    return bytes_of(s);
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

bool decodes(const std::string& link, std::vector<uint8_t>* out = nullptr,
             std::string* why = nullptr, uint8_t* kind = nullptr) {
    std::vector<uint8_t> bytes;
    std::string w;
    uint8_t k = LK_NONE;
    bool ok = link_decode(link.data(), link.size(), &k, bytes, w);
    if (out) *out = bytes;
    if (why) *why = w;
    if (kind) *kind = k;
    return ok;
}

TEST(Link, Base64urlIsTheStandardOneWithTheUrlAlphabetAndNoPadding) {
    struct {
        std::string plain, coded;
    } cases[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "-_-_"}};
    for (const auto& c : cases) {
        std::vector<uint8_t> plain = bytes_of(c.plain), back;
        EXPECT_EQ(link_base64url(plain.data(), plain.size()), c.coded);
        ASSERT_TRUE(link_unbase64url(c.coded.data(), c.coded.size(), back)) << c.coded;
        EXPECT_EQ(back, plain) << c.coded;
    }
    // Other alphabets, padding, a length no encoding has, and unused bits that are not zero.
    for (std::string bad : {"Zm9v+", "Zm9v/", "Zg==", "Zm9vY", "Zh", "Zm9", "Zm 9v"}) {
        std::vector<uint8_t> out;
        EXPECT_FALSE(link_unbase64url(bad.data(), bad.size(), out)) << bad;
    }
}

TEST(Link, AFileGoesThroughALinkUnchanged) {
    std::vector<uint8_t> record = bytes_of(std::string("TQRP\x01\x00V1.11", 11));
    record.resize(300, 7);
    struct {
        std::vector<uint8_t> bytes;
        uint8_t kind;
    } cases[] = {{record, LK_WATCH},
                 {script_text(5000), LK_PLAY},
                 {random_bytes(1, 1), LK_PLAY},
                 {random_bytes(20000, 2), LK_PLAY},
                 {script_text(LK_MAX_BYTES), LK_PLAY}};
    for (const auto& c : cases) {
        EXPECT_EQ(link_kind_of_bytes(c.bytes.data(), c.bytes.size()), c.kind);
        std::string link =
            link_encode(c.kind, c.bytes.data(), c.bytes.size(), "https://x.example/p/");
        ASSERT_FALSE(link.empty());
        EXPECT_EQ(link.rfind(c.kind == LK_WATCH ? "https://x.example/p/#watch="
                                                : "https://x.example/p/#play=",
                             0),
                  0u);
        EXPECT_EQ(link_kind(link.data(), link.size()), c.kind);
        std::vector<uint8_t> back;
        uint8_t kind = LK_NONE;
        std::string why;
        ASSERT_TRUE(decodes(link, &back, &why, &kind)) << why;
        EXPECT_EQ(back, c.bytes);
        EXPECT_EQ(kind, c.kind);
        // The part from "#" on alone, or with blanks around (a line pasted from a shell).
        std::string fragment = link.substr(link.find('#'));
        EXPECT_TRUE(decodes(fragment, &back));
        EXPECT_EQ(back, c.bytes);
        EXPECT_TRUE(decodes(" \t" + link + "\r\n", &back));
        EXPECT_EQ(back, c.bytes);
    }
    // More than a link may hold is not made into one.
    std::vector<uint8_t> big = script_text(LK_MAX_BYTES + 1);
    EXPECT_EQ(link_encode(LK_PLAY, big.data(), big.size(), ""), "");
    EXPECT_EQ(link_encode(LK_PLAY, big.data(), 0, ""), "");
}

TEST(Link, EveryCutAndEveryChangedCharacterIsRefused) {
    std::vector<uint8_t> bytes = script_text(3000);
    std::string link = link_encode(LK_PLAY, bytes.data(), bytes.size(), "https://x.example/");
    for (size_t n = 0; n < link.size(); n++) {
        std::string why;
        EXPECT_FALSE(decodes(link.substr(0, n), nullptr, &why)) << "cut to " << n;
        EXPECT_FALSE(why.empty());
    }
    size_t data = link.find('=') + 1;
    for (size_t i = data; i < link.size(); i++) {
        std::string changed = link;
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        std::vector<uint8_t> out;
        // A change in the last character's unused bits is no change of the bytes.
        if (decodes(changed, &out)) {
            EXPECT_EQ(out, bytes) << "changed at " << i;
        }
    }
    // Bytes after the end of the compressed stream are not part of the file.
    std::string tail = link + "AAAA";
    std::string why;
    EXPECT_FALSE(decodes(tail, nullptr, &why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

TEST(Link, RandomTextTooLongLinksAndNonLinksAreRefusedWithTheirReason) {
    std::mt19937 rng(28);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (int i = 0; i < 300; i++) {
        std::string link = i % 2 ? "https://x.example/#watch=" : "#play=";
        size_t n = rng() % 400;
        for (size_t j = 0; j < n; j++) link += alphabet[rng() % 64];
        std::string why;
        EXPECT_FALSE(decodes(link, nullptr, &why)) << link;
        EXPECT_TRUE(why.rfind("damaged", 0) == 0) << why;
    }
    struct {
        std::string link, why;
    } cases[] = {
        {"https://x.example/", "not a link of this game"},
        {"levels.txt", "not a link of this game"},
        {"https://x.example/#replay=eNo", "not a link of this game"},
        {"#play=", "damaged"},
        {"#watch=eNo*", "damaged"},
        {"#play=" + std::string(10 << 20, 'A'), "too long"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(decodes(c.link, nullptr, &why)) << c.link.substr(0, 40);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
    // Small in the link, too large unpacked: refused once unpacking passes the limit.
    std::vector<uint8_t> zeros(LK_MAX_BYTES + 1, 0), packed(4096);
    size_t m = plat_deflate(zeros.data(), zeros.size(), packed.data(), packed.size());
    ASSERT_GT(m, 0u);
    std::string bomb = "#play=" + link_base64url(packed.data(), m);
    std::string why;
    EXPECT_FALSE(decodes(bomb, nullptr, &why));
    EXPECT_EQ(why.rfind("too long", 0), 0u) << why;
    // Exactly the limit is still a link.
    zeros.pop_back();
    m = plat_deflate(zeros.data(), zeros.size(), packed.data(), packed.size());
    std::vector<uint8_t> out;
    EXPECT_TRUE(decodes("#play=" + link_base64url(packed.data(), m), &out));
    EXPECT_EQ(out.size(), LK_MAX_BYTES);
}

}  // namespace
