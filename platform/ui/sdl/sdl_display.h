#pragma once

#include "ui/core/window_types.h"

namespace ui {

// Real on-screen windows. When a display is present (DISPLAY or WAYLAND_DISPLAY set,
// SKYLET_HEADLESS not "1", and SDL's video starts on it), every top-level window of the
// toolkit from then on is also an SDL window that shows its rendered picture and feeds
// the mouse, keyboard, text input and window-manager events back as window messages;
// the UI thread's message loop then sleeps in SDL's event wait. Otherwise nothing
// changes and the program runs headless. Call on the UI thread before its message loop
// and the first window are created. True when the display back-end is in place.
bool InstallDisplayBackendIfAvailable();

// Back to headless: the real windows go (the toolkit's windows stay), the loop's pump
// and the screen are left as they are until the loop ends. UI thread. Once the pump is
// gone too, SDL's video (and its display connection) ends here: the program calls this
// after its UI loop, so the display never closes in a destructor at exit.
void UninstallDisplayBackend();

bool IsDisplayBackendInstalled();

// Turns the input method of one window off (its keys arrive as plain key presses, with no
// composed or typed text: shortcut capture, key mapping for games) or back on. Nothing
// without the display back-end. UI thread.
void SetWindowInputMethodEnabled(HWND hwnd, bool enabled);

}  // namespace ui
