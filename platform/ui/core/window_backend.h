#pragma once

#include <memory>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/core/window_types.h"

namespace ui {

class Window;

// What a window system plugs into the toolkit. The toolkit keeps every window's state
// itself (position, visibility, activation, focus, text); a back-end mirrors it on
// real windows and feeds input back as window messages (Window::SendMessage with the
// mouse, key and activation messages). The default back-end is headless: it shows
// nothing and the state is all there is.
class IWindowBackend {
public:
    virtual ~IWindowBackend() = default;
    virtual void OnWindowCreated(Window*) {}
    virtual void OnWindowDestroyed(Window*) {}
    virtual void OnWindowShown(Window*, bool /*visible*/) {}
    virtual void OnWindowBoundsChanged(Window*) {}
    virtual void OnWindowTextChanged(Window*) {}
    virtual void OnWindowEnabled(Window*, bool /*enabled*/) {}
    // Files dropped on the window now reach it, or no longer do (Window::AcceptsFiles).
    virtual void OnWindowAcceptsFiles(Window*) {}
    virtual void OnWindowActivated(Window*) {}
    // Minimised or restored (IsIconic), or moved in or out of the topmost band (IsTopmost).
    virtual void OnWindowStateChanged(Window*) {}
    virtual void OnWindowInvalidated(Window*, const UiRect&) {}
};

// Installs the back-end (null restores the headless one). UI thread, before windows exist.
void SetWindowBackend(std::shared_ptr<IWindowBackend> backend);
IWindowBackend& GetWindowBackend();

// One monitor: its full rectangle and its work area (without task bars), in screen pixels.
struct MonitorInfo {
    UiRect rect;
    UiRect work;
};

// The screen as the toolkit sees it. Headless it is one 1920 x 1080 monitor with a
// 40-pixel task bar at the bottom and the cursor at (0, 0); a back-end or a test sets
// other values.
class Screen {
public:
    static void SetMonitors(std::vector<MonitorInfo> monitors);
    static std::vector<MonitorInfo> GetMonitors();
    static MonitorInfo GetPrimaryMonitor();
    // The monitor that holds the point, else the primary one.
    static MonitorInfo MonitorFromPoint(UiPoint pt);
    // The monitor that holds most of the rectangle, else the primary one.
    static MonitorInfo MonitorFromRect(const UiRect& rc);
    static UiSize GetScreenSize() {
        UiRect r = GetPrimaryMonitor().rect;
        return UiSize{r.GetWidth(), r.GetHeight()};
    }
    static UiPoint GetCursorPos();
    static void SetCursorPos(UiPoint pt);
    // Back to the headless defaults.
    static void Reset();
};

}  // namespace ui
