#pragma once

#include <functional>
#include <vector>

#include "ui/core/click_sequence.h"
#include "ui/core/control.h"
#include "ui/core/window.h"
#include "ui/testing/test_driver.h"

namespace ui_ext_test {

// The topmost visible window under a screen point, as the window system finds it.
inline ui::Window* WindowUnder(ui::UiPoint screen_point) {
    for (ui::Window* w : ui::GetAllWindows()) {
        if (ui::IsWindow(w->GetHWND()) && w->IsWindowVisible() && w->GetWindowRect().Contains(screen_point)) return w;
    }
    return nullptr;
}

// The window and control a burst of clicks lands on, once its dialog is ready.
struct ClickTarget {
    ui::Window* window = nullptr;
    ui::Control* control = nullptr;
};

// Quick clicks of a user on one spot of the screen: the centre of `control` in `window`.
// Each press and release goes to the topmost window under the spot at that moment, the
// second press of a pair on the same window as a double click (as the window system sends
// it), and each is handled as it comes; what the clicks post (a close, a reply) runs once
// the burst is over, as when the clicks were queued before the UI thread got to them.
// `between`, when given, runs after each click instead: what the click posted (and what it
// does, an answer drained from the net thread) comes before the next click, as when the
// program is quicker than the hand.
// Returns the windows the clicks went to, in order (null where none was under the spot).
inline std::vector<ui::Window*> ClickBurst(ui::TestDriver& driver, ui::Window* window, ui::Control* control, int clicks,
                                           const std::function<void()>& between = {}) {
    std::vector<ui::Window*> targets;
    if (!window || !control) return targets;
    // The user has seen what the burst starts on; what it opens on the way is another matter.
    ui::click_sequence::ForgetShowings();
    window->LayoutIfNeeded();
    const ui::UiRect& r = control->GetPos();
    const ui::UiPoint spot =
        window->ClientToScreen(ui::UiPoint{static_cast<double>(static_cast<int>((r.left + r.right) / 2)),
                                           static_cast<double>(static_cast<int>((r.top + r.bottom) / 2))});
    ui::Window* previous = nullptr;
    for (int i = 0; i < clicks; ++i) {
        ui::Window* target = WindowUnder(spot);
        targets.push_back(target);
        if (!target) continue;
        const ui::UiPoint at = target->ScreenToClient(spot);
        const ui::LPARAM where = ui::MakePointParam(static_cast<int>(at.x), static_cast<int>(at.y));
        const bool second = i % 2 == 1 && target == previous && (target->GetClassStyle() & ui::CS_DBLCLKS);
        const ui::HWND h = target->GetHWND();
        ui::SendMessage(h, ui::WM_MOUSEMOVE, 0, where);
        ui::SendMessage(h, second ? ui::WM_LBUTTONDBLCLK : ui::WM_LBUTTONDOWN, 0, where);
        ui::SendMessage(h, ui::WM_LBUTTONUP, 0, where);
        previous = target;
        if (between) between();
    }
    driver.RunUntilIdle();
    return targets;
}

}  // namespace ui_ext_test
