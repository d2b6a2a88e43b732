#include <algorithm>
#include <memory>

#include "ui/core/modal_loop.h"
#include "ui/core/window.h"
#include "ui/core/window_backend.h"
#include "ui/core/window_table.h"

namespace ui {

void Window::ShowWindow(bool show, bool take_focus) {
    if (!hwnd_ || destroyed_) return;
    if (show) {
        const bool was = visible_;
        visible_ = true;
        {
            auto& t = Table();
            std::lock_guard lock(t.mutex);
            RaiseLocked(t, this);
        }
        if (!was) {
            shown_ = click_sequence::NoteShowing();
            GetWindowBackend().OnWindowShown(this, true);
            SendMessage(WM_SHOWWINDOW, 1, 0);
        }
        if (take_focus && !no_activate_ && enabled_ && !minimized_) ActivateHandle(hwnd_);
    } else {
        if (!visible_) return;
        visible_ = false;
        GetWindowBackend().OnWindowShown(this, false);
        SendMessage(WM_SHOWWINDOW, 0, 0);
        ActivateOwnerOf(this);
    }
}

void Window::ShowWindow(int sw_command) {
    switch (sw_command) {
        case SW_HIDE: ShowWindow(false, false); break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA: ShowWindow(true, false); break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED: Minimize(); break;
        case SW_MAXIMIZE: Maximize(); break;
        case SW_RESTORE: Restore(); break;
        default: ShowWindow(true, true); break;
    }
}

void Window::ShowModalFake(HWND owner) {
    if (!hwnd_ || destroyed_) return;
    Window* o = WindowFromHandle(owner);
    if (o && !disabled_owner_) {
        disabled_owner_ = owner;
        o->HoldDisabled();
    }
    ShowWindow(true, true);
}

UINT Window::ShowModal() {
    if (!hwnd_ || destroyed_) return 0;
    const HWND self = hwnd_;
    auto result = std::make_shared<UINT>(0);
    modal_result_ = result;
    ShowModalFake(parent_hwnd_);
    RunNestedLoop([self] { return !IsWindow(self); });
    return *result;
}

void Window::ActivateWindow() {
    if (!hwnd_ || destroyed_) return;
    if (minimized_) Restore();
    if (!visible_) ShowWindow(true, false);
    SetForegroundWindow();
}

bool Window::IsActive() const { return hwnd_ && GetActiveWindow() == hwnd_; }

void Window::SetForegroundWindow() {
    if (!hwnd_ || destroyed_ || !visible_) return;
    ActivateHandle(hwnd_);
}

void Window::EnableWindow(bool enable) {
    if (!hwnd_ || destroyed_ || enabled_ == enable) return;
    enabled_ = enable;
    if (!enable) pushed_ = nullptr;
    GetWindowBackend().OnWindowEnabled(this, enable);
    SendMessage(WM_ENABLE, enable ? 1 : 0, 0);
}

void Window::DragAcceptFiles(bool accept) {
    if (accept_files_ == accept) return;
    accept_files_ = accept;
    if (hwnd_ && !destroyed_) GetWindowBackend().OnWindowAcceptsFiles(this);
}

void Window::HoldDisabled() {
    if (!hwnd_ || destroyed_) return;
    ++disabled_holds_;
    EnableWindow(false);
}

void Window::ReleaseDisabled() {
    if (disabled_holds_ == 0) return;
    if (--disabled_holds_ == 0) EnableWindow(true);
}

void Window::ApplyBounds(const UiRect& rc) {
    const UiRect shadow = GetShadowCorner();
    const double extra_w = shadow.left + shadow.right, extra_h = shadow.top + shadow.bottom;
    double w = std::max(0.0, rc.GetWidth()), h = std::max(0.0, rc.GetHeight());
    if (min_info_.cx > 0) w = std::max(w, min_info_.cx + extra_w);
    if (min_info_.cy > 0) h = std::max(h, min_info_.cy + extra_h);
    if (max_info_.cx > 0) w = std::min(w, max_info_.cx + extra_w);
    if (max_info_.cy > 0) h = std::min(h, max_info_.cy + extra_h);
    UiRect next(rc.left, rc.top, rc.left + w, rc.top + h);
    if (next == window_rect_) return;
    window_rect_ = next;
    Resize(w, h);
    GetWindowBackend().OnWindowBoundsChanged(this);
    SendMessage(WM_WINDOWPOSCHANGED, 0, 0);
}

void Window::SetWindowPos(HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    if (!hwnd_ || destroyed_) return;
    UiRect rc = window_rect_;
    if (!(flags & SWP_NOMOVE)) rc.Offset(x - rc.left, y - rc.top);
    if (!(flags & SWP_NOSIZE)) {
        rc.right = rc.left + cx;
        rc.bottom = rc.top + cy;
    }
    if (!(flags & SWP_NOZORDER)) {
        const bool was_topmost = topmost_;
        if (insert_after == HWND_TOPMOST) topmost_ = true;
        else if (insert_after == HWND_NOTOPMOST) topmost_ = false;
        {
            auto& t = Table();
            std::lock_guard lock(t.mutex);
            RaiseLocked(t, this);
        }
        if (topmost_ != was_topmost) GetWindowBackend().OnWindowStateChanged(this);
    }
    ApplyBounds(rc);
    if (flags & SWP_SHOWWINDOW) ShowWindow(true, !(flags & SWP_NOACTIVATE));
    if (flags & SWP_HIDEWINDOW) ShowWindow(false, false);
}

void Window::SetPos(const UiRect& rc, bool need_dpi_scale, UINT flags, HWND insert_after) {
    UiRect r = rc;
    if (need_dpi_scale) {
        auto& g = GlobalManager::Instance();
        r = UiRect(g.ScaleLength(r.left), g.ScaleLength(r.top), g.ScaleLength(r.right), g.ScaleLength(r.bottom));
    }
    SetWindowPos(insert_after, static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.GetWidth()),
                 static_cast<int>(r.GetHeight()), flags);
}

void Window::CenterWindow() {
    if (!hwnd_ || destroyed_) return;
    const UiRect work = Screen::MonitorFromRect(window_rect_).work;
    UiRect area = work;
    Window* owner = WindowFromHandle(parent_hwnd_);
    if (owner && owner->IsWindowVisible() && !owner->IsIconic()) area = owner->GetWindowRect();
    const double w = window_rect_.GetWidth(), h = window_rect_.GetHeight();
    double x = area.left + (area.GetWidth() - w) / 2;
    double y = area.top + (area.GetHeight() - h) / 2;
    // Keep it on the work area where it fits.
    if (x + w > work.right) x = work.right - w;
    if (y + h > work.bottom) y = work.bottom - h;
    x = std::max(x, work.left);
    y = std::max(y, work.top);
    SetWindowPos(nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetMinInfo(int cx, int cy, bool need_dpi_scale) {
    auto& g = GlobalManager::Instance();
    min_info_ = need_dpi_scale ? UiSize{g.ScaleLength(cx), g.ScaleLength(cy)} : UiSize{double(cx), double(cy)};
    if (hwnd_ && !destroyed_) ApplyBounds(window_rect_);
}

void Window::SetMaxInfo(int cx, int cy, bool need_dpi_scale) {
    auto& g = GlobalManager::Instance();
    max_info_ = need_dpi_scale ? UiSize{g.ScaleLength(cx), g.ScaleLength(cy)} : UiSize{double(cx), double(cy)};
    if (hwnd_ && !destroyed_) ApplyBounds(window_rect_);
}

void Window::SetClientSize(int cx, int cy, bool need_dpi_scale) {
    auto& g = GlobalManager::Instance();
    const UiRect shadow = GetShadowCorner();
    double w = (need_dpi_scale ? g.ScaleLength(cx) : cx) + shadow.left + shadow.right;
    double h = (need_dpi_scale ? g.ScaleLength(cy) : cy) + shadow.top + shadow.bottom;
    SetWindowPos(nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::ResizeFromFrame(int edge, const UiRect& proposed) {
    if (!hwnd_ || destroyed_) return;
    UiRect rc = proposed;
    SendMessage(WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&rc));
    if (!hwnd_ || destroyed_) return;
    ApplyBounds(rc);
}

void Window::Maximize() {
    if (!hwnd_ || destroyed_) return;
    if (!maximized_ && !minimized_) restore_rect_ = window_rect_;
    maximized_ = true;
    minimized_ = false;
    UiRect rc = Screen::MonitorFromRect(restore_rect_.IsEmpty() ? window_rect_ : restore_rect_).work;
    rc.Inflate(GetShadowCorner());
    ApplyBounds(rc);
    ShowWindow(true, true);
}

void Window::Minimize() {
    if (!hwnd_ || destroyed_ || minimized_) return;
    if (!maximized_) restore_rect_ = window_rect_;
    minimized_ = true;
    if (!visible_) ShowWindow(true, false);
    GetWindowBackend().OnWindowStateChanged(this);
    ActivateOwnerOf(this);
}

void Window::Restore() {
    if (!hwnd_ || destroyed_) return;
    if (minimized_) {
        minimized_ = false;
        GetWindowBackend().OnWindowStateChanged(this);
        if (maximized_) {
            ShowWindow(true, true);
            return;
        }
        ApplyBounds(restore_rect_);
    } else if (maximized_) {
        maximized_ = false;
        ApplyBounds(restore_rect_);
    }
    ShowWindow(true, true);
}

UiRect Window::GetShadowCorner() const {
    if (!hwnd_ || !layered_ || !shadow_attached_ || IsTransparencyDisabled()) return {};
    auto& g = GlobalManager::Instance();
    return UiRect(g.ScaleLength(14), g.ScaleLength(6), g.ScaleLength(14), g.ScaleLength(14));
}

}  // namespace ui
