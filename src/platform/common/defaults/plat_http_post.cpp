// Default of an optional call of platform.h: no HTTP client, so nothing is ever sent.
#include "platform/platform.h"

int plat_http_post(const char*, const char*, const uint8_t*, size_t, uint32_t, char*, size_t,
                   size_t* got) {
    if (got) *got = 0;
    return -1;
}
