#pragma once

#include <cstdint>

#include "ui/core/window_types.h"

namespace ui {

// Keys the editing and focus handling reads beyond the ones of window_types.h.
enum : uint32_t {
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_INSERT = 0x2D,
    VK_KEY_A = 0x41,
    VK_KEY_C = 0x43,
    VK_KEY_V = 0x56,
    VK_KEY_X = 0x58,
    VK_KEY_Y = 0x59,
    VK_KEY_Z = 0x5A,
};

// Mouse messages carry the modifier keys held at the time in wparam.
enum : WPARAM { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008 };

// Which modifier keys are held, as the windows' key messages tell it: a window updates
// it from every key-down and key-up of Shift, Ctrl and Alt it receives, and forgets
// them all when it loses the focus (the key-ups then go elsewhere). UI thread.
class Keyboard {
public:
    static bool IsShiftDown();
    static bool IsControlDown();
    static bool IsAltDown();
    // Feeds one key message (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP).
    static void OnKeyMessage(UINT msg, WPARAM vk);
    // Releases every modifier.
    static void Reset();
};

}  // namespace ui
