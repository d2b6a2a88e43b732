#include <algorithm>
#include <cmath>

#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/render/paint_helpers.h"

namespace ui {

template <typename InheritType>
void LabelTemplate<InheritType>::PaintText(IRenderContext& render, uint32_t color) {
    std::wstring text = GetText();
    if (text.empty()) return;
    UiRect rc = this->GetPos();
    rc.Deflate(text_padding_);
    uint32_t style = text_style_;
    if (single_line_) style |= DT_SINGLELINE;
    else style = (style & ~DT_SINGLELINE) | DT_WORDBREAK;
    render.DrawText(text, rc, GlobalManager::Instance().GetFont(font_id_), color, style);
}

template <typename InheritType>
void LabelTemplate<InheritType>::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    paint::PaintBackground(render, *this);
    paint::PaintStateColor(render, *this);
    paint::PaintStateImages(render, *this);
    PaintText(render, GetPaintTextColor());
    paint::PaintBorder(render, *this);
}

template void LabelTemplate<Control>::PaintText(IRenderContext&, uint32_t);
template void LabelTemplate<Control>::PaintContent(IRenderContext&, const UiRect&);
template void LabelTemplate<Box>::PaintText(IRenderContext&, uint32_t);
template void LabelTemplate<Box>::PaintContent(IRenderContext&, const UiRect&);

namespace {

bool HasAny(const ImageAttribute images[4]) {
    for (int i = 0; i < 4; ++i) {
        if (!images[i].IsEmpty()) return true;
    }
    return false;
}

// A 14-pixel box at the left of the control, ticked when selected.
void DrawCheckMark(IRenderContext& render, const UiRect& rc, bool selected, bool enabled) {
    const double side = std::min(14.0, rc.GetHeight());
    const double top = std::round(rc.top + (rc.GetHeight() - side) / 2);
    UiRect box(rc.left + 2, top, rc.left + 2 + side, top + side);
    const ArgbColor accent = enabled ? 0xFF2B7CD3u : 0xFFB0B0B0u;
    if (selected) {
        render.FillRoundRect(box, UiSize{4, 4}, Brush::Solid(accent));
        render.DrawLine(UiPoint{box.left + side * 0.22, box.top + side * 0.52}, UiPoint{box.left + side * 0.42, box.top + side * 0.72},
                        0xFFFFFFFFu, 2);
        render.DrawLine(UiPoint{box.left + side * 0.42, box.top + side * 0.72}, UiPoint{box.left + side * 0.78, box.top + side * 0.30},
                        0xFFFFFFFFu, 2);
    } else {
        render.FillRoundRect(box, UiSize{4, 4}, Brush::Solid(0xFFFFFFFFu));
        render.DrawRoundRect(box, UiSize{4, 4}, enabled ? 0xFF8A8A8Au : 0xFFC8C8C8u, 1);
    }
}

}  // namespace

template <typename InheritType>
void CheckBoxTemplate<InheritType>::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    const bool selected = this->IsSelected();
    const ControlStateType state = this->GetState();
    const UiRect rc = SnapToPixels(this->GetPos());
    paint::PaintBackground(render, *this);
    paint::PaintStateColor(render, *this);
    // A selected box shows its selected pictures; without them, its ordinary ones.
    if (!(selected && paint::DrawStateImage(render, *this, selected_images_, state, rc))) {
        paint::PaintStateImages(render, *this);
    }
    if (!HasAny(selected_images_) && !HasAny(this->GetStateImages().images)) {
        DrawCheckMark(render, rc, selected, this->IsEnabled());
    }
    uint32_t color = this->GetPaintTextColor();
    if (selected && state != kControlStateDisabled) {
        if (auto c = paint::ResolveColor(selected_text_color_)) color = *c;
    }
    this->PaintText(render, color);
    paint::PaintBorder(render, *this);
}

template void CheckBoxTemplate<Control>::PaintContent(IRenderContext&, const UiRect&);
template void CheckBoxTemplate<Box>::PaintContent(IRenderContext&, const UiRect&);

}  // namespace ui
