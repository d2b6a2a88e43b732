#include <algorithm>
#include <cmath>

#include "ui/animation/animation_manager.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/render/paint_helpers.h"

namespace ui {

namespace {

// The effect text's layout rule: the label's alignment, cut with "…" where asked, on
// one line without wrapping or wrapped at the width.
TextStyle EffectTextStyle(uint32_t label_style, bool single_line) {
    TextStyle style = label_style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS);
    if (single_line) style |= DT_SINGLELINE;
    else style |= DT_WORDBREAK | DT_NOCLIP;
    return style;
}

// A fill from `start` to the gradient colour between (angle, 0) and (0, length) in the
// coordinates of the surface drawn on, repeating beyond; one colour when the gradient
// colour is 0.
Brush EffectBrush(uint32_t start, const LabelEffects& fx, double length) {
    if (fx.gradient_color == 0) return Brush::Solid(start);
    return Brush::Linear(UiPoint{static_cast<double>(fx.gradient_angle), 0}, UiPoint{0, length}, start, fx.gradient_color);
}

// Where the shadow picture's text sits, in its own pixels, for a direction; the
// picture is stretched by the scale afterwards, so 1/s lands one pixel away on the
// window and s lands s * s pixels away.
UiPoint ShadowShift(int direction, double s) {
    const double n = 1 / s;
    switch (direction) {
        case kShadowCenter: return {n, n};
        case kShadowRight: return {s, n};
        case kShadowTop: return {n, -n};
        case kShadowBottom: return {n, s};
        case kShadowLeftTop: return {-n, -n};
        case kShadowRightTop: return {s, -n};
        case kShadowLeftBottom: return {-n, s};
        case kShadowRightBottom: return {s, s};
        case kShadowLeft:
        default: return {-n, n};
    }
}

// A side of a picture made for one paint: whole pixels, and 0 (no picture) beyond
// what a bitmap may hold.
int PictureSide(double v) { return v >= 1 && v <= 16384 ? static_cast<int>(v) : 0; }

}  // namespace

template <typename InheritType>
void LabelTemplate<InheritType>::PaintText(IRenderContext& render, uint32_t color) {
    if (effects_.enabled) {
        PaintEffectText(render);
        return;
    }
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
void LabelTemplate<InheritType>::PaintLabelText(IRenderContext& render) {
    if (GetText().empty()) return;
    if (effects_.enabled) {
        PaintEffectText(render);
        return;
    }
    const int fade = paint::HotFade(*this);
    if (fade < 0) {
        PaintText(render, GetPaintTextColor());
        return;
    }
    // The hot colour comes in over the normal one as far as the fade has got.
    auto& g = GlobalManager::Instance();
    const uint32_t normal = g.GetColor(text_colors_[kControlStateNormal]).value_or(0xFF000000u);
    PaintText(render, normal);
    auto hot = g.GetColor(text_colors_[kControlStateHot]);
    if (fade > 0 && hot && *hot != normal) {
        render.BeginLayer();
        PaintText(render, *hot);
        render.EndLayer(fade);
    }
}

template <typename InheritType>
void LabelTemplate<InheritType>::PaintEffectText(IRenderContext& render) {
    const std::wstring text = GetText();
    if (text.empty()) return;
    const LabelEffects& fx = effects_;
    UiRect rc = this->GetPos();
    rc.Deflate(text_padding_);
    const double x = rc.left, y = rc.top, w = rc.GetWidth(), h = rc.GetHeight();
    const uint32_t color = GetPaintTextColor();
    if (single_line_) text_style_ |= DT_SINGLELINE;
    else text_style_ &= ~DT_SINGLELINE;
    const FontInfo& font = GlobalManager::Instance().GetFont(font_id_);
    const TextStyle style = EffectTextStyle(text_style_, single_line_);
    const double length = fx.gradient_length >= 1 ? fx.gradient_length : static_cast<double>(static_cast<int>(h));
    const Brush text_brush = EffectBrush(color, fx, length);

    if (fx.luminous) {
        // The glow: the text filled in the glow colour, shrunk by the blur factor and
        // stretched back (which blurs it), moved by the offset pair, with the text on top.
        const int aw = PictureSide(w), ah = PictureSide(h);
        Bitmap glow(aw, ah);
        if (glow.IsEmpty()) return;
        const UiRect local(0, 0, w, h);
        auto glow_render = CreateRenderContext(glow);
        const Brush glow_brush = EffectBrush(fx.shadow_color, fx, length);
        glow_render->DrawTextPath(text, local, font, style, &glow_brush, nullptr, 0);
        const int bw = std::max(1, PictureSide(w / fx.luminous_fuzzy));
        const int bh = std::max(1, PictureSide(h / fx.luminous_fuzzy));
        Bitmap small(bw, bh);
        if (!small.IsEmpty()) {
            CreateRenderContext(small)->DrawBitmap(glow, UiRect(0, 0, bw, bh), {}, 255, BlitQuality::kGood);
            glow_render->Clear(UiRect(0, 0, aw, ah), 0);
            const double ox = static_cast<int>(fx.glow_offset_x), oy = static_cast<int>(fx.glow_offset_y);
            glow_render->DrawBitmap(small, UiRect(ox, oy, ox + aw, oy + ah), {}, 255, BlitQuality::kGood);
        }
        glow_render->DrawTextPath(text, local, font, style, &text_brush, nullptr, 0);
        glow_render.reset();
        render.DrawBitmap(glow, UiRect(x, y, x + aw, y + ah), {}, 255, BlitQuality::kFast);
        return;
    }

    UiRect layout(x, y, x + w, y + h);
    if (fx.stroke && fx.stroke_color != 0) {
        const Brush outline = EffectBrush(fx.stroke_color, fx, static_cast<int>(h) + 2);
        for (const UiPoint step : {UiPoint{-1, 0}, UiPoint{1, 0}, UiPoint{0, -1}, UiPoint{0, 1}}) {
            UiRect moved = layout;
            moved.Offset(step.x, step.y);
            render.DrawTextPath(text, moved, font, style, &outline, nullptr, 0);
        }
    }
    // A scale of 0 or below (or not a number) has no shadow picture to draw.
    const double s = fx.shadow_scale;
    if (fx.shadow && fx.shadow_color != 0 && s > 0 && std::isfinite(s)) {
        if (!single_line_) {
            // A text that takes one line of a multi-line label: its shadow and the text
            // over it sit half a line higher.
            const double line = std::round(render.MeasureText(L"X", font, 0, DT_SINGLELINE).cy);
            const double measured = render.MeasureText(text, font, w, 0).cy;
            if (2 * line > measured) layout.Offset(0, -measured / 2);
        }
        const double sw = w / s, sh = h / s;
        Bitmap shadow(PictureSide(sw), PictureSide(sh));
        if (!shadow.IsEmpty()) {
            const UiPoint shift = ShadowShift(fx.shadow_direction, s);
            FontInfo small_font = font;
            small_font.bold = true;
            small_font.size = font.size / s;
            // The brush scaled like the text, in the picture's pixels.
            Brush shadow_brush = EffectBrush(fx.shadow_color, fx, length);
            shadow_brush.from = UiPoint{shadow_brush.from.x / s + shift.x, shadow_brush.from.y / s + shift.y};
            shadow_brush.to = UiPoint{shadow_brush.to.x / s + shift.x, shadow_brush.to.y / s + shift.y};
            CreateRenderContext(shadow)->DrawTextPath(text, UiRect(shift.x, shift.y, shift.x + sw, shift.y + sh), small_font,
                                                      style, &shadow_brush, nullptr, 0);
            render.DrawBitmap(shadow, layout, {}, 255, BlitQuality::kGood);
        }
    }
    render.DrawTextPath(text, layout, font, style, &text_brush, nullptr, 0);
}

template <typename InheritType>
void LabelTemplate<InheritType>::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    paint::PaintBackground(render, *this);
    paint::PaintStateColor(render, *this);
    paint::PaintStateImages(render, *this);
    PaintLabelText(render);
    paint::PaintBorder(render, *this);
}

template void LabelTemplate<Control>::PaintText(IRenderContext&, uint32_t);
template void LabelTemplate<Control>::PaintLabelText(IRenderContext&);
template void LabelTemplate<Control>::PaintEffectText(IRenderContext&);
template void LabelTemplate<Control>::PaintContent(IRenderContext&, const UiRect&);
template void LabelTemplate<Box>::PaintText(IRenderContext&, uint32_t);
template void LabelTemplate<Box>::PaintLabelText(IRenderContext&);
template void LabelTemplate<Box>::PaintEffectText(IRenderContext&);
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
    // A selected box shows its selected colour; without one, its ordinary state colour.
    const std::optional<ArgbColor> selected_color =
        selected ? paint::ResolveSelectedColor(selected_colors_, state) : std::nullopt;
    if (selected_color)
        render.FillRect(rc, Brush::Solid(*selected_color));
    else
        paint::PaintStateColor(render, *this);
    // A selected box shows its selected pictures; without them, its ordinary ones.
    if (!(selected && paint::DrawStateImage(render, *this, selected_images_, state, rc))) {
        paint::PaintStateImages(render, *this);
    }
    if (DrawsBareMark() && !HasAny(selected_images_) && !HasAny(this->GetStateImages().images)) {
        DrawCheckMark(render, rc, selected, this->IsEnabled());
    }
    uint32_t color = this->GetPaintTextColor();
    if (selected && state != kControlStateDisabled) {
        if (auto c = paint::ResolveColor(selected_text_color_)) color = *c;
    }
    this->PaintText(render, color);
    paint::PaintBorder(render, *this, selected ? selected_border_color_ : std::wstring());
}

template void CheckBoxTemplate<Control>::PaintContent(IRenderContext&, const UiRect&);
template void CheckBoxTemplate<Box>::PaintContent(IRenderContext&, const UiRect&);

}  // namespace ui
