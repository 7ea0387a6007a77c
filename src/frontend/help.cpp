// The help screen: the demonstration scene's four cubes in the left half, each beside its
// label in both languages, the controls in the striped right half, and the cubes' objects
// animating until a key goes down.
#include "frontend/help.h"

#include <cstring>

#include "frontend/menu.h"
#include "render/build.h"
#include "render/draw.h"
#include "shell/keyboard.h"
#include "video/text.h"
#include "video/video.h"
#include "world/world.h"

const char help_labels_en[] = "TORQUAL RUDO HELP\nREGULAR SURFACE\nCHARGE\nTELEPORT\nEXIT";
const char help_labels_ru[] =
    "\xEE\xE1\xFB\xF7\xED\xE0\xFF \xEF\xEE\xE2\xE5\xF0\xF5\xED\xEE\xF1\xF2\xFC\n\xE7\xE0\xF0"
    "\xFF\xE4\n\xF2\xE5\xEB\xE5\xEF\xEE\xF0\xF2\n\xE2\xFB\xF5\xEE\xE4";
static const char controls_en[] =
    "BASIC CONTROLS:\n  arrows: move\n  [shift]: speed boost\n  + or A: speed up\n"
    "  - or Z: speed down\n  P: pause (any key: resume)\n\nAT THE START OF LEVEL:\n"
    "  T: toggle training mode";
static const char controls_ru[] =
    "\xCE\xD1\xCD\xCE\xC2\xCD\xCE\xC5 \xD3\xCF\xD0\xC0\xC2\xCB\xC5\xCD\xC8\xC5:\n  \xF1\xF2"
    "\xF0\xE5\xEB\xEA\xE8: \xEF\xE5\xF0\xE5\xEC\xE5\xF9\xE5\xED\xE8\xE5\n  [shift]: \xF3\xF1"
    "\xEA\xEE\xF0\xE5\xED\xE8\xE5\n  + \xE8\xEB\xE8 A: \xEF\xEE\xE2\xFB\xF8\xE5\xED\xE8\xE5 "
    "\xF1\xEA\xEE\xF0\xEE\xF1\xF2\xE8\n  - \xE8\xEB\xE8 Z: \xEF\xEE\xED\xE8\xE6\xE5\xED\xE8"
    "\xE5 \xF1\xEA\xEE\xF0\xEE\xF1\xF2\xE8\n  P: \xEF\xE0\xF3\xE7\xE0 (any key: \xEF\xF0\xEE"
    "\xE4\xEE\xEB\xE6\xE5\xED\xE8\xE5)\n\n\xC2 \xCD\xC0\xD7\xC0\xCB\xC5 \xD3\xD0\xCE\xC2\xCD"
    "\xDF:\n  T: \xE2\xEA\xEB\xFE\xF7\xE5\xED\xE8\xE5 \xF2\xF0\xE5\xED\xE8\xF0\xEE\xE2\xEE"
    "\xF7\xED\xEE\xE3\xEE \xF0\xE5\xE6\xE8\xEC\xE0";

void help_show() {
    // The demonstration scene is the table's last record; the next game builds its own.
    if (scene_count > 0) {
        cur_scene = &scene_table[scene_count - 1];
        scene_build(cur_scene);
        // Four cubes standing in the left half, one beside each label.
        x_origin = 64;
        y_origin = 128;
    }
    scene_draw(0);
    if (v_back) menu_stripes();
    if (v_back) std::memcpy(v_target, v_back, v_size);
    v_bigtext(124, 60, 64, help_labels_en);
    pen_color = 163;
    v_text(124, 145, 64, help_labels_ru);
    v_text(336, 64, 16, controls_en);
    v_text(336, 256, 16, controls_ru);
    while (!msg_poll()) objs_animate();
}
