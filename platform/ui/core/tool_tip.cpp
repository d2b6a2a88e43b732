#include "ui/core/tool_tip.h"

#include <algorithm>
#include <cmath>

#include "ui/control/label.h"
#include "ui/core/box.h"
#include "ui/core/control.h"
#include "ui/core/timer_manager.h"
#include "ui/core/window_backend.h"

namespace ui {

namespace {

// Skin pixels. The tip's corner sits clear of the arrow cursor's picture, below and to
// the right of its hot spot; a tip that flips above the pointer keeps a small gap.
constexpr double kOffsetX = 10;
constexpr double kOffsetY = 20;
constexpr double kGapAbove = 4;
constexpr int kMaxTextWidth = 400;

}  // namespace

bool ToolTipWindow::Open(HWND owner) {
    SetNoActivate(true);
    if (!Create(owner, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, false)) return false;
    auto* root = new Box;
    root->SetFixedWidth(kLengthAuto, false, false);
    root->SetFixedHeight(kLengthAuto, false, false);
    root->SetBkColor(L"#FFFFFFE1");
    root->SetBorderSize(UiRect(1, 1, 1, 1));
    root->SetBorderColor(L"#FF767676");
    root->SetPadding(UiRect(6, 3, 6, 3));
    auto* label = new Label;
    label->SetSingleLine(false);
    label->SetMaxWidth(kMaxTextWidth);
    label->SetTextColor(L"#FF1F1F1F");
    root->Add(label);
    label_ = label;
    AttachBox(root);
    return true;
}

void ToolTipWindow::ShowAt(const std::wstring& text, UiPoint pointer) {
    if (!GetHWND() || IsDestroyed()) return;
    label_->SetText(text);
    const UiRect work = Screen::MonitorFromPoint(pointer).work;
    const UiSize size = GetRoot()->EstimateSize(UiSize{work.GetWidth(), work.GetHeight()});
    const double w = std::ceil(size.cx), h = std::ceil(size.cy);
    auto& g = GlobalManager::Instance();
    double x = pointer.x + g.ScaleLength(kOffsetX);
    double y = pointer.y + g.ScaleLength(kOffsetY);
    if (x + w > work.right) x = work.right - w;
    if (y + h > work.bottom) y = pointer.y - g.ScaleLength(kGapAbove) - h;
    x = std::max(x, work.left);
    y = std::max(y, work.top);
    SetWindowPos(HWND_TOPMOST, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), static_cast<int>(w),
                 static_cast<int>(h), SWP_NOACTIVATE);
    ShowWindow(true, false);
}

std::wstring ToolTipWindow::GetText() const { return label_ ? label_->GetText() : std::wstring(); }

bool IsToolTipWindow(const Window* window) { return dynamic_cast<const ToolTipWindow*>(window) != nullptr; }

ToolTip::ToolTip(Window* host) : host_(host) {}

ToolTip::~ToolTip() {
    if (Window* tip = TipWindow()) tip->DestroyWindow();
}

Control* ToolTip::TipOwnerOf(Control* hovered) {
    for (Control* c = hovered; c; c = c->GetParent()) {
        if (!c->GetToolTipText().empty()) return c;
    }
    return nullptr;
}

void ToolTip::Track(Control* hovered, UiPoint pt) {
    Control* owner = TipOwnerOf(hovered);
    const bool moved = pt.x != pointer_.x || pt.y != pointer_.y;
    pointer_ = pt;
    if (owner != owner_) {
        pending_.reset();
        held_off_ = false;
        owner_ = owner;
        owner_alive_ = owner ? owner->GetWeakFlag() : std::weak_ptr<void>();
        if (!owner)
            HideTip();
        else if (IsTipShown())
            Show();  // from one tip to the next the user is reading tips already: no second wait
        else
            StartDelay();
        return;
    }
    if (!owner_ || held_off_ || IsTipShown()) return;
    // The tip waits for the pointer to rest: a move starts the wait again.
    if (moved || !pending_) StartDelay();
}

void ToolTip::Dismiss() {
    pending_.reset();
    HideTip();
    held_off_ = owner_ != nullptr;
}

void ToolTip::Hide() { Forget(); }

void ToolTip::Reap(const Control* control) {
    if (owner_ && owner_alive_.expired()) Forget();
    for (const Control* c = owner_; c; c = c->GetParent()) {
        if (c == control) {
            Forget();
            return;
        }
    }
}

void ToolTip::CheckShown() {
    if (owner_ && !IsOwnerShown()) Forget();
}

bool ToolTip::IsOwnerShown() const {
    return owner_ && !owner_alive_.expired() && owner_->GetWindow() == host_ && owner_->IsReallyVisible();
}

void ToolTip::StartDelay() {
    pending_ = std::make_shared<int>(0);
    TimerManager::GetInstance()->AddCancelableTimer(
        std::weak_ptr<int>(pending_),
        [this] {
            pending_.reset();
            Show();
        },
        kDelayMs, 1);
}

void ToolTip::Show() {
    if (!IsOwnerShown()) {
        Forget();
        return;
    }
    const std::wstring text = owner_->GetToolTipText();
    if (text.empty() || host_->IsDestroyed() || !host_->IsWindowVisible() || !host_->IsWindowEnabled() ||
        host_->IsIconic()) {
        HideTip();
        return;
    }
    ToolTipWindow* tip = TipWindow();
    if (!tip) {
        tip = new ToolTipWindow;
        if (!tip->Open(host_->GetHWND())) {
            delete tip;
            return;
        }
        tip_ = tip->GetHWND();
    }
    tip->ShowAt(text, host_->ClientToScreen(pointer_));
}

void ToolTip::HideTip() {
    if (Window* tip = TipWindow()) tip->ShowWindow(false, false);
}

void ToolTip::Forget() {
    pending_.reset();
    HideTip();
    owner_ = nullptr;
    owner_alive_.reset();
    held_off_ = false;
}

bool ToolTip::IsTipShown() const {
    const ToolTipWindow* tip = TipWindow();
    return tip && tip->IsWindowVisible();
}

ToolTipWindow* ToolTip::TipWindow() const { return dynamic_cast<ToolTipWindow*>(WindowFromHandle(tip_)); }

}  // namespace ui
