#include "ui/control/scrollable_box.h"

#include <cstdlib>

#include <algorithm>

#include "ui/core/attribute_parse.h"
#include "ui/resource/global_manager.h"

namespace ui {

ScrollableBox::ScrollableBox(std::unique_ptr<Layout> layout) : Box(std::move(layout)) {}

ScrollableBox::~ScrollableBox() = default;

void ScrollableBox::EnableScrollBar(bool vertical, bool horizontal) {
    if (vertical && !vbar_) {
        vbar_ = std::make_unique<ScrollBar>();
        vbar_->SetOwner(this);
        vbar_->SetWindow(window_, this, true);
    } else if (!vertical) {
        vbar_.reset();
    }
    if (horizontal && !hbar_) {
        hbar_ = std::make_unique<ScrollBar>();
        hbar_->SetHorizontal(true);
        hbar_->SetOwner(this);
        hbar_->SetWindow(window_, this, true);
        scroll_horizontal_ = true;
    } else if (!horizontal) {
        hbar_.reset();
    }
    Arrange();
}

void ScrollableBox::SetWindow(Window* window, Box* parent, bool init) {
    Box::SetWindow(window, parent, init);
    if (vbar_) vbar_->SetWindow(window, this, init);
    if (hbar_) hbar_->SetWindow(window, this, init);
}

void ScrollableBox::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"vscrollbar") {
        if (auto b = ParseBool(value)) EnableScrollBar(*b, hbar_ != nullptr);
    } else if (name == L"hscrollbar") {
        if (auto b = ParseBool(value)) EnableScrollBar(vbar_ != nullptr, *b);
    } else if (name == L"vscrollunit") {
        if (auto v = ParseInt(value); v && *v > 0) vscroll_unit_ = *v;
    } else if (name == L"hscrollunit") {
        if (auto v = ParseInt(value); v && *v > 0) hscroll_unit_ = *v;
    } else if (name == L"scrollbarfloat") {
        if (auto b = ParseBool(value)) bar_float_ = *b;
    } else if (name == L"vscrollbarstyle" || name == L"hscrollbarstyle") {
        bool vertical = name[0] == L'v';
        if (vertical && !vbar_) EnableScrollBar(true, hbar_ != nullptr);
        if (!vertical && !hbar_) EnableScrollBar(vbar_ != nullptr, true);
        (vertical ? vbar_ : hbar_)->ApplyAttributeList(value);
    } else {
        Box::ApplyAttribute(name, value);
    }
}

UiSize ScrollableBox::NeededContentSize(UiSize view) { return layout_->EstimateSizeByChild(items_, view); }

void ScrollableBox::ArrangeContent(const UiRect& content) { layout_->ArrangeChild(items_, content); }

UiSize ScrollableBox::ArrangeItems(UiRect rc) {
    UiRect view = rc;
    UiSize need = NeededContentSize(UiSize{view.GetWidth(), view.GetHeight()});
    bool vshow = vbar_ && scroll_vertical_ && need.cy > view.GetHeight();
    bool hshow = hbar_ && scroll_horizontal_ && need.cx > view.GetWidth();
    if (!bar_float_ && (vshow || hshow)) {
        if (vshow) view.right -= std::min(view.GetWidth(), vbar_->GetThickness());
        if (hshow) view.bottom -= std::min(view.GetHeight(), hbar_->GetThickness());
        need = NeededContentSize(UiSize{view.GetWidth(), view.GetHeight()});
    }
    view_rect_ = view;
    scroll_range_ = UiSize{scroll_horizontal_ ? std::max(0.0, need.cx - view.GetWidth()) : 0,
                           scroll_vertical_ ? std::max(0.0, need.cy - view.GetHeight()) : 0};
    scroll_pos_ = UiSize{std::clamp(scroll_pos_.cx, 0.0, scroll_range_.cx), std::clamp(scroll_pos_.cy, 0.0, scroll_range_.cy)};
    double content_w = scroll_horizontal_ ? std::max(view.GetWidth(), need.cx) : view.GetWidth();
    double content_h = scroll_vertical_ ? std::max(view.GetHeight(), need.cy) : view.GetHeight();
    UiRect content(view.left - scroll_pos_.cx, view.top - scroll_pos_.cy, 0, 0);
    content.right = content.left + content_w;
    content.bottom = content.top + content_h;
    ArrangeContent(content);
    if (vbar_) {
        vbar_->SetVisible(vshow);
        vbar_->SetScrollRange(static_cast<int64_t>(scroll_range_.cy));
        vbar_->SetScrollPos(static_cast<int64_t>(scroll_pos_.cy));
        double t = vbar_->GetThickness();
        vbar_->SetPlacement(vshow ? UiRect(rc.right - t, rc.top, rc.right, hshow ? rc.bottom - hbar_->GetThickness() : rc.bottom) : UiRect());
    }
    if (hbar_) {
        hbar_->SetVisible(hshow);
        hbar_->SetScrollRange(static_cast<int64_t>(scroll_range_.cx));
        hbar_->SetScrollPos(static_cast<int64_t>(scroll_pos_.cx));
        double t = hbar_->GetThickness();
        hbar_->SetPlacement(hshow ? UiRect(rc.left, rc.bottom - t, vshow ? rc.right - vbar_->GetThickness() : rc.right, rc.bottom) : UiRect());
    }
    return need;
}

void ScrollableBox::SetScrollPos(UiSize pos) {
    UiSize clamped{std::clamp(pos.cx, 0.0, scroll_range_.cx), std::clamp(pos.cy, 0.0, scroll_range_.cy)};
    if (clamped == scroll_pos_) return;
    scroll_pos_ = clamped;
    ArrangeItems(GetPos());
    // Last: a "scrollchange" handler may remove the box.
    Invalidate();
    SendEvent(kEventScrollChange);
}

void ScrollableBox::MakeRectVisible(const UiRect& content_rect) {
    UiSize pos = scroll_pos_;
    const double view_h = view_rect_.GetHeight(), view_w = view_rect_.GetWidth();
    double top = content_rect.top - view_rect_.top;  // offset within the content at position 0
    double left = content_rect.left - view_rect_.left;
    if (top < pos.cy) pos.cy = top;
    else if (top + content_rect.GetHeight() > pos.cy + view_h) pos.cy = top + content_rect.GetHeight() - view_h;
    if (left < pos.cx) pos.cx = left;
    else if (left + content_rect.GetWidth() > pos.cx + view_w) pos.cx = left + content_rect.GetWidth() - view_w;
    SetScrollPos(pos);
}

bool ScrollableBox::EnsureVisible(Control* control) {
    if (!control || control == this) return false;
    Control* c = control;
    while (c && c->GetParent() != this) c = c->GetParent();
    if (!c || c == vbar_.get() || c == hbar_.get()) return false;
    UiRect rc = control->GetPos();
    rc.Offset(scroll_pos_.cx, scroll_pos_.cy);
    MakeRectVisible(rc);
    return true;
}

void ScrollableBox::HandleEvent(EventArgs& event) {
    if (event.Type != kEventMouseScrollWheel) {
        Box::HandleEvent(event);
        return;
    }
    const int delta = static_cast<int>(static_cast<intptr_t>(event.wParam));
    int notches = delta / 120;
    if (notches == 0 && delta != 0) notches = delta > 0 ? 1 : -1;
    const UiSize before = scroll_pos_;
    auto alive = GetWeakFlag();
    for (int i = 0; i < std::abs(notches); ++i) {
        if (scroll_vertical_) {
            if (notches > 0) LineUp();
            else LineDown();
        } else {
            if (notches > 0) LineLeft();
            else LineRight();
        }
        if (alive.expired()) return;
    }
    if (scroll_pos_ == before) Box::HandleEvent(event);
}

Control* ScrollableBox::FindControlAt(UiPoint pt) {
    if (!IsVisible() || !rect_.Contains(pt) || !IsSeen()) return nullptr;
    if (vbar_ && vbar_->IsVisible() && vbar_->GetPos().Contains(pt)) return vbar_.get();
    if (hbar_ && hbar_->IsVisible() && hbar_->GetPos().Contains(pt)) return hbar_.get();
    return Box::FindControlAt(pt);
}

}  // namespace ui
