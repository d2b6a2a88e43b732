#include "ui/comp/menu_wnd.h"

#include <algorithm>
#include <cmath>

#include "ui/control/label.h"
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

void CMenuWnd::FitEntries() {
    auto* list = dynamic_cast<ui::Box*>(GetRoot());
    if (!list) return;
    // The entries share one width; a text set after the menu was built (a device number
    // in "复制设备号[…]") widens them all, and the window with them, instead of being cut.
    std::vector<ui::ListContainerElement*> entries;
    int current = 0;
    double widest = 0;
    for (size_t i = 0; i < list->GetCount(); ++i) {
        auto* entry = dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(i));
        if (!entry || entry->GetFixedWidth() <= 0) continue;
        entries.push_back(entry);
        current = std::max(current, entry->GetFixedWidth());
        const ui::UiRect pad = entry->GetPadding();
        for (size_t k = 0; k < entry->GetCount(); ++k) {
            auto* label = dynamic_cast<ui::Label*>(entry->GetItemAt(k));
            if (!label || !label->IsVisible() || label->GetText().empty()) continue;
            const ui::UiRect m = label->GetMargin();
            const ui::UiSize text = label->EstimateContent(ui::UiSize{1e6, 1e6});
            widest = std::max(widest, pad.left + m.left + text.cx + m.right + pad.right);
        }
    }
    const int need = static_cast<int>(std::ceil(widest));
    if (entries.empty() || need <= current) return;
    for (ui::ListContainerElement* entry : entries) entry->SetFixedWidth(need, true, false);
    const ui::UiRect rc = GetWindowRect();
    SetWindowPos(nullptr, 0, 0, static_cast<int>(rc.GetWidth()) + (need - current), static_cast<int>(rc.GetHeight()),
                 ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

void CMenuWnd::Show() {
    if (!GetHWND() || IsDestroyed()) return;
    FitEntries();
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
