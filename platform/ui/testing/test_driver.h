#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/base/message_loop.h"
#include "ui/base/task_clock.h"
#include "ui/comp/menu_wnd.h"
#include "ui/core/control.h"
#include "ui/core/tool_tip.h"
#include "ui/core/window.h"

namespace ui {

// Drives the toolkit headlessly, the way a user would, for window tests. The calling
// thread becomes the UI thread (thread 0) with a test clock; every input helper sends
// the real window messages at the control's centre and then runs the UI until idle.
// Helpers that name a control return false (and do nothing) when it is missing or not
// visible, so a test can ASSERT on them. Windows left open are destroyed at the end.
class TestDriver {
public:
    TestDriver();
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    nbase::TestClock& clock() { return *clock_; }

    // Runs posted work, messages, layouts and timers that are due, until none is left.
    void RunUntilIdle();
    // Moves the clock forward, running every task and timer as it falls due, in order.
    void Advance(std::chrono::milliseconds step);
    // Runs the UI until `done` is true or `timeout` (real time) passed; for work that
    // comes from other threads. Says whether `done` became true.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Windows: a registered form by class name and window id (the id defaults to the
    // class name), else any live window of that class; the active window.
    Window* FindWindow(const std::wstring& class_name, const std::wstring& id = L"") const;
    Window* ActiveWindow() const;
    Control* Find(Window* window, const std::wstring& name) const;

    // Mouse. A click (or double click) of these is a deliberate one, made once the user has
    // seen what is on the screen: a window or box that just came up under the pointer takes
    // it (a test of quick clicks sends the window messages itself).
    bool Click(Window* window, const std::wstring& name);
    bool DoubleClick(Window* window, const std::wstring& name);
    bool RightClick(Window* window, const std::wstring& name);
    bool Hover(Window* window, const std::wstring& name);
    // Wheel notches over the control (positive scrolls up).
    bool Scroll(Window* window, const std::wstring& name, int notches);
    // Clicks at a client point of the window.
    void ClickAt(Window* window, UiPoint client_point);
    // Moves the pointer to a screen point as the window system reports it: the window it
    // was over gets the leave message with the new point, and the topmost visible window
    // under the point a move.
    void MovePointer(UiPoint screen_point);

    // Keyboard: clicks the control to focus it, then types the characters.
    bool Type(Window* window, const std::wstring& name, const std::wstring& text);
    // A key press (down and up) to the window; its focused control gets it.
    void PressKey(Window* window, uint32_t vk);

    // Drops files on the window as the desktop would (WM_DROPFILES with the full paths in
    // order); false, and nothing sent, when the window does not accept files.
    bool DropFiles(Window* window, const std::vector<std::wstring>& paths);
    // Lists and combos: selects the row at `index` by clicking it.
    bool SelectItem(Window* window, const std::wstring& list_name, int index);
    bool SelectComboItem(Window* window, const std::wstring& combo_name, int index);

    // What the user sees.
    std::wstring Text(Window* window, const std::wstring& name) const;
    bool IsVisible(Window* window, const std::wstring& name) const;
    bool IsEnabled(Window* window, const std::wstring& name) const;
    bool IsSelected(Window* window, const std::wstring& name) const;
    UiRect Pos(Window* window, const std::wstring& name) const;

    // Menus: the topmost open menu (null when none), its visible item names, choosing an
    // item by name, dismissing it (Esc).
    nim_comp::CMenuWnd* OpenMenu() const;
    std::vector<std::wstring> MenuItems() const;
    bool ChooseMenuItem(const std::wstring& name);
    bool DismissMenu();

    // The tooltip on show, null when none is.
    ToolTipWindow* ShownToolTip() const;

private:
    Control* Usable(Window* window, const std::wstring& name) const;
    UiPoint Centre(Control* c) const;
    void Mouse(Window* window, UINT msg, UiPoint pt, WPARAM wparam = 0);

    HWND pointer_window_ = nullptr;  // the window MovePointer last moved over
    std::unique_ptr<nbase::MessageLoop> own_loop_;
    bool attached_ = false;
    std::unique_ptr<nbase::TestClock> clock_;
};

}  // namespace ui
