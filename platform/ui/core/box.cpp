#include "ui/core/box.h"

#include <algorithm>

#include "ui/core/attribute_parse.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {

Box::Box(std::unique_ptr<Layout> layout) : layout_(std::move(layout)) { layout_->SetOwner(this); }

Box::~Box() {
    // Children go first, while the box is still whole for their window's bookkeeping.
    std::vector<Control*> items;
    items.swap(items_);
    for (Control* c : items) delete c;
}

void Box::ReSetLayout(std::unique_ptr<Layout> layout) {
    if (!layout) return;
    layout_ = std::move(layout);
    layout_->SetOwner(this);
    Arrange();
}

bool Box::Add(Control* control) { return AddAt(control, items_.size()); }

bool Box::AddAt(Control* control, size_t index) {
    if (!control || index > items_.size() || std::find(items_.begin(), items_.end(), control) != items_.end()) return false;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), control);
    control->SetWindow(window_, this, true);
    Arrange();
    return true;
}

bool Box::Remove(Control* control) {
    auto it = std::find(items_.begin(), items_.end(), control);
    if (it == items_.end()) return false;
    return RemoveAt(static_cast<size_t>(it - items_.begin()));
}

bool Box::RemoveAt(size_t index) {
    if (index >= items_.size()) return false;
    Control* c = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    delete c;
    Arrange();
    return true;
}

void Box::RemoveAll() {
    std::vector<Control*> items;
    items.swap(items_);
    for (Control* c : items) delete c;
    Arrange();
}

bool Box::Detach(Control* control) {
    auto it = std::find(items_.begin(), items_.end(), control);
    if (it == items_.end()) return false;
    items_.erase(it);
    if (window_) window_->ReapObjects(control);
    control->SetWindow(nullptr, nullptr, false);
    Arrange();
    return true;
}

int Box::GetItemIndex(const Control* control) const {
    auto it = std::find(items_.begin(), items_.end(), control);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool Box::SetItemIndex(Control* control, size_t index) {
    int from = GetItemIndex(control);
    if (from < 0 || index >= items_.size()) return false;
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), control);
    Arrange();
    return true;
}

Control* Box::FindSubControl(const std::wstring& name) {
    for (Control* c : items_) {
        if (c->GetName() == name) return c;
        if (Control* found = c->FindSubControl(name)) return found;
    }
    return nullptr;
}

void Box::SetWindow(Window* window, Box* parent, bool init) {
    window_ = window;
    parent_ = parent;
    for (Control* c : items_) c->SetWindow(window, this, init);
    Control::SetWindow(window, parent, init);
}

void Box::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (layout_->ApplyAttribute(name, value)) return;
    if (name == L"mousechild") {
        if (auto b = ParseBool(value)) SetMouseChildEnabled(*b);
        return;
    }
    Control::ApplyAttribute(name, value);
}

void Box::SetPlacement(UiRect rc) {
    rect_ = rc;
    ArrangeItems(rc);
}

UiSize Box::ArrangeItems(UiRect rc) { return layout_->ArrangeChild(items_, rc); }

UiSize Box::EstimateContent(UiSize available) {
    UiSize children = layout_->EstimateSizeByChild(items_, available);
    if (GetBkImage().IsEmpty()) return children;
    UiSize image = Control::EstimateContent(available);
    return UiSize{std::max(children.cx, image.cx), std::max(children.cy, image.cy)};
}

Control* Box::FindChildAt(UiPoint pt) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (Control* c = (*it)->FindControlAt(pt)) return c;
    }
    return nullptr;
}

Control* Box::FindControlAt(UiPoint pt) {
    if (!IsVisible() || !rect_.Contains(pt) || !IsSeen()) return nullptr;
    if (mouse_child_) {
        if (Control* c = FindChildAt(pt)) return c;
    }
    return IsMouseEnabled() ? this : nullptr;
}

void Box::Paint(IRenderContext& render, const UiRect& paint_rect) {
    // A box's alpha (its fade) is its content's too: at 0 nothing of it shows, as nothing of
    // it takes the pointer.
    const int alpha = GetAlpha();
    if (alpha <= 0) return;
    Control::Paint(render, paint_rect);
    if (alpha < 255) render.BeginLayer();
    PaintItems(render, paint_rect);
    if (alpha < 255) render.EndLayer(alpha);
}

void Box::PaintItems(IRenderContext& render, const UiRect& paint_rect) {
    const UiPoint offset = GetRenderOffset();
    if (offset.x == 0 && offset.y == 0) {
        for (Control* c : items_) {
            if (c->IsVisible() && c->GetPos().Intersects(paint_rect)) c->Paint(render, paint_rect);
        }
        return;
    }
    // Content moved by a render offset (a rolling box) is drawn shifted back by it and
    // cut to the box.
    const UiRect area = paint_rect.Intersect(rect_);
    if (area.IsEmpty()) return;
    ScopedRenderState state(render);
    render.ClipRect(area);
    render.Translate(-offset.x, -offset.y);
    UiRect shifted = area;
    shifted.Offset(offset.x, offset.y);
    for (Control* c : items_) {
        if (c->IsVisible() && c->GetPos().Intersects(shifted)) c->Paint(render, shifted);
    }
}

}  // namespace ui
