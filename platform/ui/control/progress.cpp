#include "ui/control/progress.h"

#include <algorithm>
#include <cmath>

namespace ui {

Progress::Progress() {
    SetFixedWidth(kLengthStretch, false, false);
    SetFixedHeight(kLengthStretch, false, false);
}

void Progress::SetHorizontal(bool h) {
    horizontal_ = h;
    Invalidate();
}

void Progress::SetMinValue(double v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    value_ = std::clamp(value_, min_, max_);
    Invalidate();
}

void Progress::SetMaxValue(double v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    value_ = std::clamp(value_, min_, max_);
    Invalidate();
}

void Progress::SetValue(double v) {
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    Invalidate();
    SendEvent(kEventValueChange);
}

double Progress::Fraction() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0; }

UiRect Progress::GetProgressPos() const {
    UiRect track = TrackRect();
    UiRect r = track;
    const double f = Fraction();
    if (horizontal_) {
        double w = track.GetWidth() * f;
        if (reverse_) r.left = track.right - w;
        else r.right = track.left + w;
    } else {
        double h = track.GetHeight() * f;
        if (reverse_) r.bottom = track.top + h;
        else r.top = track.bottom - h;
    }
    return r;
}

void Progress::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"horizontal" || name == L"hor") {
        if (auto b = ParseBool(value)) SetHorizontal(*b);
    } else if (name == L"min") {
        if (auto v = ParseDouble(value)) SetMinValue(*v);
    } else if (name == L"max") {
        if (auto v = ParseDouble(value)) SetMaxValue(*v);
    } else if (name == L"value") {
        if (auto v = ParseDouble(value)) SetValue(*v);
    } else if (name == L"reverse") {
        if (auto b = ParseBool(value)) reverse_ = *b;
    } else if (name == L"progressimage") {
        progress_image_ = ImageAttribute::Parse(value);
    } else if (name == L"progresscolor") {
        progress_color_ = value;
    } else {
        LabelTemplate<Control>::ApplyAttribute(name, value);
    }
}

Slider::Slider() = default;

UiRect Slider::TrackRect() const {
    UiRect r = GetPos();
    r.Deflate(bar_padding_);
    return r;
}

UiRect Slider::GetThumbRect() const {
    UiRect track = TrackRect();
    const double f = Fraction();
    if (IsHorizontal()) {
        double cx = track.left + track.GetWidth() * (reverse_ ? 1 - f : f);
        double cy = GetPos().top + GetPos().GetHeight() / 2;
        return UiRect(cx - thumb_size_.cx / 2, cy - thumb_size_.cy / 2, cx + thumb_size_.cx / 2, cy + thumb_size_.cy / 2);
    }
    double cy = track.bottom - track.GetHeight() * (reverse_ ? 1 - f : f);
    double cx = GetPos().left + GetPos().GetWidth() / 2;
    return UiRect(cx - thumb_size_.cx / 2, cy - thumb_size_.cy / 2, cx + thumb_size_.cx / 2, cy + thumb_size_.cy / 2);
}

double Slider::ValueAtPoint(UiPoint pt) const {
    UiRect track = TrackRect();
    double f;
    if (IsHorizontal()) f = track.GetWidth() > 0 ? (pt.x - track.left) / track.GetWidth() : 0;
    else f = track.GetHeight() > 0 ? (track.bottom - pt.y) / track.GetHeight() : 0;
    f = std::clamp(f, 0.0, 1.0);
    if (reverse_) f = 1 - f;
    double v = min_ + f * (max_ - min_);
    if (step_ > 0) v = min_ + std::round((v - min_) / step_) * step_;
    return std::clamp(v, min_, max_);
}

void Slider::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"thumbsize") {
        if (auto s = ParseSize(value)) {
            auto& g = GlobalManager::Instance();
            thumb_size_ = UiSize{g.ScaleLength(s->cx), g.ScaleLength(s->cy)};
        }
    } else if (name == L"step") {
        if (auto v = ParseInt(value); v && *v > 0) step_ = *v;
    } else if (name == L"progressbarpadding") {
        if (auto r = ParseRect(value)) bar_padding_ = *r;
    } else if (name == L"thumbnormalimage") {
        thumb_images_[kControlStateNormal] = ImageAttribute::Parse(value);
    } else if (name == L"thumbhotimage") {
        thumb_images_[kControlStateHot] = ImageAttribute::Parse(value);
    } else if (name == L"thumbpushedimage") {
        thumb_images_[kControlStatePushed] = ImageAttribute::Parse(value);
    } else if (name == L"thumbdisabledimage") {
        thumb_images_[kControlStateDisabled] = ImageAttribute::Parse(value);
    } else {
        Progress::ApplyAttribute(name, value);
    }
}

}  // namespace ui
