// The address a world hall of fame is named by: only http:// and https://, a host and an
// optional port and path, no user or password, nothing a request line could be bent by.
#include <gtest/gtest.h>

#include <string>

#include "frontend/send.h"

namespace {

TEST(SendAddress, OnlyPlainHttpAndHttpsAddressesAreTaken) {
    struct row {
        const char* given;
        const char* taken;  // null: refused
    };
    const row rows[] = {
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"HTTPS://hall.example.org", "https://hall.example.org"},
        {"http://hall.example.org/tq/world//", "http://hall.example.org/tq/world"},
        {"http://[::1]:9000/", "http://[::1]:9000"},
        {"http://[::1]", "http://[::1]"},
        {"ftp://hall.example.org/", nullptr},
        {"file:///etc/passwd", nullptr},
        {"hall.example.org", nullptr},
        {"http://", nullptr},
        {"http:///path", nullptr},
        {"http://user:secret@hall.example.org/", nullptr},
        {"http://hall.example.org:/", nullptr},
        {"http://hall.example.org:99999/", nullptr},
        {"http://hall.example.org:80a/", nullptr},
        {"http://hall example.org/", nullptr},
        {"http://hall.example.org/\r\nX-Evil: 1", nullptr},
        {"http://hall.example.org/?wait=0", nullptr},
        {"http://hall.example.org#top", nullptr},
        {"http://hall_example.org/", nullptr},
        {"http://[::1/", nullptr},
        {"http://[::1]x/", nullptr},
        {"http://h\xC3\xA9.example/", nullptr},
    };
    for (const row& r : rows) {
        std::string url = r.given, why;
        bool ok = hs_send_url_check(url, why);
        EXPECT_EQ(ok, r.taken != nullptr) << r.given << ": " << why;
        if (ok && r.taken) {
            EXPECT_EQ(url, r.taken) << r.given;
        } else if (!ok) {
            EXPECT_FALSE(why.empty()) << r.given;
        }
    }
    std::string long_one = "http://hall.example.org/" + std::string(600, 'a'), why;
    EXPECT_FALSE(hs_send_url_check(long_one, why));
}

}  // namespace
