#pragma once

#include <string>

#include "ui/core/control.h"
#include "ui/render/render_context.h"

namespace ui::paint {

// Helpers the stock controls paint with. Every control paints inside its own
// rectangle (cut to the area being repainted) and fades as one picture when its
// "alpha" is below 255.

// A colour name or "#AARRGGBB" value; nothing when it is empty or unknown.
std::optional<ArgbColor> ResolveColor(const std::wstring& name);
// The colour of a selected control in `state` from its four selected colours (by
// ControlStateType): pushed falls back to hot, both to normal; nothing when none is set.
std::optional<ArgbColor> ResolveSelectedColor(const std::wstring (&colors)[4], ControlStateType state);

// Opens the control's paint scope: clip to its rectangle (rounded with "borderround")
// within the paint area, and a layer for its alpha. Closes it on destruction.
class ControlScope {
public:
    ControlScope(IRenderContext& render, const Control& control, const UiRect& paint_rect);
    ~ControlScope();
    ControlScope(const ControlScope&) = delete;
    ControlScope& operator=(const ControlScope&) = delete;
    // False when nothing of the control lies in the paint area.
    bool IsVisible() const { return visible_; }

private:
    IRenderContext& render_;
    bool visible_ = false;
    bool layer_ = false;
    int alpha_ = 255;
};

// A skin picture placed in rc: its "dest" (relative to rc's top-left, skin pixels) or
// all of rc, its "source" part, nine-slice "corner", "fade" and tiling. False when the
// picture is missing.
bool DrawImage(IRenderContext& render, const Control& control, const ImageAttribute& image, const UiRect& rc);

// The picture of the state, falling back as skins expect: pushed to hot to normal, hot
// and disabled to normal. False when none of them can be drawn.
bool DrawStateImage(IRenderContext& render, const Control& control, const ImageAttribute images[4], ControlStateType state,
                    const UiRect& rc);

// The look every control shares, in painting order.
// With "fadehot", how strongly the hot look is drawn over the normal one (0..255); -1 when
// the control does not fade its hot state or is pushed or disabled.
int HotFade(const Control& control);
void PaintBackground(IRenderContext& render, const Control& control);  // "bkcolor", "bkimage"
void PaintStateColor(IRenderContext& render, const Control& control);  // "normalcolor", "hotcolor", ...
void PaintStateImages(IRenderContext& render, const Control& control);  // "normalimage", ...; "forenormalimage", ...
// Background, state colour, then the state pictures, for which `focused_image` stands in
// while the control has the keyboard focus (edit fields, combos).
void PaintFocusableBody(IRenderContext& render, const Control& control, const ImageAttribute& focused_image);
// "bordersize", "bordercolor", "borderround"; `color`, when given, in place of "bordercolor".
void PaintBorder(IRenderContext& render, const Control& control, const std::wstring& color = {});

}  // namespace ui::paint
