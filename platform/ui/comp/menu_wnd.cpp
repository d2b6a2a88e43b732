#include "ui/comp/menu_wnd.h"

#include "ui/control/list_box.h"
#include "ui/core/box.h"
#include "ui/core/window_backend.h"

namespace nim_comp {

CMenuWnd::CMenuWnd(ui::HWND parent) : parent_(parent) {}

bool CMenuWnd::Init(const std::wstring& xml, const std::wstring& skin_folder, ui::UiPoint point, PopupPosType pos,
                    bool no_focus) {
    xml_ = xml;
    skin_folder_ = skin_folder;
    point_ = point;
    pos_ = pos;
    SetNoActivate(no_focus);
    return Create(parent_, L"", ui::WS_POPUP, ui::WS_EX_TOOLWINDOW | ui::WS_EX_TOPMOST, true) != nullptr;
}

void CMenuWnd::InitWindow() {
    // A click on any list element of the menu ends it; the close is posted, so the
    // element's own handlers still run first.
    GetRoot()->AttachBubbledEvent(ui::kEventClick, [this](ui::EventArgs* e) {
        if (dynamic_cast<ui::ListContainerElement*>(e->pSender)) Close(1);
        return true;
    });
    if (auto* element = dynamic_cast<ui::ListContainerElement*>(GetRoot())) {
        element->AttachClick([this](ui::EventArgs*) {
            Close(1);
            return true;
        });
    }
}

void CMenuWnd::Show() {
    if (!GetHWND() || IsDestroyed()) return;
    const ui::UiRect shadow = GetShadowCorner();
    const ui::UiRect rc = GetWindowRect();
    const double w = rc.GetWidth() - shadow.left - shadow.right;
    const double h = rc.GetHeight() - shadow.top - shadow.bottom;
    const ui::UiRect work = ui::Screen::MonitorFromPoint(point_).work;
    double x = (pos_ == LEFT_BOTTOM || pos_ == LEFT_TOP) ? point_.x - w : point_.x;
    double y = (pos_ == RIGHT_TOP || pos_ == LEFT_TOP) ? point_.y - h : point_.y;
    if (y + h > work.bottom) y = point_.y - h;  // no room below: open upward
    if (y < work.top) y = work.top;
    if (x + w > work.right) x = work.right - w;
    if (x < work.left) x = work.left;
    SetWindowPos(ui::HWND_TOPMOST, static_cast<int>(x - shadow.left), static_cast<int>(y - shadow.top), 0, 0,
                 ui::SWP_NOSIZE);
    ShowWindow(true, !IsNoActivate());
}

ui::LRESULT CMenuWnd::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
    if (msg == ui::WM_KILLFOCUS) {
        Close(1);
        return 0;
    }
    if (msg == ui::WM_KEYDOWN && wparam == ui::VK_ESCAPE) Close(1);
    return ui::WindowImplBase::HandleMessage(msg, wparam, lparam);
}

}  // namespace nim_comp
