#include <algorithm>

#include "ui/render/image_loader.h"
#include "ui/animation/animation_manager.h"
#include "ui/render/paint_helpers.h"
#include "ui/resource/global_manager.h"

namespace ui {

namespace paint {

std::optional<ArgbColor> ResolveColor(const std::wstring& name) {
    if (name.empty()) return std::nullopt;
    return GlobalManager::Instance().GetColor(name);
}

std::optional<ArgbColor> ResolveSelectedColor(const std::wstring (&colors)[4], ControlStateType state) {
    std::optional<ArgbColor> color = ResolveColor(colors[state]);
    if (!color && state == kControlStatePushed) color = ResolveColor(colors[kControlStateHot]);
    if (!color) color = ResolveColor(colors[kControlStateNormal]);
    return color;
}

ControlScope::ControlScope(IRenderContext& render, const Control& control, const UiRect& paint_rect) : render_(render) {
    render_.Save();
    const UiRect& rc = control.GetPos();
    UiRect area = rc.Intersect(paint_rect);
    if (area.IsEmpty()) return;
    render_.ClipRect(area);
    UiSize round = control.GetBorderRound();
    if (round.cx > 0 && round.cy > 0) render_.ClipRoundRect(rc, round);
    visible_ = true;
    alpha_ = control.GetAlpha();
    if (alpha_ < 255) {
        render_.BeginLayer();
        layer_ = true;
    }
}

ControlScope::~ControlScope() {
    if (layer_) render_.EndLayer(alpha_);
    render_.Restore();
}

bool DrawImage(IRenderContext& render, const Control& control, const ImageAttribute& image, const UiRect& rc) {
    if (image.IsEmpty() || image.fade <= 0) return image.fade <= 0 && !image.IsEmpty();
    auto bitmap = ImageCache::Instance().Get(image.file, control.GetSkinFolder());
    if (!bitmap) return false;
    UiRect dest = rc;
    if (!image.dest.IsZero()) {
        auto& g = GlobalManager::Instance();
        dest = UiRect(rc.left + g.ScaleLength(image.dest.left), rc.top + g.ScaleLength(image.dest.top),
                      rc.left + g.ScaleLength(image.dest.right), rc.top + g.ScaleLength(image.dest.bottom));
    }
    render.DrawImage(*bitmap, SnapToPixels(dest), image.source, image.corner, std::min(image.fade, 255), image.xtiled,
                     image.ytiled);
    return true;
}

bool DrawStateImage(IRenderContext& render, const Control& control, const ImageAttribute images[4], ControlStateType state,
                    const UiRect& rc) {
    if (DrawImage(render, control, images[state], rc)) return true;
    if (state == kControlStatePushed && DrawImage(render, control, images[kControlStateHot], rc)) return true;
    return state != kControlStateNormal && DrawImage(render, control, images[kControlStateNormal], rc);
}

void PaintBackground(IRenderContext& render, const Control& control) {
    const UiRect rc = SnapToPixels(control.GetPos());
    if (auto c = ResolveColor(control.GetBkColor())) render.FillRect(rc, Brush::Solid(*c));
    DrawImage(render, control, control.GetBkImage(), rc);
}

int HotFade(const Control& control) {
    const AnimationManager* animation = control.FindAnimationManager();
    if (!animation || !animation->IsFadeHot()) return -1;
    const ControlStateType state = control.GetState();
    if (state != kControlStateNormal && state != kControlStateHot) return -1;
    return animation->GetHotAlpha();
}

void PaintStateColor(IRenderContext& render, const Control& control) {
    const StateImages& s = control.GetStateImages();
    ControlStateType state = control.GetState();
    if (const int fade = HotFade(control); fade >= 0) {
        const UiRect rc = SnapToPixels(control.GetPos());
        if (auto normal = ResolveColor(s.colors[kControlStateNormal])) render.FillRect(rc, Brush::Solid(*normal));
        auto hot = ResolveColor(s.colors[kControlStateHot]);
        if (fade > 0 && hot) {
            render.BeginLayer();
            render.FillRect(rc, Brush::Solid(*hot));
            render.EndLayer(fade);
        }
        return;
    }
    std::optional<ArgbColor> c = ResolveColor(s.colors[state]);
    if (!c && state == kControlStatePushed) c = ResolveColor(s.colors[kControlStateHot]);
    if (!c) c = ResolveColor(s.colors[kControlStateNormal]);
    if (c) render.FillRect(SnapToPixels(control.GetPos()), Brush::Solid(*c));
}

void PaintStateImages(IRenderContext& render, const Control& control) {
    const UiRect rc = SnapToPixels(control.GetPos());
    ControlStateType state = control.GetState();
    if (const int fade = HotFade(control); fade >= 0) {
        const ImageAttribute* images = control.GetStateImages().images;
        DrawImage(render, control, images[kControlStateNormal], rc);
        if (fade > 0) {
            render.BeginLayer();
            DrawImage(render, control, images[kControlStateHot], rc);
            render.EndLayer(fade);
        }
    } else {
        DrawStateImage(render, control, control.GetStateImages().images, state, rc);
    }
    const ImageAttribute fore[4] = {control.GetForeStateImage(kControlStateNormal), control.GetForeStateImage(kControlStateHot),
                                    control.GetForeStateImage(kControlStatePushed),
                                    control.GetForeStateImage(kControlStateDisabled)};
    DrawStateImage(render, control, fore, state, rc);
}

void PaintFocusableBody(IRenderContext& render, const Control& control, const ImageAttribute& focused_image) {
    PaintBackground(render, control);
    PaintStateColor(render, control);
    if (!(control.IsFocused() && DrawImage(render, control, focused_image, SnapToPixels(control.GetPos())))) {
        PaintStateImages(render, control);
    }
}

void PaintBorder(IRenderContext& render, const Control& control, const std::wstring& color_text) {
    std::optional<ArgbColor> color = ResolveColor(color_text.empty() ? control.GetBorderColor() : color_text);
    if (!color) return;
    const UiRect& b = control.GetBorderSize();
    if (b.left <= 0 && b.top <= 0 && b.right <= 0 && b.bottom <= 0) return;
    const UiRect rc = SnapToPixels(control.GetPos());
    UiSize round = control.GetBorderRound();
    const bool even = b.left == b.top && b.left == b.right && b.left == b.bottom;
    if (even && round.cx > 0 && round.cy > 0) {
        render.DrawRoundRect(rc, round, *color, b.left);
        return;
    }
    if (even) {
        render.DrawRect(rc, *color, b.left);
        return;
    }
    Brush brush = Brush::Solid(*color);
    if (b.left > 0) render.FillRect(UiRect(rc.left, rc.top, rc.left + b.left, rc.bottom), brush);
    if (b.right > 0) render.FillRect(UiRect(rc.right - b.right, rc.top, rc.right, rc.bottom), brush);
    if (b.top > 0) render.FillRect(UiRect(rc.left + std::max(0.0, b.left), rc.top, rc.right - std::max(0.0, b.right), rc.top + b.top), brush);
    if (b.bottom > 0) {
        render.FillRect(UiRect(rc.left + std::max(0.0, b.left), rc.bottom - b.bottom, rc.right - std::max(0.0, b.right), rc.bottom),
                        brush);
    }
}

}  // namespace paint

void Control::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    paint::PaintBackground(render, *this);
    paint::PaintStateColor(render, *this);
    paint::PaintStateImages(render, *this);
    paint::PaintBorder(render, *this);
}

}  // namespace ui
