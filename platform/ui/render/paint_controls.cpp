#include <algorithm>
#include <cmath>

#include "ui/control/combo.h"
#include "ui/control/list_box.h"
#include "ui/control/progress.h"
#include "ui/control/richedit.h"
#include "ui/control/scrollable_box.h"
#include "ui/control/scrollbar.h"
#include "ui/render/paint_helpers.h"

namespace ui {

void Progress::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    paint::PaintBackground(render, *this);
    paint::PaintStateColor(render, *this);
    paint::PaintStateImages(render, *this);
    const UiRect filled = SnapToPixels(GetProgressPos());
    if (!filled.IsEmpty()) {
        if (auto c = paint::ResolveColor(progress_color_)) render.FillRect(filled, Brush::Solid(*c));
        // The picture spans the whole track and shows as far as the value reaches.
        ScopedRenderState state(render);
        render.ClipRect(filled);
        paint::DrawImage(render, *this, progress_image_, SnapToPixels(TrackRect()));
    }
    PaintText(render, GetPaintTextColor());
    paint::PaintBorder(render, *this);
}

void Slider::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    Progress::PaintContent(render, paint_rect);
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    const UiRect thumb = SnapToPixels(GetThumbRect());
    const ImageAttribute images[4] = {GetThumbImage(kControlStateNormal), GetThumbImage(kControlStateHot),
                                      GetThumbImage(kControlStatePushed), GetThumbImage(kControlStateDisabled)};
    if (!paint::DrawStateImage(render, *this, images, GetState(), thumb)) {
        const ArgbColor c = GetState() == kControlStateDisabled ? 0xFFB0B0B0u
                            : GetState() == kControlStateNormal ? 0xFF2B7CD3u
                                                                : 0xFF1A5FA8u;
        render.FillRoundRect(thumb, UiSize{thumb.GetWidth(), thumb.GetHeight()}, Brush::Solid(c));
    }
}

void ScrollBar::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    paint::PaintBackground(render, *this);
    paint::PaintStateColor(render, *this);
    paint::PaintStateImages(render, *this);
    const ControlStateType state = GetState();
    for (const UiRect& button : {GetButton1Rect(), GetButton2Rect()}) {
        if (!button.IsEmpty()) render.FillRect(SnapToPixels(button), Brush::Solid(0xFFE3E3E3u));
    }
    const UiRect thumb = SnapToPixels(GetThumbRect());
    if (range_ > 0 && !thumb.IsEmpty() && state != kControlStateDisabled) {
        // A thin rounded bar, darker while hovered or dragged.
        const ArgbColor c = state == kControlStatePushed ? 0xFF8F8F8Fu
                            : state == kControlStateHot  ? 0xFFA8A8A8u
                                                         : 0xFFC6C6C6u;
        const double inset = std::min(2.0, (horizontal_ ? thumb.GetHeight() : thumb.GetWidth()) / 4);
        UiRect bar = thumb;
        if (horizontal_) {
            bar.top += inset;
            bar.bottom -= inset;
        } else {
            bar.left += inset;
            bar.right -= inset;
        }
        const double r = horizontal_ ? bar.GetHeight() : bar.GetWidth();
        render.FillRoundRect(bar, UiSize{r, r}, Brush::Solid(c));
    }
    paint::PaintBorder(render, *this);
}

void ScrollableBox::Paint(IRenderContext& render, const UiRect& paint_rect) {
    PaintContent(render, paint_rect);
    const UiRect area = paint_rect.Intersect(view_rect_);
    if (!area.IsEmpty()) {
        ScopedRenderState state(render);
        render.ClipRect(area);
        for (Control* c : items_) {
            if (c->IsVisible() && c->GetPos().Intersects(area)) c->Paint(render, area);
        }
    }
    for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
        if (bar && bar->IsVisible() && bar->GetPos().Intersects(paint_rect)) bar->Paint(render, paint_rect);
    }
}

void RichEdit::PaintColoredText(IRenderContext& render, const TextLayout& layout, UiPoint origin, uint32_t text_color) {
    if (color_runs_.empty()) {
        render.DrawTextLayout(layout, origin, text_color);
        return;
    }
    // Each stretch is the whole text drawn in its colour, clipped to the stretch's
    // characters line by line: the layout (wrapping, alignment) is the plain text's.
    const size_t length = layout.GetLength();
    auto draw = [&](size_t start, size_t end, ArgbColor color) {
        if (start >= end) return;
        for (UiRect r : layout.GetRangeRects(start, end)) {
            r.Offset(origin.x, origin.y);
            ScopedRenderState clip(render);
            render.ClipRect(r);
            render.DrawTextLayout(layout, origin, color);
        }
    };
    size_t drawn = 0;
    for (const ColorRun& run : color_runs_) {
        const size_t start = std::min(run.start, length);
        const size_t end = std::min(run.end, length);
        draw(drawn, start, text_color);
        draw(start, end, paint::ResolveColor(run.color).value_or(text_color));
        drawn = std::max(drawn, end);
    }
    draw(drawn, length, text_color);
}

void RichEdit::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    paint::PaintFocusableBody(render, *this, focused_image_);

    const UiRect rc = TextRect();
    const ArgbColor text_color = GetPaintTextColor();
    UpdateScroll();
    // What is about to be shown is laid out as the whole text is (see TextLayout::Settle).
    if (!text_.empty() && !rc.IsEmpty() &&
        layout_->Settle(UiRect(scroll_x_, scroll_y_, scroll_x_ + rc.GetWidth(), scroll_y_ + rc.GetHeight())))
        UpdateScroll();
    {
        ScopedRenderState state(render);
        render.ClipRect(rc);
        if (text_.empty()) {
            std::wstring prompt = GetPromptText();
            if (!prompt.empty()) {
                render.DrawText(prompt, rc, GlobalManager::Instance().GetFont(font_id_),
                                paint::ResolveColor(prompt_color_).value_or(0xFFA0A0A0u), EditTextStyle());
            }
        }
        // Text scrolled inside the field keeps the caret in view.
        render.Translate(-scroll_x_, -scroll_y_);
        const TextLayout& layout = Layout();
        const UiPoint origin{rc.left, rc.top};
        if (!text_.empty()) {
            const int start = GetSelStart(), end = GetSelEnd();
            if (start < end) {
                for (UiRect r : layout.GetRangeRects(static_cast<size_t>(start), static_cast<size_t>(end))) {
                    r.Offset(origin.x, origin.y);
                    render.FillRect(r, Brush::Solid(0xFFADD6FFu));
                }
            }
            PaintColoredText(render, layout, origin, text_color);
        }
        if (caret_shown_ && blink_on_ && IsEnabled() && !IsReadOnly()) {
            UiRect caret = layout.GetCaretRect(static_cast<size_t>(caret_));
            caret.Offset(origin.x, origin.y);
            caret.left = std::round(caret.left);
            caret.right = caret.left + 1;
            render.FillRect(caret, Brush::Solid(text_color));
        }
    }
    paint::PaintBorder(render, *this);
}

void Combo::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    paint::PaintFocusableBody(render, *this, focused_image_);
    PaintText(render, GetPaintTextColor());
    paint::PaintBorder(render, *this);
}

void ListContainerElement::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    if (!IsSelected()) {
        ButtonBox::PaintContent(render, paint_rect);
        return;
    }
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    const ControlStateType state = GetState();
    const UiRect rc = SnapToPixels(GetPos());
    paint::PaintBackground(render, *this);
    const std::optional<ArgbColor> color = paint::ResolveSelectedColor(selected_look_.colors, state);
    if (color)
        render.FillRect(rc, Brush::Solid(*color));
    else
        paint::PaintStateColor(render, *this);
    if (!paint::DrawStateImage(render, *this, selected_look_.images, state, rc)) paint::PaintStateImages(render, *this);
    PaintText(render, GetPaintTextColor());
    paint::PaintBorder(render, *this);
}

}  // namespace ui
