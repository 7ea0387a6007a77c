// The run-length (".HPX") encoder: runs of one colour become fills, other pixels copies,
// transparent pixels skips; trailing transparency in a row is not encoded.
#include "hpx.h"

namespace {

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

// Length of the run of equal opaque pixels starting at x (at most 128, what a fill holds).
int same_run(const int16_t* row, int x, int end) {
    int n = 1;
    while (x + n < end && n < 128 && row[x + n] == row[x]) ++n;
    return n;
}

void encode_row(const int16_t* row, int w, std::vector<uint8_t>& out) {
    int end = w;
    while (end > 0 && row[end - 1] < 0) --end;
    int x = 0;
    while (x < end) {
        if (row[x] < 0) {
            int n = 0;
            while (x + n < end && row[x + n] < 0 && n < 255) ++n;
            out.push_back(0);
            out.push_back(uint8_t(n));
            x += n;
            continue;
        }
        int run = same_run(row, x, end);
        if (run >= 3) {
            out.push_back(uint8_t(256 - run));
            out.push_back(uint8_t(row[x]));
            x += run;
            continue;
        }
        // A copy gathers opaque pixels until a run of three equal ones is worth a fill.
        int n = 0;
        while (x + n < end && row[x + n] >= 0 && n < 127) {
            if (n > 0 && same_run(row, x + n, end) >= 3) break;
            ++n;
        }
        out.push_back(uint8_t(n));
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(row[x + i]));
        x += n;
    }
    out.push_back(0);
    out.push_back(0);
}

}  // namespace

std::vector<uint8_t> hpx_encode(const image8& img) {
    std::vector<uint8_t> out;
    put16(out, img.w);
    put16(out, img.h);
    for (int y = 0; y < img.h; ++y) encode_row(&img.px[size_t(y) * img.w], img.w, out);
    return out;
}
