#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "ui/core/window_types.h"

namespace ui::sdl {

// Mouse-key flags of mouse messages (wparam), as the window messages carry them.
enum : WPARAM { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };

// One window message that an input event becomes.
struct InputMessage {
    UINT msg = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    bool operator==(const InputMessage&) const = default;
};

// The toolkit's virtual-key code of a key, 0 for keys it has none for. Letters and digits
// follow the keyboard layout (the key that types 'a' is 'A'); punctuation goes by the
// key's place on the keyboard, as the virtual keys of the US layout name them.
uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);

// What the window system's state was when the event came.
struct InputState {
    uint16_t modifiers = 0;     // SDL_Keymod
    uint32_t buttons = 0;       // SDL_BUTTON_*MASK of the buttons held (before this event)
    bool double_clicks = true;  // the window class takes double clicks (CS_DBLCLKS)
};

// The window messages an input event of one window becomes, in order: mouse motion,
// buttons (an even click count is a double click), wheel (120 per notch, positive away
// from the user), key presses (WM_KEYDOWN / WM_SYSKEYDOWN with Alt, and the WM_CHAR of
// Enter, Backspace, Tab and Esc as a desktop types them) and typed or composed text (one
// WM_CHAR per character). Other events become nothing here.
std::vector<InputMessage> TranslateInput(const SDL_Event& event, const InputState& state);

}  // namespace ui::sdl
