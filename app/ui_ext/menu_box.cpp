#include "ui_ext/menu_box.h"

#include <algorithm>

#include "ui/core/box.h"
#include "ui/core/window_backend.h"

MenuBox::MenuBox() = default;

bool MenuBox::ShowAt(const std::wstring& file, ui::UiPoint point) {
    file_ = file;
    point_ = point;
    if (!Create(nullptr, kWindowName, ui::WS_POPUP, ui::WS_EX_TOOLWINDOW | ui::WS_EX_TOPMOST, true, ui::UiRect())) return false;
    ShowWindow(ui::SW_SHOW);
    SetWindowPos(nullptr, static_cast<int>(point.x), static_cast<int>(point.y), 0, 0,
                 ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    // Drawn active: the box has no parent, so it is the top of its own owner chain.
    SendMessage(ui::WM_NCACTIVATE, 1, 0);
    return true;
}

void MenuBox::AdjustPosition() {
    ui::Box* root = GetRoot();
    if (!GetHWND() || IsDestroyed() || !root) return;
    const ui::UiRect work = ui::Screen::MonitorFromRect(GetWindowRect()).work;
    // The content's own size; the window adds its shadow around it.
    const ui::UiSize content = root->EstimateSize(ui::UiSize{work.GetWidth(), work.GetHeight()});
    const double w = content.cx, h = content.cy;
    double top = point_.y;
    if (top + h > work.bottom) top = point_.y - h;
    top = std::max(top, work.top);
    double left = std::min(point_.x, work.right - w);
    left = std::max(left, work.left);
    const ui::UiRect shadow = GetShadowCorner();
    SetWindowPos(ui::HWND_TOPMOST, static_cast<int>(left - shadow.left), static_cast<int>(top - shadow.top),
                 static_cast<int>(w + shadow.left + shadow.right), static_cast<int>(h + shadow.top + shadow.bottom),
                 ui::SWP_SHOWWINDOW);
    SetForegroundWindow();
}

ui::LRESULT MenuBox::ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM, bool& handled) {
    if (msg == ui::WM_KILLFOCUS) {
        Close(1);
        handled = true;
    } else if (msg == ui::WM_KEYDOWN && wparam == ui::VK_ESCAPE) {
        Close(1);
    }
    return 0;
}

ui::LRESULT MenuBox::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
    bool handled = false;
    const ui::LRESULT r = ProcessWindowMessage(msg, wparam, lparam, handled);
    if (handled) return r;
    return ui::WindowImplBase::HandleMessage(msg, wparam, lparam);
}
