// Gamepads on the SDL backend: SDL's game controller layer names the buttons the same way
// on every pad it knows; pads plugged in or pulled out while the game runs are taken or let
// go as they come. Their events become key messages through the shared gamepad mapping.
#include <SDL.h>

#include "platform/common/plat_pad.h"
#include "platform/sdl/sdl_state.h"

namespace {

constexpr int MAX_PADS = 8;
struct open_pad {
    SDL_GameController* gc = nullptr;
    SDL_JoystickID id = -1;
    plat_pad state;
};
open_pad pads[MAX_PADS];  // the game controllers open now
int shift_held = 0;       // shift buttons held, over every pad

plat_pad_button button_of(uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PLAT_PAD_A;
        case SDL_CONTROLLER_BUTTON_B:
            return PLAT_PAD_B;
        case SDL_CONTROLLER_BUTTON_X:
            return PLAT_PAD_X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PLAT_PAD_Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PLAT_PAD_BACK;
        case SDL_CONTROLLER_BUTTON_START:
            return PLAT_PAD_START;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PLAT_PAD_LSHOULDER;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PLAT_PAD_RSHOULDER;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PLAT_PAD_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PLAT_PAD_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PLAT_PAD_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PLAT_PAD_RIGHT;
        default:
            return PLAT_PAD_OTHER;
    }
}

open_pad* find(SDL_JoystickID id) {
    for (open_pad& p : pads)
        if (p.gc && p.id == id) return &p;
    return nullptr;
}

void send(const plat_pad_msgs& out) {
    for (int i = 0; i < out.n; i++) sdl_push_msg(out.m[i].type, out.m[i].value);
}

void pad_add(int device_index) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (find(id)) return;  // already open (SDL may announce a pad twice at start)
    for (open_pad& p : pads) {
        if (p.gc) continue;
        p.gc = SDL_GameControllerOpen(device_index);
        if (!p.gc) return;
        p.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.gc));
        p.state = plat_pad{};
        return;
    }
}

void pad_remove(SDL_JoystickID id) {
    open_pad* p = find(id);
    if (!p) return;
    send(plat_pad_on_remove(p->state, shift_held));
    SDL_GameControllerClose(p->gc);
    *p = open_pad{};
}

}  // namespace

void sdl_pad_init() {
    // No gamepads is no reason to fail: the keyboard still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool sdl_pad_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            pad_add(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            pad_remove(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (open_pad* p = find(e.cbutton.which))
                send(plat_pad_on_button(p->state, shift_held, button_of(e.cbutton.button),
                                        e.type == SDL_CONTROLLERBUTTONDOWN));
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (open_pad* p = find(e.caxis.which)) {
                int axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX   ? 0
                           : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1
                                                                       : -1;
                send(plat_pad_on_axis(p->state, axis, e.caxis.value));
            }
            return true;
        default:
            return false;
    }
}
