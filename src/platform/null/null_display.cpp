// The null backend's display: the program draws into memory that nothing shows; the
// palettes set are counted for the report.
#include "platform/common/plat_common.h"
#include "platform/common/plat_frame.h"
#include "platform/null/null_state.h"
#include "platform/platform.h"

static plat_con_surface con;  // the start-up console's pixels
static plat_frame frame;      // the display's pixels, which nothing shows
static bool is_open = false;  // the display is open

std::atomic<uint32_t> null_palettes_set{0};

plat_con_surface& plat_con_target() {
    return con;
}

int plat_display_open(uint8_t** pixels, int32_t* pitch, int32_t* height) {
    if (!is_open && !plat_frame_open(frame)) return -1;
    is_open = true;
    *pixels = frame.pixels.get();
    *pitch = PLAT_DISP_W;
    *height = PLAT_DISP_H;
    return 1;
}

void plat_display_close() {
    is_open = false;
}

void plat_display_palette(const uint8_t*) {
    null_palettes_set++;
}
