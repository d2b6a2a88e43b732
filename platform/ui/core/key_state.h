#pragma once

#include <cstdint>

#include "ui/core/window_types.h"

namespace ui {

// Modifier bits of a mouse message's wparam, as the window system packs them.
enum : WPARAM { kMouseFlagLButton = 0x0001, kMouseFlagRButton = 0x0002, kMouseFlagShift = 0x0004, kMouseFlagControl = 0x0008 };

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
