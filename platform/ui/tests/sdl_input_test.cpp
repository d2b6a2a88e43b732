// How the window system's input events become the toolkit's window messages.

#include <gtest/gtest.h>

#include <cstring>

#include "ui/sdl/sdl_input.h"

namespace {

using ui::sdl::InputMessage;
using ui::sdl::InputState;
using ui::sdl::TranslateInput;

SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

TEST(SdlInput, VirtualKeysFollowTheLayoutForLettersAndThePlaceForPunctuation) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode sc;
        uint32_t vk;
    };
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_a, SDL_SCANCODE_Q, 'A'},  // AZERTY: the key in Q's place types 'a'
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_F1, SDL_SCANCODE_F1, 0x70},
        {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
        {SDLK_F13, SDL_SCANCODE_F13, 0x7C},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, ui::VK_RETURN},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, ui::VK_RETURN},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, ui::VK_BACK},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, ui::VK_DELETE},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, ui::VK_LEFT},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, ui::VK_DOWN},
        {SDLK_HOME, SDL_SCANCODE_HOME, ui::VK_HOME},
        {SDLK_END, SDL_SCANCODE_END, ui::VK_END},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0x21},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, ui::VK_SHIFT},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, ui::VK_CONTROL},
        {SDLK_RALT, SDL_SCANCODE_RALT, ui::VK_MENU},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 0x5B},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0xBA},
        {SDLK_m, SDL_SCANCODE_SEMICOLON, 'M'},   // AZERTY: 'm' sits where ';' is
        {SDLK_COMMA, SDL_SCANCODE_M, 0},         // punctuation off its US place has no key code
        {SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},   // AZERTY: the digit row types symbols, still digit keys
        {0xE9, SDL_SCANCODE_2, '2'},             // ... 'é' on the 2
        {SDLK_MINUS, SDL_SCANCODE_6, '6'},       // ... '-' on the 6
        {0x0444, SDL_SCANCODE_A, 'A'},           // Russian: 'ф' sits where A is (Ctrl+A selects all)
        {0x0441, SDL_SCANCODE_C, 'C'},           // ... 'с' where C is
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 0xBF},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0xC0},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0xDE},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::sdl::VirtualKeyFromSdl(c.key, c.sc), c.vk) << SDL_GetKeyName(c.key) << " / " << c.sc;
    }
}

TEST(SdlInput, MouseButtonsMotionAndDoubleClicks) {
    InputState state;
    // Left press at (10, 20): the flags hold the button being pressed.
    EXPECT_EQ(TranslateInput(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20), state),
              (std::vector<InputMessage>{{ui::WM_LBUTTONDOWN, ui::sdl::MK_LBUTTON, ui::MakePointParam(10, 20)}}));
    // The second click of a pair is a double click; the third starts a new pair.
    EXPECT_EQ(TranslateInput(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 10, 20), state)[0].msg, ui::WM_LBUTTONDBLCLK);
    EXPECT_EQ(TranslateInput(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 10, 20), state)[0].msg, ui::WM_LBUTTONDOWN);
    EXPECT_EQ(TranslateInput(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, 10, 20), state)[0].msg, ui::WM_LBUTTONDBLCLK);
    // A window class without double clicks gets plain presses.
    InputState no_dbl;
    no_dbl.double_clicks = false;
    EXPECT_EQ(TranslateInput(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 10, 20), no_dbl)[0].msg, ui::WM_LBUTTONDOWN);
    // Release: the released button is gone from the flags; right still held, Ctrl down.
    InputState held;
    held.buttons = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    held.modifiers = KMOD_LCTRL;
    EXPECT_EQ(TranslateInput(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, -5, 7), held),
              (std::vector<InputMessage>{
                  {ui::WM_LBUTTONUP, ui::sdl::MK_RBUTTON | ui::sdl::MK_CONTROL, ui::MakePointParam(-5, 7)}}));
    EXPECT_EQ(TranslateInput(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, 1, 1), state)[0].msg, ui::WM_RBUTTONDOWN);
    EXPECT_TRUE(TranslateInput(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 1, 1), state).empty());
    // Motion, dragging with the left button and Shift; a point left of the window stays negative.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = -3;
    motion.motion.y = 300;
    motion.motion.state = SDL_BUTTON_LMASK;
    InputState shift;
    shift.modifiers = KMOD_RSHIFT;
    const auto m = TranslateInput(motion, shift);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].msg, ui::WM_MOUSEMOVE);
    EXPECT_EQ(m[0].wparam, ui::sdl::MK_LBUTTON | ui::sdl::MK_SHIFT);
    EXPECT_EQ(ui::PointParamX(m[0].lparam), -3);
    EXPECT_EQ(ui::PointParamY(m[0].lparam), 300);
}

TEST(SdlInput, WheelIsOneHundredTwentyPerNotchAtThePointer) {
    auto wheel = [](float y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseY = y;
        e.wheel.y = static_cast<Sint32>(y);
        e.wheel.direction = direction;
        e.wheel.mouseX = 40;
        e.wheel.mouseY = 50;
        return TranslateInput(e, InputState{});
    };
    auto up = wheel(1, SDL_MOUSEWHEEL_NORMAL);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].msg, ui::WM_MOUSEWHEEL);
    EXPECT_EQ(static_cast<intptr_t>(up[0].wparam), 120);
    EXPECT_EQ(up[0].lparam, ui::MakePointParam(40, 50));
    EXPECT_EQ(static_cast<intptr_t>(wheel(-2, SDL_MOUSEWHEEL_NORMAL)[0].wparam), -240);
    EXPECT_EQ(static_cast<intptr_t>(wheel(1, SDL_MOUSEWHEEL_FLIPPED)[0].wparam), -120);
    EXPECT_EQ(static_cast<intptr_t>(wheel(0.25f, SDL_MOUSEWHEEL_NORMAL)[0].wparam), 30);  // a touchpad's part notch
    EXPECT_TRUE(wheel(0, SDL_MOUSEWHEEL_NORMAL).empty());                                  // horizontal only
}

TEST(SdlInput, KeysBecomeKeyAndSystemKeyMessages) {
    const InputState state;
    // A letter: key down and up, no character (that comes as text).
    auto down = TranslateInput(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), state);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].msg, ui::WM_KEYDOWN);
    EXPECT_EQ(down[0].wparam, 'A');
    EXPECT_EQ(down[0].lparam & 0xFFFF, 1);                        // repeat count
    EXPECT_EQ((down[0].lparam >> 16) & 0xFF, SDL_SCANCODE_A);     // scan code
    EXPECT_EQ(down[0].lparam & (1 << 30), 0);                     // not held before
    auto repeat = TranslateInput(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, true), state);
    EXPECT_NE(repeat[0].lparam & (1 << 30), 0);
    auto up = TranslateInput(Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A), state);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].msg, ui::WM_KEYUP);
    EXPECT_NE(static_cast<uint32_t>(up[0].lparam) & (1u << 31), 0u);
    // Enter, Backspace, Tab and Esc also type their control character, as on the desktop.
    for (auto [sym, sc, vk] : {std::tuple{SDLK_RETURN, SDL_SCANCODE_RETURN, ui::VK_RETURN},
                               std::tuple{SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, ui::VK_BACK},
                               std::tuple{SDLK_TAB, SDL_SCANCODE_TAB, ui::VK_TAB},
                               std::tuple{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, ui::VK_ESCAPE}}) {
        auto m = TranslateInput(Key(SDL_KEYDOWN, sym, sc), state);
        ASSERT_EQ(m.size(), 2u) << vk;
        EXPECT_EQ(m[0], (InputMessage{ui::WM_KEYDOWN, vk, m[0].lparam}));
        EXPECT_EQ(m[1].msg, ui::WM_CHAR);
        EXPECT_EQ(m[1].wparam, vk);
        // With Ctrl held it is only a key.
        EXPECT_EQ(TranslateInput(Key(SDL_KEYDOWN, sym, sc, KMOD_LCTRL), state).size(), 1u);
    }
    // Alt combinations and F10 are system keys; AltGr (Ctrl+Alt) is not.
    EXPECT_EQ(TranslateInput(Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT), state)[0].msg, ui::WM_SYSKEYDOWN);
    auto alt_f4 = TranslateInput(Key(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT), state);
    EXPECT_EQ(alt_f4[0].msg, ui::WM_SYSKEYDOWN);
    EXPECT_NE(alt_f4[0].lparam & (1 << 29), 0);
    EXPECT_EQ(TranslateInput(Key(SDL_KEYUP, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT), state)[0].msg, ui::WM_SYSKEYUP);
    EXPECT_EQ(TranslateInput(Key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10), state)[0].msg, ui::WM_SYSKEYDOWN);
    EXPECT_EQ(TranslateInput(Key(SDL_KEYDOWN, SDLK_e, SDL_SCANCODE_E, KMOD_RALT | KMOD_LCTRL), state)[0].msg, ui::WM_KEYDOWN);
    // Alt+Enter does not type a line break.
    EXPECT_EQ(TranslateInput(Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), state).size(), 1u);
    // A key with no code makes no message.
    EXPECT_TRUE(TranslateInput(Key(SDL_KEYDOWN, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), state).empty());
}

TEST(SdlInput, TextBecomesOneCharacterMessagePerCharacter) {
    auto chars = [](const char* utf8) {
        std::vector<uint32_t> out;
        for (const auto& m : TranslateInput(Text(utf8), InputState{})) {
            EXPECT_EQ(m.msg, ui::WM_CHAR);
            out.push_back(static_cast<uint32_t>(m.wparam));
        }
        return out;
    };
    EXPECT_EQ(chars("a1 "), (std::vector<uint32_t>{'a', '1', ' '}));
    // Committed input-method text: Chinese, and a character beyond the basic plane whole.
    EXPECT_EQ(chars("\xE4\xBD\xA0\xE5\xA5\xBD"), (std::vector<uint32_t>{0x4F60, 0x597D}));
    EXPECT_EQ(chars("\xF0\x9F\x98\x80"), (std::vector<uint32_t>{0x1F600}));
    // Control characters come from the key events, never from text; broken UTF-8 is U+FFFD.
    EXPECT_EQ(chars("\t\x7F" "b"), (std::vector<uint32_t>{'b'}));
    EXPECT_EQ(chars("\xC3"), (std::vector<uint32_t>{0xFFFD}));
}

}  // namespace
