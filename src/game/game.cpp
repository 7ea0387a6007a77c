// A game: the title of each level, the attempts with their set-up and the wait for the
// start, the real-time play loop with steering, speed, pause and the clock, and the ends
// of an attempt (exit, crash, time-out) and of a game (game over, victory, Esc).
#include "game/game.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "game/panel.h"
#include "game/worm.h"
#include "render/build.h"
#include "render/draw.h"
#include "shell/cp1251.h"
#include "shell/keyboard.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "shell/timer.h"
#include "sound/sound.h"
#include "video/bind.h"
#include "video/fade.h"
#include "video/text.h"
#include "video/video.h"
#include "world/world.h"

uint16_t levels_left = 0;
uint32_t score = 0;
uint16_t lives = 0;
uint32_t next_life = 0;
uint8_t scoring = 1;
uint16_t charges_left = 0;
uint16_t time_left = 0;
uint8_t dead = 0;
uint32_t exit_bonus = 0;
uint16_t straight_steps = 0;
uint8_t turn_queue[4];
uint8_t queue_in = 0, queue_out = 0;
uint32_t next_step_at = 0, next_second_at = 0;
uint32_t steps_played = 0;
uint32_t play_steps_late = 0;
uint8_t game_end = 0;
uint32_t game_end_score = 0;
void (*game_end_hook)() = nullptr;

static const char* const timeout_ru = u8"время истекло"_cp1251;
static const char victory_en[] = "CONGRATULATIONS!\nYOU HAVE FINISHED THE GAME.";
static const char* const victory_ru =
    u8"Поздравляем! Вы прошли игру.\n"
    u8"           PLW салютует Вам!"_cp1251;
static const char challenge_en[] =
    "SO, YOU KNOW THE SECRET OF TELEPORTS.\nYOU THINK YOU ARE SUCH A SMART ASS.\n"
    "NOW I WILL LET YOU PROVE IT...";
static const char* const challenge_ru =
    u8"Итак, тебе известен секрет телепортов.\n"
    u8"Ты считаешь, что смог обхитрить меня.\n"
    u8"Сейчас я позволю тебе доказать это..."_cp1251;

void game_new() {
    lives = 10;
    score = 0;
    next_life = 5000;
    straight_steps = 0;
    cur_scene = scene_table;
    // The last record is the demonstration scene, which is not played.
    levels_left = scene_count >= 2 ? uint16_t(scene_count - 2) : 0;
}

void game_palette_250_from_234() {
    std::memcpy(v_palette + 250 * 3, v_palette + 234 * 3, 3);
}

// Waits, animating the objects, until a key goes down.
static void wait_key_animating() {
    while (!msg_poll_idle()) draw_objs_animate();
}

void game_title_page(const char* title, const char* text, uint32_t line_width) {
    v_bigtext(256, 128, 26, title);
    pen_color = 163;
    pen_x = 256;
    pen_y = 158;
    pen_w = line_width;
    v_hline();
    if (text) v_text(256, 164, 18, text);
}

// The level's cell map could not be allocated: the builder's message, which went to the
// console hidden since start-up, on the screen and on standard error; a key goes back to
// the menu.
static void level_no_memory() {
    std::fprintf(stderr, "tqworm: level %d \"%.31s\": error allocating plane/span data\n",
                 int(cur_scene - scene_table) + 1, cur_scene->name);
    game_title_page("OUT OF MEMORY", "! error allocating plane/span data\nthe level cannot be played",
                    320);
    key_flush_wait();
}

// The level's title; false when the level cannot be played (no planes, no cell map).
static bool level_title() {
    scoring = 1;
    span_build(cur_scene);
    game_palette_250_from_234();
    v_fade(1);
    char music[17] = {};
    std::memcpy(music, cur_scene->music, 16);
    tkm_play(music);
    if (!cell_map && cur_scene->plane_count != 0) level_no_memory();
    if (!cell_map || cur_scene->plane_count == 0) return false;
    char name[33] = {};
    std::memcpy(name, cur_scene->name, 32);
    game_title_page(name, cur_scene->brief, 384);
    key_flush_wait();
    return true;
}

static void attempt_setup() {
    std::memset(cell_map, 0, cell_count);
    obj_drop_placed();
    dead = 0;
    v_palette[250 * 3 + 0] = 16;
    v_palette[250 * 3 + 1] = 24;
    v_palette[250 * 3 + 2] = 20;
    v_set_palette(v_palette);
    draw_scene(1);
    std::memcpy(v_target, v_back, v_size);
    scene* s = cur_scene;
    worm_start(s);
    charges_left = uint16_t(s->charges);
    time_left = uint16_t(s->time);
    charge_timer = 0;
    panel_update(PANEL_ALL);
    key_flush();
}

// The wait for the start, with T toggling training mode; false when Esc leaves the game.
static bool wait_start() {
    for (;;) {
        training_mark();
        wait_key_animating();
        if (last_scan == SC_ESC) return false;
        if (last_scan != SC_T) return true;
        scoring = uint8_t(1 - scoring);
    }
}

static void steer(uint8_t key) {
    uint8_t r = head.plane->orient;
    if (r > ORIENT_XZ) return;
    int slot = 0;
    while (slot < 4 && key_map[4 * r + slot] != key) slot++;
    if (slot == 4) return;
    uint8_t d;
    if (control_type == CONTROL_ABSOLUTE) {
        if (slot == worm_dir) return;
        d = uint8_t(slot);
    } else {
        d = uint8_t((worm_dir + (slot < 2 ? 1 : 3)) & 3);
    }
    // Not checked for being full: four waiting turns make the indices meet, and the
    // queue then reads as empty.
    turn_queue[queue_in] = d;
    queue_in = (queue_in + 1) & 3;
}

// The teleport challenge: a screen of its own, then six more charges against 15 seconds.
static void challenge() {
    if (v_save != v_target) std::memcpy(v_save, v_target, v_size);
    v_clear();
    v_bigtext(164, 128, 26, challenge_en);
    pen_color = 163;
    v_text(192, 144, 26, challenge_ru);
    charges_left = 6;
    time_left = 15;
    straight_steps = 0;
    key_flush_wait();
    if (v_save != v_target) std::memcpy(v_target, v_save, v_size);
    panel_update(PANEL_CHARGES | PANEL_TIME);
}

uint8_t play_pass() {
    // Reads the last key pressed, whether or not a command used it.
    if (last_scan == SC_ESC) return END_LEAVE;
    if (msg_poll()) {
        uint8_t key = last_scan;
        if (key == SC_T && scoring == 0) {
            scoring = 1;
            return END_RESTART;
        }
        if (key == SC_T || key == SC_P) {
            wait_key_animating();
        } else if (key == SC_A || key == SC_KP_PLUS) {
            if (step_delay > 1) step_delay--;
        } else if (key == SC_Z || key == SC_KP_MINUS) {
            if (step_delay < 20) step_delay++;
        } else {
            steer(key);
        }
    }
    // The game clock: one time for the whole pass, as the last poll left it, so that a
    // record of the game plays back the same.
    uint32_t now = rp_now();
    if (now > next_second_at) {
        next_second_at = now + ticks_per_sec;
        if (time_left == 0) {
            dead++;
            return END_DEATH;
        }
        time_left--;
        charge_timer--;
        panel_update(PANEL_TIME);
        if (charge_timer == 0) worm_charge_relocate(1);
    }
    draw_objs_animate();
    if (now < next_step_at) return PLAY_ON;

    if (queue_out != queue_in) {
        uint8_t d = turn_queue[queue_out];
        queue_out = (queue_out + 1) & 3;
        if (d != ((worm_dir + 2) & 3)) {
            straight_steps = 0;
            worm_dir = d;
        }
    }
    if (now > next_step_at) play_steps_late++;
    next_step_at = now + step_delay;
    steps_played++;
    if (shift_down) next_step_at -= (step_delay * 14u) / 32u;
    worm_head_step();
    worm_tail_step();

    uint8_t c = *worm_cell_at(head.plane, head.col, head.row);
    if (c == KIND_CHARGE) {
        grow_pending = uint8_t(grow_pending + cur_scene->growth);
        sfx_play(sfx_sample[SFX_BOOST], 15, sfx_length(SFX_BOOST, 22100));
        if (charges_left > 0) {
            charges_left--;
            panel_update(PANEL_CHARGES);
            // With no free cell for the exit the level counts as cleared.
            if (charges_left == 0 && !worm_place_random(&exit_tpl)) return END_EXIT;
        } else {
            score += 8u * scoring;
            panel_update(PANEL_SCORE);
        }
        worm_charge_relocate(0);
    } else if (c == KIND_EXIT) {
        return END_EXIT;
    } else if (c != 0) {
        dead++;
    }
    if (dead) return END_DEATH;

    score += scoring;
    panel_update(PANEL_SCORE);
    if (score > next_life) {
        lives++;
        next_life = score + 5000;
        sfx_play(sfx_sample[SFX_XTRALIFE], 15, sfx_length(SFX_XTRALIFE, 11025));
        panel_update(PANEL_LIVES);
    }
    straight_steps = uint16_t(straight_steps + scoring);
    if (straight_steps > 3999) challenge();
    return PLAY_ON;
}

// One attempt from its first step to its end.
static uint8_t play_attempt() {
    worm_charge_relocate(1);
    uint32_t now = rp_now();
    next_step_at = now + step_delay;
    next_second_at = now + ticks_per_sec;
    queue_in = queue_out = 0;
    uint8_t end;
    while ((end = play_pass()) == PLAY_ON) {
    }
    return end;
}

static void timeout_box() {
    pen_color = 0;
    pen_x = 192;
    pen_y = 164;
    pen_w = 256;
    pen_h = 64;
    v_box();
    v_bigtext(200, 174, 0, "TIME IS OVER");
    pen_color = 163;
    pen_x = 193;
    pen_y = 165;
    pen_w = 254;
    pen_h = 62;
    v_frame();
    pen_color = 163;
    v_text(336, 208, 0, timeout_ru);
    uint32_t until = rp_now() + 64;
    while (rp_now() < until) msg_wait_tick();
    key_flush_wait();
}

static void game_over() {
    game_palette_250_from_234();
    v_fade(1);
    tkm_play("TQ_DEATH");
    v_bigtext(280, 201, 26, "GAME OVER");
    key_flush_wait();
    v_fade(1);
    tkm_play("TQ_THEME");
}

static void victory() {
    game_palette_250_from_234();
    v_fade(1);
    tkm_play("TQ_RAIN");
    v_bigtext(100, 128, 26, victory_en);
    pen_color = 163;
    pen_x = 100;
    pen_y = 184;
    pen_w = 540;
    v_hline();
    v_text(416, 192, 16, victory_ru);
    key_flush_wait();
}

// The levels from cur_scene on; how the game ended (RP_END_NONE: it could not start).
static uint8_t play_levels() {
    bool title = true;
    for (;;) {
        if (title && !level_title()) return RP_END_LEFT;
        title = false;
        attempt_setup();
        if (!wait_start()) return RP_END_LEFT;
        switch (play_attempt()) {
            case END_LEAVE:
                return RP_END_LEFT;
            case END_RESTART:
                break;
            case END_EXIT:
                sfx_play(sfx_sample[SFX_EXIT], 15, sfx_length(SFX_EXIT, 11025));
                exit_bonus = time_left + 2u * worm_length + charge_timer;
                worm_retract();
                if (!scoring) break;
                score += exit_bonus;
                if (levels_left == 0) {
                    victory();
                    return RP_END_VICTORY;
                }
                levels_left--;
                cur_scene++;
                title = true;
                break;
            case END_DEATH:
                sfx_play(sfx_sample[SFX_DEATH], 15, sfx_length(SFX_DEATH, 11438));
                worm_retract();
                if (time_left == 0) timeout_box();
                if (lives > 0) {
                    lives = uint16_t(lives - scoring);
                    panel_update(PANEL_LIVES);
                } else if (scoring) {
                    game_over();
                    return RP_END_GAME_OVER;
                }
                break;
        }
    }
}

// The objects whose animation a game's record carries: the animated ones that came with
// the levels (teleports), from the first level played to the last one the game may reach,
// in scene and object order. Charges and exits a game places start from their template.
template <class F>
static void for_level_objs(uint16_t first, uint16_t after, F f) {
    for (uint32_t i = first; i <= uint32_t(first) + after && i + 1 < scene_count; i++)
        for (uint16_t k = 0; k < scene_table[i].obj_count; k++) {
            obj& o = scene_table[i].objs[k];
            if (o.frames != 0 && o.kind != KIND_CHARGE && o.kind != KIND_EXIT && o.kind != KIND_VIS)
                f(o);
        }
}

static std::vector<rp_obj_state> objs_state(uint16_t first, uint16_t after, uint32_t clock) {
    std::vector<rp_obj_state> out;
    for_level_objs(first, after, [&](obj& o) {
        int32_t due = int32_t(o.aux_y - clock);
        due = due < -1 ? -1 : due > 32767 ? 32767 : due;
        out.push_back({o.frame, int16_t(due)});
    });
    return out;
}

bool game_record_fits(const rp_header& h, std::string& why) {
    if (h.format < 2) return true;
    size_t n = 0;
    bool frames_ok = true;
    for_level_objs(h.start_scene, h.levels_left, [&](obj& o) {
        if (n < h.objs.size() && h.objs[n].frame >= o.frames) frames_ok = false;
        n++;
    });
    if (n == h.objs.size() && frames_ok) return true;
    why = "damaged (its animated objects are not those of these levels)";
    return false;
}

// Playing back: the objects as the recorded game started (format 1: every one from its
// first frame, due at once, as those games started them).
static void objs_from_record(const rp_header& h, uint16_t first, uint16_t after) {
    size_t n = 0;
    for_level_objs(first, after, [&](obj& o) {
        if (h.format < 2) {
            o.frame = 0;
            o.aux_y = 0;
        } else if (n < h.objs.size() && h.objs[n].frame < o.frames) {
            o.frame = h.objs[n].frame;
            o.aux_y = h.clock + uint32_t(int32_t(h.objs[n].due));
        }
        n++;
    });
}

void play_game() {
    draw_panel_hook = panel_frame;
    // The last record is the demonstration scene: only the ones before it are played.
    if (scene_count < 2 || !cur_scene || cur_scene < scene_table ||
        cur_scene >= scene_table + scene_count - 1)
        return;
    steps_played = 0;
    play_steps_late = 0;
    rp_header start;
    start.start_scene = uint16_t(cur_scene - scene_table);
    start.levels_left = levels_left;
    start.lives = lives;
    start.score = score;
    start.next_life = next_life;
    start.straight_steps = straight_steps;
    // A game goes on from the objects' frames as they are; its record says where they were.
    // A game played back starts from the record's, and the player's come back after it.
    // Without the memory for the lists the game still plays (unrecorded; a playback then
    // leaves the player's objects as it had them).
    std::vector<std::pair<uint8_t, uint32_t>> own;
    bool kept = true;
    try {
        if (rp_mode == RP_REPLAY) {
            for_level_objs(start.start_scene, levels_left,
                           [&](obj& o) { own.emplace_back(o.frame, o.aux_y); });
        } else {
            start.clock = rp_now();
            start.objs = objs_state(start.start_scene, levels_left, start.clock);
        }
    } catch (const std::bad_alloc&) {
        own.clear();
        kept = false;
    }
    if (rp_mode == RP_REPLAY) {
        const rp_header& h = rp_replay_head();
        objs_from_record(h, start.start_scene, levels_left);
    }
    rp_game_begin(start);
    if (!kept && rp_mode == RP_RECORD) rp_game_unrecorded();
    uint8_t end = play_levels();
    uint16_t level = uint16_t(scene_count - levels_left - 1);
    game_end = end;
    game_end_score = score;
    uint8_t mode = rp_game_end(end, score, level, steps_played);
    if (mode == RP_REPLAY) {
        size_t n = 0;
        for_level_objs(start.start_scene, start.levels_left, [&](obj& o) {
            if (n < own.size()) {
                o.frame = own[n].first;
                o.aux_y = own[n].second;
            }
            n++;
        });
    }
    // A game played back from its record never enters the hall of fame.
    if (end != RP_END_LEFT && mode != RP_REPLAY && game_end_hook) game_end_hook();
}
