#include "ui/control/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "ui/control/scrollable_box.h"
#include "ui/core/attribute_parse.h"

namespace ui {

ScrollBar::ScrollBar() { SetFixedWidth(10, false); }

void ScrollBar::SetHorizontal(bool horizontal) {
    if (horizontal_ == horizontal) return;
    horizontal_ = horizontal;
    int thickness = horizontal ? GetFixedWidth() : GetFixedHeight();
    SetFixedWidth(horizontal ? kLengthStretch : (thickness > 0 ? thickness : 10), false, false);
    SetFixedHeight(horizontal ? (thickness > 0 ? thickness : 10) : kLengthStretch, false, false);
    Arrange();
}

double ScrollBar::GetThickness() const {
    int t = horizontal_ ? GetFixedHeight() : GetFixedWidth();
    return t > 0 ? t : 10;
}

void ScrollBar::SetScrollRange(int64_t range) {
    range_ = std::max<int64_t>(0, range);
    pos_ = std::clamp<int64_t>(pos_, 0, range_);
    UpdateParts();
    Invalidate();
}

void ScrollBar::SetScrollPos(int64_t pos) {
    pos = std::clamp<int64_t>(pos, 0, range_);
    if (pos == pos_) return;
    pos_ = pos;
    UpdateParts();
    Invalidate();
}

void ScrollBar::SetPlacement(UiRect rc) {
    Control::SetPlacement(rc);
    UpdateParts();
}

void ScrollBar::UpdateParts() {
    const UiRect& rc = GetPos();
    const double length = horizontal_ ? rc.GetWidth() : rc.GetHeight();
    const double b1 = show_button1_ ? std::min(button_length_, length / 2) : 0;
    const double b2 = show_button2_ ? std::min(button_length_, length / 2) : 0;
    const double track = std::max(0.0, length - b1 - b2);
    const double page = length;
    double thumb = range_ > 0 ? std::max<double>(thumb_min_length_, track * page / (page + static_cast<double>(range_))) : track;
    thumb = std::min(thumb, track);
    double offset = range_ > 0 ? (track - thumb) * static_cast<double>(pos_) / static_cast<double>(range_) : 0;
    if (horizontal_) {
        button1_ = UiRect(rc.left, rc.top, rc.left + b1, rc.bottom);
        button2_ = UiRect(rc.right - b2, rc.top, rc.right, rc.bottom);
        thumb_ = UiRect(rc.left + b1 + offset, rc.top, rc.left + b1 + offset + thumb, rc.bottom);
    } else {
        button1_ = UiRect(rc.left, rc.top, rc.right, rc.top + b1);
        button2_ = UiRect(rc.left, rc.bottom - b2, rc.right, rc.bottom);
        thumb_ = UiRect(rc.left, rc.top + b1 + offset, rc.right, rc.top + b1 + offset + thumb);
    }
}

int64_t ScrollBar::PositionForThumbAt(double edge) const {
    double start = (horizontal_ ? button1_.right : button1_.bottom);
    double track_end = (horizontal_ ? button2_.left : button2_.top);
    double thumb = horizontal_ ? thumb_.GetWidth() : thumb_.GetHeight();
    double free = track_end - start - thumb;
    if (free <= 0 || range_ <= 0) return 0;
    double fraction = std::clamp((edge - start) / free, 0.0, 1.0);
    return static_cast<int64_t>(std::llround(fraction * static_cast<double>(range_)));
}

void ScrollBar::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"horizontal") {
        if (auto b = ParseBool(value)) SetHorizontal(*b);
    } else if (name == L"range") {
        if (auto v = ParseInt(value)) SetScrollRange(*v);
    } else if (name == L"value") {
        if (auto v = ParseInt(value)) SetScrollPos(*v);
    } else if (name == L"linesize") {
        if (auto v = ParseInt(value)) SetLineSize(*v);
    } else if (name == L"thumbminlength") {
        if (auto v = ParseInt(value); v && *v >= 0) thumb_min_length_ = *v;
    } else if (name == L"showbutton1") {
        if (auto b = ParseBool(value)) show_button1_ = *b;
    } else if (name == L"showbutton2") {
        if (auto b = ParseBool(value)) show_button2_ = *b;
    } else {
        Control::ApplyAttribute(name, value);
    }
}

}  // namespace ui
