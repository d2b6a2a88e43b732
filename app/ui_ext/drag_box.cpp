#include "ui_ext/drag_box.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "ui/core/attribute_parse.h"
#include "ui/core/window.h"
#include "ui/core/window_builder.h"
#include "ui/render/render_context.h"
#include "ui/resource/global_manager.h"

namespace ui {
namespace {

constexpr double kDragThreshold = 5;  // pixels the pointer moves before a press drags
constexpr uint32_t kDefaultAnchorColor = 0xFF000000u;
constexpr uint32_t kAnchorFill = 0xFFFFFFFFu;

CursorType AnchorCursor(int anchor) {
    switch (anchor) {
        case DragBox::kTopLeft:
        case DragBox::kBottomRight: return kCursorSizeNWSE;
        case DragBox::kTopRight:
        case DragBox::kBottomLeft: return kCursorSizeNESW;
        case DragBox::kTop:
        case DragBox::kBottom: return kCursorSizeNS;
        case DragBox::kLeft:
        case DragBox::kRight: return kCursorSizeWE;
        default: return kCursorArrow;
    }
}

}  // namespace

DragBox::DragBox() {
    SetFloat(true);
    SetFloatCenter(0.5f, 0.5f);
    SetMinWidth(anchor_size_ * 3);
    SetMinHeight(anchor_size_ * 3);
    SetPadding(UiRect(anchor_size_, anchor_size_, anchor_size_, anchor_size_));
    SetAreaFocusEnabled(true);
}

DragBox* DragBox::CreateFromLayout(const std::wstring& xml_path) {
    auto box = std::make_unique<DragBox>();
    WindowBuilder builder;
    if (!builder.FillBox(box.get(), xml_path)) return nullptr;
    return box.release();
}

void DragBox::DoInit() {
    Box::DoInit();
    if (close_btn_name_.empty()) return;
    close_btn_ = FindSubControl(close_btn_name_);
    close_btn_alive_ = close_btn_ ? close_btn_->GetWeakFlag() : std::weak_ptr<void>();
    // The close button belongs to an active box only.
    if (Control* btn = GetCloseButton()) btn->SetVisible(active_);
}

void DragBox::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"closebtn") {
        close_btn_name_ = value;
    } else if (name == L"resize") {
        resize_ = value == L"true";
    } else if (name == L"scale") {
        scale_ = value == L"true";
        ComputeAnchors();
        Invalidate();
    } else if (name == L"anchorpointsize") {
        // The anchors only; the minimum size and padding stay as they are.
        if (auto v = ParseInt(value); v && *v >= 0) {
            anchor_size_ = *v;
            ComputeAnchors();
            Invalidate();
        }
    } else if (name == L"anchorpointcolor") {
        size_t first = 0;
        while (first < value.size() && std::iswspace(value[first])) ++first;
        anchor_color_ = value.substr(first);
    } else {
        Box::ApplyAttribute(name, value);
    }
}

void DragBox::SetPlacement(UiRect rc) {
    // The toolkit's float layout reads a fraction of 0 as "no centre given" and places
    // the box by its alignment instead; a box dragged onto its parent's left or top edge
    // has exactly that fraction, so it keeps its place by its centre here.
    const float fx = GetFloatCenterX(), fy = GetFloatCenterY();
    if (!placing_ && IsFloat() && GetParent() && (fx == 0 || fy == 0)) {
        const UiRect parent = GetParent()->GetPos();
        const double w = rc.GetWidth(), h = rc.GetHeight();
        const double cx = parent.left + static_cast<double>(fx) * parent.GetWidth();
        const double cy = parent.top + static_cast<double>(fy) * parent.GetHeight();
        rc = UiRect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
    }
    Box::SetPlacement(rc);
    ComputeAnchors();
}

void DragBox::ComputeAnchors() {
    const UiRect& r = GetPos();
    const double a = anchor_size_;
    const double half = static_cast<double>(anchor_size_ / 2);
    const double L = r.left, T = r.top, R = r.right, B = r.bottom;
    anchors_[kTopLeft] = UiRect(L, T, L + a, T + a);
    anchors_[kTopRight] = UiRect(R - a - 1, T, R - 1, T + a);
    anchors_[kBottomRight] = UiRect(R - a - 1, B - a - 1, R - 1, B - 1);
    anchors_[kBottomLeft] = UiRect(L, B - a - 1, L + a, B - 1);
    const double mid_x = L + std::floor((R - L) / 2) - half - 1;
    const double mid_y = T + std::floor((B - T) / 2) - half - 1;
    if (scale_) {
        anchors_[kTop] = anchors_[kRight] = anchors_[kBottom] = anchors_[kLeft] = UiRect();
    } else {
        anchors_[kTop] = UiRect(mid_x, T, mid_x + a, T + a);
        anchors_[kRight] = UiRect(R - a - 1, mid_y, R - 1, mid_y + a);
        anchors_[kBottom] = UiRect(mid_x, B - a - 1, mid_x + a, B - 1);
        anchors_[kLeft] = UiRect(L, mid_y, L + a, mid_y + a);
    }
    // Frame segments run along the middle of the anchor band, from one anchor to the next.
    const double xl = L + half, xr = R - 1 - half, yt = T + half, yb = B - 1 - half;
    const auto& A = anchors_;
    if (scale_) {
        frame_[0] = {{A[kTopLeft].right, yt}, {A[kTopRight].left, yt}};
        frame_[1] = {{xr, A[kTopRight].bottom}, {xr, A[kBottomRight].top}};
        frame_[2] = {{A[kBottomLeft].right, yb}, {A[kBottomRight].left, yb}};
        frame_[3] = {{xl, A[kTopLeft].bottom}, {xl, A[kBottomLeft].top}};
        frame_count_ = 4;
    } else {
        frame_[0] = {{A[kTopLeft].right, yt}, {A[kTop].left, yt}};
        frame_[1] = {{A[kTop].right, yt}, {A[kTopRight].left, yt}};
        frame_[2] = {{xr, A[kTopRight].bottom}, {xr, A[kRight].top}};
        frame_[3] = {{xr, A[kRight].bottom}, {xr, A[kBottomRight].top}};
        frame_[4] = {{A[kBottomLeft].right, yb}, {A[kBottom].left, yb}};
        frame_[5] = {{A[kBottom].right, yb}, {A[kBottomRight].left, yb}};
        frame_[6] = {{xl, A[kTopLeft].bottom}, {xl, A[kLeft].top}};
        frame_[7] = {{xl, A[kLeft].bottom}, {xl, A[kBottomLeft].top}};
        frame_count_ = 8;
    }
}

int DragBox::AnchorAt(UiPoint pt) const {
    const int last = scale_ ? kBottomLeft : kLeft;
    for (int i = kTopLeft; i <= last; ++i) {
        if (anchors_[static_cast<size_t>(i)].Contains(pt)) return i;
    }
    return kNoAnchor;
}

void DragBox::SetActive(bool active) {
    active_ = active;
    if (Control* btn = GetCloseButton()) btn->SetVisible(active);
    Invalidate();
}

bool DragBox::DraggedRect(double dx, double dy, UiRect* out) const {
    const double l = press_center_.x - press_width_ / 2, t = press_center_.y - press_height_ / 2;
    const double r = press_center_.x + press_width_ / 2, b = press_center_.y + press_height_ / 2;
    const UiRect& now = GetPos();
    UiRect rc = now;
    switch (anchor_) {
        case kBody: rc = UiRect(l + dx, t + dy, r + dx, b + dy); break;
        case kTopLeft:
            rc = UiRect(l + dx, t + dy, scale_ ? r - dx : now.right, scale_ ? b - dy : now.bottom);
            break;
        case kTopRight:
            rc = UiRect(scale_ ? l - dx : now.left, t + dy, r + dx, scale_ ? b - dy : now.bottom);
            break;
        case kBottomRight:
            rc = UiRect(scale_ ? l - dx : now.left, scale_ ? t - dy : now.top, r + dx, b + dy);
            break;
        case kBottomLeft:
            rc = UiRect(l + dx, scale_ ? t - dy : now.top, scale_ ? r - dx : now.right, b + dy);
            break;
        case kTop: rc.top = t + dy; break;
        case kRight: rc.right = r + dx; break;
        case kBottom: rc.bottom = b + dy; break;
        case kLeft: rc.left = l + dx; break;
        default: return false;
    }
    if (anchor_ != kBody) {
        if (rc.GetWidth() < GetMinWidth()) return false;
        if (rc.GetHeight() < GetMinHeight()) return false;
    }
    // Bounds: the parent grown by half the box on each side, so a box may stand half
    // outside its parent but no further.
    const UiRect parent = GetParent()->GetPos();
    const double hw = now.GetWidth() / 2, hh = now.GetHeight() / 2;
    const UiRect bounds(parent.left - hw, parent.top - hh, parent.right + hw, parent.bottom + hh);
    if (anchor_ == kBody) {
        if (rc.left < bounds.left) rc.Offset(bounds.left - rc.left, 0);
        else if (rc.right > bounds.right) rc.Offset(bounds.right - rc.right, 0);
        if (rc.top < bounds.top) rc.Offset(0, bounds.top - rc.top);
        else if (rc.bottom > bounds.bottom) rc.Offset(0, bounds.bottom - rc.bottom);
    } else {
        rc.left = std::max(rc.left, bounds.left);
        rc.top = std::max(rc.top, bounds.top);
        rc.right = std::min(rc.right, bounds.right);
        rc.bottom = std::min(rc.bottom, bounds.bottom);
    }
    *out = rc;
    return true;
}

void DragBox::OnMove(const EventArgs& event) {
    const bool pressed = last_button_ == kEventMouseButtonDown && event.pSender == press_receiver_;
    if (!pressed) {
        if (resize_) SetCursorType(AnchorCursor(AnchorAt(event.ptMouse)));
        moving_ = false;
        return;
    }
    const double dx = event.ptMouse.x - press_point_.x, dy = event.ptMouse.y - press_point_.y;
    if (!moving_ && std::abs(dx) <= kDragThreshold && std::abs(dy) <= kDragThreshold) return;
    moving_ = true;
    Box* parent = GetParent();
    // A parent without an area gives no fractions to write (and nothing to move in).
    if (!parent || parent->GetPos().GetWidth() <= 0 || parent->GetPos().GetHeight() <= 0) return;
    UiRect rc;
    if (!DraggedRect(dx, dy, &rc)) return;
    const UiRect p = parent->GetPos();
    const float fx = static_cast<float>(((rc.left + rc.right) / 2 - p.left) / p.GetWidth());
    const float fy = static_cast<float>(((rc.top + rc.bottom) / 2 - p.top) / p.GetHeight());
    placing_ = true;
    if (anchor_ != kBody) {
        // The new size stays when the parent lays its children out again.
        SetFixedWidth(static_cast<int>(std::lround(rc.GetWidth())), false, false);
        SetFixedHeight(static_cast<int>(std::lround(rc.GetHeight())), false, false);
    }
    SetFloatCenter(fx, fy);
    const UiRect old = GetPos();
    SetPlacement(rc);
    placing_ = false;
    if (window_) {
        window_->Invalidate(old);
        Invalidate();
    }
}

void DragBox::HandleEvent(EventArgs& event) {
    switch (event.Type) {
        case kEventAreaFocus: SetActive(true); return;
        case kEventAreaKillFocus: SetActive(false); return;
        case kEventMouseMove:
            if (!active_) break;
            OnMove(event);
            return;
        case kEventMouseButtonDown:
            if (!active_) break;
            anchor_ = kBody;
            if (resize_) {
                const int hit = AnchorAt(event.ptMouse);
                if (hit != kNoAnchor) anchor_ = hit;
            }
            press_point_ = event.ptMouse;
            last_button_ = kEventMouseButtonDown;
            press_receiver_ = event.pSender;
            press_center_ = UiPoint{(GetPos().left + GetPos().right) / 2, (GetPos().top + GetPos().bottom) / 2};
            press_width_ = GetPos().GetWidth();
            press_height_ = GetPos().GetHeight();
            moving_ = false;
            return;
        case kEventMouseButtonUp: {
            const bool had_press = last_button_ == kEventMouseButtonDown;
            last_button_ = kEventMouseButtonUp;
            press_receiver_ = nullptr;
            if (moving_) {
                moving_ = false;
                auto alive = GetWeakFlag();
                SendEvent(kEventDragBoxChanged);
                if (!alive.expired()) Invalidate();
                return;
            }
            if (had_press) return;
            break;
        }
        case kEventKillFocus:
            if (resize_) SetCursorType(kCursorArrow);
            break;
        default: break;
    }
    Box::HandleEvent(event);
}

uint32_t DragBox::AnchorColor() const {
    if (anchor_color_.empty()) return kDefaultAnchorColor;
    return GlobalManager::Instance().GetColor(anchor_color_).value_or(kDefaultAnchorColor);
}

void DragBox::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    Box::PaintContent(render, paint_rect);
    if (!active_ || !resize_) return;
    const uint32_t color = AnchorColor();
    for (size_t i = 0; i < frame_count_; ++i) render.DrawLine(frame_[i].first, frame_[i].second, color, 1, LineStyle::kDash);
    const size_t count = scale_ ? 4 : 8;
    for (size_t i = 0; i < count; ++i) {
        const UiRect& a = anchors_[i];
        if (a.IsEmpty()) continue;
        render.DrawRect(a, color, 1);
        const UiRect inside(a.left + 1, a.top + 1, a.right, a.bottom);
        if (!inside.IsEmpty()) render.FillRect(inside, Brush::Solid(kAnchorFill));
    }
}

void RegisterDragBoxControl() {
    WindowBuilder::RegisterControl(L"DragBox", [] { return new DragBox; });
}

}  // namespace ui
