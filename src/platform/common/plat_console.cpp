// The start-up console surface of platform.h, the same for every backend: each keeps its
// window's pixels in a plat_con_surface and names it with plat_con_target().
#include "platform/common/plat_common.h"
#include "platform/platform.h"

void plat_con_client(int* left, int* top, int* right, int* bottom) {
    *left = 0;
    *top = 0;
    *right = PLAT_CON_W;
    *bottom = PLAT_CON_H;
}

void plat_con_pixel(int x, int y, uint32_t rgb) {
    plat_con_surface_pixel(plat_con_target(), x, y, rgb);
}

void plat_con_fill_bg(int left, int top, int right, int bottom) {
    plat_con_surface_fill_bg(plat_con_target(), left, top, right, bottom);
}

void plat_con_copy(int sx, int sy, int width, int height, int dx, int dy) {
    plat_con_surface_copy(plat_con_target(), sx, sy, width, height, dx, dy);
}
