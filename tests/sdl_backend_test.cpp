// The SDL backend in-process on SDL's dummy drivers: a gamepad (SDL's virtual joystick)
// reaches the game's keyboard state as the keys it stands for, plugged in and pulled out
// while the game runs; and a frame drawn band by band shows what the whole frame shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"
#include "shell/keyboard.h"

namespace {

void open_window() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy window never has the keyboard focus, without which SDL holds pad events back.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    ASSERT_EQ(plat_window_open("TQ", 640, 480), 1);
}

// A virtual pad with the game controller layout; returns its joystick once the backend
// has taken it (from the hot-plug event).
SDL_Joystick* plug_pad(int* index) {
    *index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (*index < 0) return nullptr;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(*index);
    msg_poll();
    return SDL_JoystickFromInstanceID(id);
}

struct Key {
    uint8_t count, scan, ch, shift;
};
Key after_poll() {
    key_count = 0;
    text_char = 0;
    msg_poll();
    return {key_count, last_scan, text_char, shift_down};
}

TEST(SdlPad, PressesReachTheGameAsTheirKeys) {
    open_window();
    int index = -1;
    SDL_Joystick* pad = plug_pad(&index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    const struct {
        SDL_GameControllerButton button;
        uint8_t scan, ch;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, 0x1C, 13},        {SDL_CONTROLLER_BUTTON_B, 0x01, 27},
        {SDL_CONTROLLER_BUTTON_BACK, 0x01, 27},     {SDL_CONTROLLER_BUTTON_START, 0x19, 'p'},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x48, 0},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x50, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x4B, 0}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x4D, 0},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(int(b.button));
        last_scan = 0;
        SDL_JoystickSetVirtualButton(pad, b.button, 1);
        Key k = after_poll();
        EXPECT_EQ(k.count, 1);
        EXPECT_EQ(k.scan, b.scan);
        EXPECT_EQ(k.ch, b.ch);
        SDL_JoystickSetVirtualButton(pad, b.button, 0);
        EXPECT_EQ(after_poll().count, 0);
    }

    // Two shift buttons held: the boost lasts until the last one is let go.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, 1);
    EXPECT_EQ(after_poll().shift, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, 0);
    EXPECT_EQ(after_poll().shift, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0);
    EXPECT_EQ(after_poll().shift, 0);

    // The stick: one key down per push, however long or far it is held.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000);
    Key k = after_poll();
    EXPECT_EQ(k.count, 1);
    EXPECT_EQ(k.scan, 0x4D);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(after_poll().count, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 12000);  // wavering, still held
    EXPECT_EQ(after_poll().count, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    EXPECT_EQ(after_poll().count, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 2000);  // inside the dead zone
    EXPECT_EQ(after_poll().count, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -30000);
    k = after_poll();
    EXPECT_EQ(k.count, 1);
    EXPECT_EQ(k.scan, 0x48);

    // Pulled out with the boost held: the game does not keep boosting.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
    EXPECT_EQ(after_poll().shift, 1);
    SDL_JoystickDetachVirtual(index);
    EXPECT_EQ(after_poll().shift, 0);

    // A pad plugged in later is taken as well.
    pad = plug_pad(&index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    k = after_poll();
    EXPECT_EQ(k.count, 1);
    EXPECT_EQ(k.scan, 0x1C);
}

// What the renderer's output holds, as 0xAARRGGBB pixels.
std::vector<uint32_t> output() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_renderer, &w, &h);
    std::vector<uint32_t> px(size_t(w) * h);
    EXPECT_EQ(
        SDL_RenderReadPixels(sdl_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0)
        << SDL_GetError();
    return px;
}

void present_now() {
    // Presentation waits for the next display refresh.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    sdl_present_if_due();
}

TEST(SdlPresent, ChangedBandsDrawnAloneShowTheWholeFrame) {
    open_window();
    uint8_t* pixels = nullptr;
    int32_t pitch = 0, height = 0;
    ASSERT_EQ(plat_display_open(&pixels, &pitch, &height), 1);
    ASSERT_TRUE(sdl_renderer_is_software());  // the renderer that draws changed bands alone
    uint8_t palette[1024] = {};
    for (int i = 0; i < 256; i++) {
        palette[4 * i] = uint8_t(i);
        palette[4 * i + 1] = uint8_t(255 - i);
        palette[4 * i + 2] = uint8_t(i * 7);
    }
    plat_display_palette(palette);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < 640; x++) pixels[y * pitch + x] = uint8_t(x + 3 * y);
    present_now();
    std::vector<uint32_t> before = output();

    // A few rows here and there, the first and the last among them.
    for (int y : {0, 7, 8, 100, 101, 250, 479})
        for (int x = 0; x < 640; x += 3) pixels[y * pitch + x] ^= 0x55;
    present_now();
    std::vector<uint32_t> banded = output();
    sdl_present_force();
    present_now();
    std::vector<uint32_t> whole = output();
    EXPECT_NE(banded, before);
    EXPECT_EQ(banded, whole);
}

}  // namespace
