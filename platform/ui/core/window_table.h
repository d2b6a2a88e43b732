#pragma once

// The toolkit's table of live native windows, shared by the files of ui::Window (not for
// use outside the toolkit's core).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "ui/core/window_types.h"

namespace ui {

class Window;

// Every live native window, in z-order (top first; topmost windows form the upper band).
struct WindowTable {
    std::mutex mutex;
    std::vector<Window*> zorder;
    std::map<HWND, Window*> by_handle;
    uintptr_t next_id = 0x1000;
    HWND active = nullptr;
    std::map<int, std::function<void(HWND)>> destroy_listeners;
    int next_listener = 1;
};

WindowTable& Table();
// Puts the window on top of its band (topmost or not). Under the table's lock.
void RaiseLocked(WindowTable& t, Window* w);
// Activation moves from the active window to `hwnd` (null: to no window).
void ActivateHandle(HWND hwnd);
// When the active window goes away (hidden, minimised, destroyed) its owner takes the
// activation if it can.
void ActivateOwnerOf(Window* w);

}  // namespace ui
