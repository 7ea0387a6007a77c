// The window icon from the archive's crest: the medallion, cut out as a disc and averaged
// down to the icon's size in premultiplied alpha, so the transparent corners lend the rim
// no colour.
#include "video/icon.h"

#include <vector>

#include "archive/rhf.h"
#include "platform/platform.h"
#include "video/video.h"

// Where the crest's medallion lies (the crest as the content tools draw it); a crest of
// another size is taken whole, in the largest square that fits it.
constexpr int CREST_W = 272, CREST_H = 246, MEDAL_CX = 136, MEDAL_CY = 106, MEDAL_R = 104;

bool v_icon_from_crest(const uint8_t* crest, uint32_t crest_size, const uint8_t* palette, int side,
                       uint32_t* argb) {
    if (!crest || !palette || side < 1 || !rle_valid(crest, crest_size)) return false;
    const int w = crest[0] | crest[1] << 8, h = crest[2] | crest[3] << 8;
    if (w < 1) return false;
    // Decoded twice over different backgrounds: a pixel the image skips keeps each.
    std::vector<uint8_t> a(size_t(w) * h, 0), b(size_t(w) * h, 1);
    v_rle_unpack(crest, a.data(), w);
    v_rle_unpack(crest, b.data(), w);
    const bool medal = w == CREST_W && h == CREST_H;
    const int src = medal ? 2 * MEDAL_R : (w < h ? w : h);
    const int x0 = medal ? MEDAL_CX - MEDAL_R : (w - src) / 2;
    const int y0 = medal ? MEDAL_CY - MEDAL_R : (h - src) / 2;
    // Each icon pixel averages 4 x 4 points spread over the part of the crest it covers.
    constexpr int N = 4;
    for (int oy = 0; oy < side; oy++)
        for (int ox = 0; ox < side; ox++) {
            uint32_t sum[3] = {0, 0, 0}, opaque = 0;
            for (int j = 0; j < N; j++)
                for (int i = 0; i < N; i++) {
                    // Twice the point's offset in crest pixels, so the centres stay whole.
                    int64_t tx = (int64_t(ox) * N + i) * 2 + 1, ty = (int64_t(oy) * N + j) * 2 + 1;
                    int sx = int(tx * src / (2 * side * N)), sy = int(ty * src / (2 * side * N));
                    int64_t dx = tx * src - int64_t(side) * N * src;  // from the centre
                    int64_t dy = ty * src - int64_t(side) * N * src;
                    if (medal &&
                        dx * dx + dy * dy > int64_t(side) * N * src * (int64_t(side) * N * src))
                        continue;
                    size_t at = size_t(y0 + sy) * w + size_t(x0 + sx);
                    if (a[at] != b[at]) continue;  // transparent
                    for (int k = 0; k < 3; k++) sum[k] += (palette[a[at] * 3 + k] & 63) * 255u / 63;
                    opaque++;
                }
            uint32_t px = 0;
            if (opaque) {
                px = (opaque * 255 / (N * N)) << 24;
                for (int k = 0; k < 3; k++) px |= (sum[k] / opaque) << (16 - 8 * k);
            }
            argb[size_t(oy) * side + ox] = px;
        }
    return true;
}

void v_window_icon() {
    uint32_t crest_size = 0, palette_size = 0;
    const uint8_t* crest = rhf_find_sized("CRESTPIC.HPX", &crest_size);
    const uint8_t* palette = rhf_find_sized("TQ_PAL.COL", &palette_size);
    static uint32_t icon[ICON_SIDE * ICON_SIDE];
    if (palette_size < 768 || !v_icon_from_crest(crest, crest_size, palette, ICON_SIDE, icon))
        return;
    plat_window_icon(icon, ICON_SIDE, ICON_SIDE);
}
