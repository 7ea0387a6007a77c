// Default of an optional call of platform.h: deflate with zlib.
#include <zlib.h>

#include "platform/platform.h"

size_t plat_deflate(const uint8_t* in, size_t n, uint8_t* out, size_t cap) {
    uLongf len = uLongf(cap);
    if (compress2(out, &len, in, uLong(n), Z_BEST_COMPRESSION) != Z_OK) return 0;
    return size_t(len);
}
