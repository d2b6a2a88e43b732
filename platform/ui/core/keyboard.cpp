#include "ui/core/keyboard.h"

namespace ui {

namespace {

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

Modifiers& State() {
    static Modifiers state;
    return state;
}

}  // namespace

bool Keyboard::IsShiftDown() { return State().shift; }
bool Keyboard::IsControlDown() { return State().control; }
bool Keyboard::IsAltDown() { return State().alt; }

void Keyboard::OnKeyMessage(UINT msg, WPARAM vk) {
    bool down;
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: down = true; break;
        case WM_KEYUP:
        case WM_SYSKEYUP: down = false; break;
        default: return;
    }
    switch (vk) {
        case VK_SHIFT: State().shift = down; break;
        case VK_CONTROL: State().control = down; break;
        case VK_MENU: State().alt = down; break;
        default: break;
    }
}

void Keyboard::Reset() { State() = Modifiers{}; }

}  // namespace ui
