// The help screen: the demonstration scene's four cubes in the left half, each beside its
// label in both languages, the controls in the striped right half, and the cubes' objects
// animating until a key goes down.
#include "frontend/help.h"

#include <cstring>

#include "frontend/menu.h"
#include "render/build.h"
#include "render/draw.h"
#include "shell/cp1251.h"
#include "shell/keyboard.h"
#include "video/text.h"
#include "video/video.h"
#include "world/world.h"

const char help_labels_en[] = "TORQUAL RUDO HELP\nREGULAR SURFACE\nCHARGE\nTELEPORT\nEXIT";
const char* const help_labels_ru =
    u8"обычная поверхность\n"
    u8"заряд\n"
    u8"телепорт\n"
    u8"выход"_cp1251;
static const char controls_en[] =
    "BASIC CONTROLS:\n  arrows: move\n  [shift]: speed boost\n  + or A: speed up\n"
    "  - or Z: speed down\n  P: pause (any key: resume)\n\nAT THE START OF LEVEL:\n"
    "  T: toggle training mode";
static const char* const controls_ru =
    u8"ОСНОВНОЕ УПРАВЛЕНИЕ:\n"
    u8"  стрелки: перемещение\n"
    u8"  [shift]: ускорение\n"
    u8"  + или A: повышение скорости\n"
    u8"  - или Z: понижение скорости\n"
    u8"  P: пауза (any key: продолжение)\n"
    u8"\n"
    u8"В НАЧАЛЕ УРОВНЯ:\n"
    u8"  T: включение тренировочного режима"_cp1251;

void help_show() {
    // The demonstration scene is the table's last record; the next game builds its own.
    if (scene_count > 0) {
        cur_scene = &scene_table[scene_count - 1];
        span_build(cur_scene);
        // Four cubes standing in the left half, one beside each label.
        x_origin = 64;
        y_origin = 128;
    }
    draw_scene(0);
    if (v_back) menu_stripes();
    if (v_back) std::memcpy(v_target, v_back, v_size);
    v_bigtext(124, 60, 64, help_labels_en);
    pen_color = 163;
    v_text(124, 145, 64, help_labels_ru);
    v_text(336, 64, 16, controls_en);
    v_text(336, 256, 16, controls_ru);
    while (!msg_poll()) draw_objs_animate();
}
