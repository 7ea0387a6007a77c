// Default of an optional call of platform.h: inflate with zlib, bounded by the room given.
#include <zlib.h>

#include "platform/platform.h"

int plat_inflate(const uint8_t* in, size_t n, uint8_t* out, size_t cap, size_t* got) {
    *got = 0;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(n);
    z.next_out = out;
    z.avail_out = uInt(cap);
    int r = inflate(&z, Z_FINISH);
    int result = 0;
    if (r == Z_STREAM_END) {
        // Bytes after the stream's end are not part of what was compressed.
        result = z.avail_in == 0 ? 1 : 0;
    } else if (z.avail_out == 0 && r != Z_DATA_ERROR && r != Z_MEM_ERROR) {
        // The room is full and the stream goes on: one byte more says whether it had more.
        uint8_t more = 0;
        z.next_out = &more;
        z.avail_out = 1;
        r = inflate(&z, Z_FINISH);
        result = z.avail_out == 0 ? 2 : 0;
    }
    if (result == 1) *got = size_t(z.total_out);
    inflateEnd(&z);
    return result;
}
