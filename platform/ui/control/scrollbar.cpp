#include "ui/control/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "ui/control/scrollable_box.h"
#include "ui/core/attribute_parse.h"
#include "ui/core/timer_manager.h"

namespace ui {

namespace {

constexpr unsigned kRepeatDelayMs = 400;
constexpr unsigned kRepeatIntervalMs = 50;

}  // namespace

ScrollBar::ScrollBar() {
    SetFixedWidth(10, false);
    // Clicking a bar leaves the keyboard focus where it is.
    SetKeyboardEnabled(false);
}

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
    // A thumb that fills its track cannot move: the position stays.
    if (range_ <= 0) return 0;
    if (free <= 0) return pos_;
    double fraction = std::clamp((edge - start) / free, 0.0, 1.0);
    return static_cast<int64_t>(std::llround(fraction * static_cast<double>(range_)));
}

int64_t ScrollBar::GetPageSize() const {
    if (owner_) {
        const UiRect view = owner_->GetViewRect();
        return std::max<int64_t>(1, static_cast<int64_t>(horizontal_ ? view.GetWidth() : view.GetHeight()));
    }
    const double track = horizontal_ ? button2_.left - button1_.right : button2_.top - button1_.bottom;
    return std::max<int64_t>(1, static_cast<int64_t>(track));
}

int64_t ScrollBar::GetStepSize() const {
    if (owner_) return horizontal_ ? owner_->GetHorScrollUnit() : owner_->GetVerScrollUnit();
    return line_size_;
}

void ScrollBar::ScrollTo(int64_t pos) {
    pos = std::clamp<int64_t>(pos, 0, range_);
    if (owner_) {
        if (horizontal_) owner_->SetScrollPosX(static_cast<double>(pos));
        else owner_->SetScrollPosY(static_cast<double>(pos));
        return;
    }
    if (pos == pos_) return;
    SetScrollPos(pos);
    SendEvent(kEventScrollChange);
}

bool ScrollBar::StepAt(UiPoint pt) {
    const int64_t before = pos_;
    // A "scrollchange" handler may remove the bar, or the box it scrolls with it.
    auto alive = GetWeakFlag();
    switch (pressed_) {
        case Part::kButton1: ScrollTo(pos_ - GetStepSize()); break;
        case Part::kButton2: ScrollTo(pos_ + GetStepSize()); break;
        case Part::kTrack: {
            // Pages towards the point until the thumb is under it.
            const double at = horizontal_ ? pt.x : pt.y;
            const double lead = horizontal_ ? thumb_.left : thumb_.top, tail = horizontal_ ? thumb_.right : thumb_.bottom;
            if (at < lead) ScrollTo(pos_ - GetPageSize());
            else if (at >= tail) ScrollTo(pos_ + GetPageSize());
            else return false;
            break;
        }
        case Part::kNone: return false;
    }
    return !alive.expired() && pos_ != before;
}

void ScrollBar::StartRepeat() {
    repeat_token_ = std::make_shared<int>(0);
    std::weak_ptr<int> token = repeat_token_;
    TimerManager::GetInstance()->AddCancelableTimer(
        token,
        [this, token] {
            TimerManager::GetInstance()->AddCancelableTimer(
                token,
                [this] {
                    auto alive = GetWeakFlag();
                    if (!StepAt(press_point_) && !alive.expired()) repeat_token_.reset();
                },
                kRepeatIntervalMs);
        },
        kRepeatDelayMs, 1);
}

void ScrollBar::HandleEvent(EventArgs& event) {
    switch (event.Type) {
        case kEventMouseButtonDown:
        case kEventMouseDoubleClick: {
            if (range_ <= 0) return;
            const UiPoint pt = event.ptMouse;
            press_point_ = pt;
            if (button1_.Contains(pt)) pressed_ = Part::kButton1;
            else if (button2_.Contains(pt)) pressed_ = Part::kButton2;
            else if (thumb_.Contains(pt)) {
                pressed_ = Part::kNone;
                dragging_ = true;
                drag_offset_ = horizontal_ ? pt.x - thumb_.left : pt.y - thumb_.top;
                Invalidate();
                return;
            } else {
                pressed_ = Part::kTrack;
            }
            if (StepAt(pt)) StartRepeat();
            return;
        }
        case kEventMouseMove:
            if (dragging_) {
                ScrollTo(PositionForThumbAt((horizontal_ ? event.ptMouse.x : event.ptMouse.y) - drag_offset_));
            } else if (pressed_ != Part::kNone) {
                press_point_ = event.ptMouse;
            }
            return;
        case kEventMouseButtonUp:
            if (dragging_) Invalidate();
            dragging_ = false;
            pressed_ = Part::kNone;
            repeat_token_.reset();
            return;
        default:
            Control::HandleEvent(event);
    }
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
        UpdateParts();
    } else if (name == L"showbutton1") {
        if (auto b = ParseBool(value)) show_button1_ = *b;
        UpdateParts();
    } else if (name == L"showbutton2") {
        if (auto b = ParseBool(value)) show_button2_ = *b;
        UpdateParts();
    } else {
        Control::ApplyAttribute(name, value);
    }
}

}  // namespace ui
