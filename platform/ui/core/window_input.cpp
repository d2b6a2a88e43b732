#include <algorithm>
#include <cmath>

#include "ui/control/button.h"
#include "ui/control/combo.h"
#include "ui/control/list_box.h"
#include "ui/control/progress.h"
#include "ui/control/richedit.h"
#include "ui/control/scrollable_box.h"
#include "ui/base/task_clock.h"
#include "ui/core/box.h"
#include "ui/core/click_sequence.h"
#include "ui/core/control.h"
#include "ui/core/key_state.h"
#include "ui/core/tool_tip.h"
#include "ui/core/window.h"
#include "ui/core/window_backend.h"
#include "ui/core/window_table.h"

namespace ui {

namespace {

bool IsMouseButtonMessage(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN;
}

// The desktop's usual double-click time and the few pixels a hand moves between clicks.
constexpr nbase::TaskClock::duration kDoubleClickTime = std::chrono::milliseconds(500);
constexpr double kDoubleClickSlop = 4;

// The UI thread's last left press, and the gesture a closed window left behind (with the
// owner it is kept from).
struct Press {
    HWND window = nullptr;
    UiPoint at;
    nbase::TaskClock::time_point when;
};
Press last_press;
std::optional<Press> orphaned;
unsigned long long showings_generation = 0;

bool SameSpot(UiPoint a, UiPoint b) {
    return std::fabs(a.x - b.x) <= kDoubleClickSlop && std::fabs(a.y - b.y) <= kDoubleClickSlop;
}

}  // namespace

namespace click_sequence {

void NotePress(HWND window, UiPoint screen_point) { last_press = {window, screen_point, nbase::TaskClock::now()}; }

namespace {

// Whether `window` is `owner` or owned by it, through any number of owners.
bool IsOrOwnedBy(HWND window, HWND owner) {
    for (int depth = 0; window && depth < 64; ++depth) {
        if (window == owner) return true;
        Window* w = WindowFromHandle(window);
        window = w ? w->GetParentHWND() : nullptr;
    }
    return false;
}

}  // namespace

void NoteClosed(HWND window, HWND owner) {
    if (!window) return;
    // The window the gesture was handed to goes too (it closed with the box that took the
    // press): the gesture goes up to its owner.
    if (orphaned && orphaned->window == window) {
        if (owner)
            orphaned->window = owner;
        else
            orphaned.reset();
    }
    // The window that took the press, or one it owns, which goes with it.
    if (!last_press.window || !IsOrOwnedBy(last_press.window, window)) return;
    if (owner && nbase::TaskClock::now() - last_press.when <= kDoubleClickTime) {
        orphaned = last_press;
        orphaned->window = owner;
    }
    last_press.window = nullptr;
}

Showing NoteShowing() { return Showing{nbase::TaskClock::now(), Screen::GetCursorPos(), true, showings_generation}; }

bool ContinuesBurst(const Showing& shown, UiPoint screen_point) {
    return shown.noted && shown.generation == showings_generation &&
           nbase::TaskClock::now() - shown.when <= kDoubleClickTime && SameSpot(shown.pointer, screen_point);
}

void ForgetShowings() { ++showings_generation; }

bool SwallowPress(HWND window, UiPoint screen_point) {
    if (!orphaned || orphaned->window != window) return false;
    const auto now = nbase::TaskClock::now();
    if (now - orphaned->when > kDoubleClickTime || !SameSpot(orphaned->at, screen_point)) {
        orphaned.reset();
        return false;
    }
    orphaned->when = now;
    return true;
}

}  // namespace click_sequence

void Window::RouteMouse(UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!enabled_) return;  // a disabled window (the owner of a modal box) takes no input
    LayoutIfNeeded();
    const UiPoint pt{static_cast<double>(PointParamX(lparam)), static_cast<double>(PointParamY(lparam))};
    // Every mouse message carries the pointer's place, the leave message where it went.
    Screen::SetCursorPos(ClientToScreen(pt));
    if (IsMouseButtonMessage(msg) && !no_activate_ && !IsActive()) {
        ActivateHandle(hwnd_);
        if (destroyed_) return;
    }
    auto send = [&](Control* c, EventType type, WPARAM w) {
        EventArgs e;
        e.Type = type;
        e.pSender = c;
        e.wParam = w;
        e.lParam = lparam;
        e.ptMouse = pt;
        c->SendEvent(e);
    };
    auto alive = [](const std::weak_ptr<void>& flag) { return !flag.expired(); };
    switch (msg) {
        case WM_MOUSELEAVE:
            SetHover(nullptr, pt);
            if (tool_tip_) tool_tip_->Hide();
            return;
        case WM_MOUSEMOVE: {
            if (pushed_) {
                send(pushed_, kEventMouseMove, wparam);
                return;
            }
            Control* hit = FindControlAt(pt);
            SetHover(hit, pt);
            if (hit && hover_ == hit && hit->IsEnabled()) send(hit, kEventMouseMove, wparam);
            if (destroyed_ || (!tool_tip_ && !hover_)) return;
            if (!tool_tip_) tool_tip_ = std::make_unique<ToolTip>(this);
            tool_tip_->Track(hover_, pt);
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: {
            if (tool_tip_) tool_tip_->Dismiss();
            if (msg != WM_RBUTTONDOWN) {
                // Its release finds nothing pushed and goes nowhere either.
                const UiPoint screen = ClientToScreen(pt);
                if (click_sequence::SwallowPress(hwnd_, screen)) return;
                // Opened by the burst this press belongs to, under the pointer.
                if (click_sequence::ContinuesBurst(shown_, screen)) return;
                click_sequence::NotePress(hwnd_, screen);
            }
            Control* hit = FindControlAt(pt);
            SetHover(hit, pt);
            if (hit != hover_) return;  // a hover handler changed the tree
            if (msg != WM_RBUTTONDOWN) {
                const UiPoint screen = ClientToScreen(pt);
                for (Control* c = hit; c; c = c->GetParent()) {
                    if (click_sequence::ContinuesBurst(c->GetShowing(), screen)) return;
                }
            }
            if (!hit || hit->IsAreaFocusAllowed()) {
                Control* holder = hit;
                while (holder && !holder->IsAreaFocusEnabled()) holder = holder->GetParent();
                SetAreaFocus(holder);
                if (hit != hover_) return;
            }
            if (!hit || !hit->IsEnabled()) return;
            auto flag = hit->GetWeakFlag();
            if (msg == WM_RBUTTONDOWN) {
                right_pushed_ = hit;
                send(hit, kEventMouseRightButtonDown, wparam);
                return;
            }
            if (hit->IsKeyboardEnabled()) SetFocus(hit);
            if (!alive(flag)) return;
            pushed_ = hit;
            hit->SetState(kControlStatePushed);
            send(hit, msg == WM_LBUTTONDBLCLK ? kEventMouseDoubleClick : kEventMouseButtonDown, wparam);
            return;
        }
        case WM_LBUTTONUP: {
            Control* c = pushed_;
            pushed_ = nullptr;
            if (!c) return;
            if (c->IsEnabled())
                c->SetState(hover_ == c && c->GetPos().Contains(pt) ? kControlStateHot : kControlStateNormal);
            send(c, kEventMouseButtonUp, wparam);
            return;
        }
        case WM_RBUTTONUP: {
            Control* hit = FindControlAt(pt);
            right_pushed_ = nullptr;
            if (!hit || !hit->IsEnabled()) return;
            auto flag = hit->GetWeakFlag();
            send(hit, kEventMouseRightButtonUp, wparam);
            if (!alive(flag) || destroyed_) return;
            Control* target = hit;
            while (target && !target->IsContextMenuUsed()) target = target->GetParent();
            if (target && target->IsEnabled()) send(target, kEventMouseMenu, 0);
            return;
        }
        case WM_MOUSEWHEEL: {
            if (tool_tip_) tool_tip_->Dismiss();
            Control* hit = FindControlAt(pt);
            if (hit && hit->IsEnabled()) send(hit, kEventMouseScrollWheel, wparam);
            return;
        }
        default:
            return;
    }
}

void Window::SetHover(Control* control, UiPoint pt) {
    if (control == hover_) return;
    Control* old = hover_;
    hover_ = control;
    auto notify = [&](Control* c, EventType type) {
        EventArgs e;
        e.Type = type;
        e.pSender = c;
        e.ptMouse = pt;
        c->SendEvent(e);
    };
    if (old) {
        if (old->GetState() == kControlStateHot) old->SetState(kControlStateNormal);
        notify(old, kEventMouseLeave);
    }
    if (control && hover_ == control) {
        if (control->IsEnabled() && control->GetState() == kControlStateNormal) control->SetState(kControlStateHot);
        notify(control, kEventMouseEnter);
    }
}

void Window::RouteKey(UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!enabled_) return;
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && tool_tip_) tool_tip_->Dismiss();
    // Tab moves the keyboard focus (Shift+Tab backwards) unless the focused control takes
    // Tab as a key of its own.
    if (wparam == VK_TAB && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) && !IsKeyDown(VK_CONTROL) &&
        !IsKeyDown(VK_MENU) && !TakesTab(focus_)) {
        if (msg == WM_KEYDOWN) MoveFocus(!IsKeyDown(VK_SHIFT));
        return;
    }
    if (!focus_) return;
    EventArgs e;
    e.pSender = focus_;
    e.wParam = wparam;
    e.lParam = lparam;
    e.chKey = static_cast<wchar_t>(wparam);
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            e.Type = kEventKeyDown;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            e.Type = kEventKeyUp;
            break;
        case WM_CHAR:
            e.Type = kEventChar;
            break;
        default:
            return;
    }
    if (!focus_->IsEnabled()) return;
    focus_->SendEvent(e);
}

void Window::SetFocus(Control* control) {
    if (control == focus_) return;
    Control* old = focus_;
    focus_ = control;
    if (old) old->SendEvent(kEventKillFocus);
    if (control && focus_ == control) control->SendEvent(kEventSetFocus);
}

namespace {

// Controls that take part in Tab navigation: the ones a user works with from the
// keyboard, visible, enabled and not marked "nofocus". List rows are reached through
// their list.
bool IsTabStop(Control* c) {
    if (!c->IsKeyboardEnabled() || !c->IsEnabled() || !c->IsReallyVisible() || c->GetPos().IsEmpty()) return false;
    if (dynamic_cast<ListContainerElement*>(c)) return false;
    return dynamic_cast<RichEdit*>(c) || dynamic_cast<Combo*>(c) || dynamic_cast<Button*>(c) ||
           dynamic_cast<ButtonBox*>(c) || dynamic_cast<ListBox*>(c) || dynamic_cast<Slider*>(c);
}

}  // namespace

// An edit field that wants Tab takes it as a character. A control of the program's own
// kind (one that reports a type the toolkit does not have, such as a shortcut capture
// field or a view that passes keys on) gets Tab like any other key. Stock controls
// leave it to navigation.
bool Window::TakesTab(Control* c) { return c && c->TakesTab(); }

namespace {

// Every control of the tree in layout order (depth first), without hidden subtrees
// and without the rows of lists.
void CollectInOrder(Control* c, std::vector<Control*>& out) {
    if (!c->IsVisible()) return;
    out.push_back(c);
    if (dynamic_cast<ListBox*>(c)) return;
    if (auto* box = dynamic_cast<Box*>(c)) {
        for (size_t i = 0; i < box->GetCount(); ++i) CollectInOrder(box->GetItemAt(i), out);
    }
}

}  // namespace

Control* Window::FindNextTabStop(Control* from, bool forward) const {
    if (!root_) return nullptr;
    std::vector<Control*> order;
    CollectInOrder(root_.get(), order);
    const int n = static_cast<int>(order.size());
    if (n == 0) return nullptr;
    auto it = std::find(order.begin(), order.end(), from);
    // From no control (or one outside the order) forwards starts at the first, backwards at the last.
    int start = it == order.end() ? (forward ? -1 : n) : static_cast<int>(it - order.begin());
    for (int step = 1; step <= n; ++step) {
        int i = forward ? start + step : start - step;
        i = ((i % n) + n) % n;
        if (order[static_cast<size_t>(i)] != from && IsTabStop(order[static_cast<size_t>(i)]))
            return order[static_cast<size_t>(i)];
    }
    return nullptr;
}

bool Window::MoveFocus(bool forward) {
    LayoutIfNeeded();
    Control* next = FindNextTabStop(focus_, forward);
    if (!next) return false;
    auto flag = next->GetWeakFlag();
    SetFocus(next);
    if (flag.expired() || focus_ != next) return true;
    // A field reached from the keyboard has its text selected, so typing replaces it.
    if (auto* edit = dynamic_cast<RichEdit*>(next)) edit->SetSelAll();
    // Every scrolling box on the way scrolls the control into view, the innermost first.
    // A "scrollchange" handler may remove the control, and with it the boxes it is in.
    for (Box* p = next->GetParent(); p; p = p->GetParent()) {
        if (auto* scroll = dynamic_cast<ScrollableBox*>(p)) scroll->EnsureVisible(next);
        if (flag.expired()) return true;
    }
    return true;
}

void Window::SetAreaFocus(Control* control) {
    if (control == area_focus_) return;
    Control* old = area_focus_;
    area_focus_ = control;
    if (old) old->SendEvent(kEventAreaKillFocus);
    if (control && area_focus_ == control) control->SendEvent(kEventAreaFocus);
}

}  // namespace ui
