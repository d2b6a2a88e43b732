#pragma once

#include <cstdint>

#include "ui/core/window_types.h"

namespace ui {

// Mouse messages carry the buttons and modifier keys held at the time in wparam.
enum : WPARAM { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008 };

// Keys the editing, selection and focus handling reads beyond the ones of window_types.h.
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

// The keyboard as the UI thread has seen it through its windows' key messages: a key
// is down between its key-down and its key-up message. Either side of Shift or Ctrl
// counts as the key (VK_SHIFT, VK_CONTROL). UI thread only.
bool IsKeyDown(uint32_t vk);
// Fed by the windows with every key message they receive (WM_KEYDOWN, WM_KEYUP and the
// system variants); other messages are ignored.
void NoteKeyMessage(UINT msg, WPARAM vk);
// Every key up (a test starts from a clean keyboard; a window system that loses the
// keyboard calls it too).
void ResetKeyStates();

}  // namespace ui
