// The rubber band of a list, drawn over the list's content.
#include "ui/control/list_box.h"
#include "ui/render/render_context.h"

namespace ui {

void ListBox::Paint(IRenderContext& render, const UiRect& paint_rect) {
    ScrollableBox::Paint(render, paint_rect);
    PaintBoxSelect(render, paint_rect);
}

void ListBox::PaintBoxSelect(IRenderContext& render, const UiRect& paint_rect) {
    const UiRect band = GetBoxSelectRect();
    if (band.IsEmpty() || !band.Intersects(paint_rect)) return;
    ScopedRenderState state(render);
    render.ClipRect(paint_rect);
    UiRect fill = band;
    if (band_border_size_ > 0) {
        const double b = band_border_size_;
        fill.Deflate(UiRect(b, b, b, b));
    }
    if (!fill.IsEmpty()) render.FillRect(fill, Brush::Solid(band_color_));
    if (band_border_size_ >= 1) render.DrawRect(band, band_border_color_, band_border_size_);
}

}  // namespace ui
