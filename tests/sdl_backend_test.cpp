// The SDL backend in-process on SDL's dummy drivers: a gamepad (SDL's virtual joystick)
// reaches the game's keyboard state as the keys it stands for, plugged in and pulled out
// while the game runs; typed text reaches it as key presses with their characters; and a
// frame drawn where it changed shows what the whole frame shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"
#include "shell/keyboard.h"

namespace {

void open_window() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy window never has the keyboard focus, without which SDL holds pad events back.
    SDL_setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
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

// ---- Typed text --------------------------------------------------------------------------

void push_key(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void push_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
}

std::vector<plat_msg> take_all() {
    std::vector<plat_msg> out;
    plat_msg m;
    while (plat_msg_take(&m)) out.push_back(m);
    return out;
}

bool operator==(const plat_msg& a, const plat_msg& b) {
    return a.type == b.type && a.value == b.value;
}

constexpr uint8_t DOWN = PLAT_MSG_KEYDOWN, UP = PLAT_MSG_KEYUP, CHAR = PLAT_MSG_CHAR;

// Text that no key down brought (characters off the keyboard map, as typing tools, on-screen
// keyboards and input methods send them) comes as a press of scan code 0 around each
// character; a key's own text follows its key down alone.
TEST(SdlKeys, TextWithoutItsKeyComesWithAKeyOfItsOwn) {
    open_window();
    take_all();
    const struct {
        const char* what;
        std::function<void()> events;
        std::vector<plat_msg> msgs;
    } cases[] = {
        {"a key and its text",
         [] {
             push_key(true, SDL_SCANCODE_A, 'a');
             push_text("a");
             push_key(false, SDL_SCANCODE_A, 'a');
         },
         {{DOWN, 0x1E}, {CHAR, 'a'}, {UP, 0x1E}}},
        {"auto-repeat",
         [] {
             push_key(true, SDL_SCANCODE_A, 'a');
             push_text("a");
             push_key(true, SDL_SCANCODE_A, 'a', 0, true);
             push_text("a");
         },
         {{DOWN, 0x1E}, {CHAR, 'a'}, {DOWN, 0x1E}, {CHAR, 'a'}}},
        {"text alone, two characters",
         [] { push_text("Пр"); },
         {{DOWN, 0}, {CHAR, 0xCF}, {UP, 0}, {DOWN, 0}, {CHAR, 0xF0}, {UP, 0}}},
        {"a key's text, then more of it",
         [] {
             push_key(true, SDL_SCANCODE_A, 'a');
             push_text("ab");
         },
         {{DOWN, 0x1E}, {CHAR, 'a'}, {DOWN, 0}, {CHAR, 'b'}, {UP, 0}}},
        {"after a key that typed nothing and was let go",
         [] {
             push_key(true, SDL_SCANCODE_UP, SDLK_UP);
             push_key(false, SDL_SCANCODE_UP, SDLK_UP);
             push_text("ж");
         },
         {{DOWN, 0x48}, {UP, 0x48}, {DOWN, 0}, {CHAR, 0xE6}, {UP, 0}}},
        {"with Shift held",
         [] {
             push_key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
             push_text("Ж");
         },
         {{DOWN, 0x2A}, {DOWN, 0}, {CHAR, 0xC6}, {UP, 0}}},
        {"from a key the table does not pass on, with an arrow held",
         [] {
             push_key(true, SDL_SCANCODE_DOWN, SDLK_DOWN);
             push_key(true, SDL_SCANCODE_UNKNOWN, 0);
             push_text("ё");
         },
         {{DOWN, 0x50}, {DOWN, 0}, {CHAR, 0xB8}, {UP, 0}}},
        {"Enter types its own character",
         [] {
             push_key(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
             push_text("x");
         },
         {{DOWN, 0x1C}, {CHAR, 13}, {DOWN, 0}, {CHAR, 'x'}, {UP, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.events();
        std::vector<plat_msg> got = take_all();
        ASSERT_EQ(got.size(), c.msgs.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_TRUE(got[i] == c.msgs[i])
                << i << ": " << int(got[i].type) << " " << got[i].value;
        push_key(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);  // nothing held into the next case
        push_key(false, SDL_SCANCODE_DOWN, SDLK_DOWN);
        take_all();
    }

    // The name entry takes a character that came with a key down: typed as a typing tool
    // types it (keys for what is on the map, text alone for the rest), nothing is lost.
    std::string typed;
    for (const char* ch : {"М", "и", "р", ",", " ", "!"}) {
        bool on_map = static_cast<unsigned char>(ch[0]) < 0x80;
        SDL_Scancode sc = *ch == ','   ? SDL_SCANCODE_COMMA
                          : *ch == ' ' ? SDL_SCANCODE_SPACE
                                       : SDL_SCANCODE_1;
        if (on_map) push_key(true, sc, SDL_Keycode(*ch));
        push_text(ch);
        if (on_map) push_key(false, sc, SDL_Keycode(*ch));
        text_char = 0;
        EXPECT_EQ(key_wait(), 1);
        typed += char(text_char);
    }
    EXPECT_EQ(typed, "\xCC\xE8\xF0, !");
}

// What the window's own image holds, as 32-bit pixels of its layout.
std::vector<uint32_t> output(int* w = nullptr, int* h = nullptr) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl_window);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    if (!s) return {};
    EXPECT_EQ(s->format->BytesPerPixel, 4);
    std::vector<uint32_t> px(size_t(s->w) * s->h);
    for (int y = 0; y < s->h; y++)
        std::memcpy(&px[size_t(y) * s->w], static_cast<uint8_t*>(s->pixels) + y * s->pitch,
                    size_t(s->w) * 4);
    if (w) *w = s->w;
    if (h) *h = s->h;
    return px;
}

void present_now() {
    // Presentation waits for the next display refresh.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    sdl_present_if_due();
}

TEST(SdlPresent, ChangedRectanglesDrawnAloneShowTheWholeFrame) {
    open_window();
    uint8_t* pixels = nullptr;
    int32_t pitch = 0, height = 0;
    ASSERT_EQ(plat_display_open(&pixels, &pitch, &height), 1);
    ASSERT_EQ(sdl_renderer, nullptr);  // the window's own image, drawn where it changed
    uint8_t palette[1024] = {};
    for (int i = 0; i < 256; i++) {
        palette[4 * i] = uint8_t(i);
        palette[4 * i + 1] = uint8_t(255 - i);
        palette[4 * i + 2] = uint8_t(i * 7);
    }
    plat_display_palette(palette);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < 640; x++) pixels[y * pitch + x] = uint8_t(x + 3 * y);
    // The dummy screen's size is no whole multiple of the picture's, and a window of an
    // odd size has bars on two sides: output pixels blend neighbours across the edges of
    // the changed rectangles.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{1001, 613}}) {
        SCOPED_TRACE(w);
        if (w) {
            sdl_set_full_screen(false);
            SDL_SetWindowSize(sdl_window, w, h);
            sdl_present_force();
        }
        present_now();
        std::vector<uint32_t> before = output();

        // A few pixels here and there: the corners, a band's edges, single columns.
        for (auto [x, y] : {std::pair{0, 0},
                            {639, 0},
                            {0, 479},
                            {639, 479},
                            {5, 7},
                            {6, 8},
                            {300, 100},
                            {301, 101},
                            {420, 250},
                            {100, 250}})
            pixels[y * pitch + x] ^= 0x55;
        for (int x = 200; x < 260; x++) pixels[333 * pitch + x] ^= 0x0F;
        present_now();
        std::vector<uint32_t> partial = output();
        sdl_present_force();
        present_now();
        std::vector<uint32_t> whole = output();
        EXPECT_NE(partial, before);
        EXPECT_EQ(partial, whole);
    }
}

}  // namespace
