#include "ui/render/window_renderer.h"

#include <algorithm>
#include <cmath>

#include "ui/core/box.h"
#include "ui/render/paint_helpers.h"

namespace ui {

namespace {

// The drop shadow of a layered window in the margins its shadow keeps around the content: a
// soft dark edge falling a little below the content, fading out towards the window's edge.
// Each band is a faint rounded rectangle one pixel larger than the last, so the darkness adds
// up towards the content, which covers the inside.
void PaintWindowShadow(IRenderContext& render, const Window& window) {
    const UiRect inset = window.GetShadowCorner();
    if (inset.IsZero()) return;
    UiRect content = window.GetClientRect();
    content.Deflate(inset);
    if (content.IsEmpty()) return;
    // Lower by half the difference of the bottom and top margins, as wide as the narrower of
    // the margins it then leaves on each side.
    const double drop = std::max(0.0, (inset.bottom - inset.top) / 2);
    const double reach = std::min({inset.left, inset.right, inset.top + drop, inset.bottom - drop});
    const int bands = static_cast<int>(std::floor(reach));
    if (bands <= 0) return;
    content.Offset(0, drop);
    for (int k = bands; k >= 1; --k) {
        UiRect band = content;
        band.Inflate(UiRect(k, k, k, k));
        // Fainter further out: about a third dark at the content's edge, nothing at the reach.
        const double fade = 1.0 - static_cast<double>(k) / (bands + 1);
        const auto alpha = static_cast<uint32_t>(std::lround(3 + 9 * fade));
        render.FillRoundRect(band, UiSize{2.0 * k, 2.0 * k}, Brush::Solid(alpha << 24));
    }
}

void PaintArea(Window& window, Bitmap& bitmap, const UiRect& area, ArgbColor background) {
    auto render = CreateRenderContext(bitmap);
    ScopedRenderState state(*render);
    render->ClipRect(area);
    render->Clear(area, background);
    PaintWindowShadow(*render, window);
    Box* root = window.GetRoot();
    if (!root || !root->IsVisible()) return;
    root->Paint(*render, area);
    // The root's border is the window's frame: drawn once more over the children that fill the
    // window to its edges (a caption bar, a side column), where it would be hidden.
    paint::PaintBorder(*render, *root);
}

Bitmap BitmapFor(const Window& window) {
    const UiRect client = window.GetClientRect();
    return Bitmap(static_cast<int>(std::ceil(client.GetWidth())), static_cast<int>(std::ceil(client.GetHeight())));
}

}  // namespace

WindowRenderer::WindowRenderer(Window& window, ArgbColor background) : window_(window), background_(background) {}

UiRect WindowRenderer::Render() {
    window_.LayoutIfNeeded();
    const UiRect client = window_.GetClientRect();
    UiRect dirty = window_.GetDirtyRect();
    window_.ClearDirty();
    const int w = static_cast<int>(std::ceil(client.GetWidth())), h = static_cast<int>(std::ceil(client.GetHeight()));
    if (w != bitmap_.GetWidth() || h != bitmap_.GetHeight()) {
        bitmap_ = BitmapFor(window_);
        dirty = client;
    }
    if (bitmap_.IsEmpty()) return {};
    dirty = OuterPixels(dirty).Intersect(UiRect(0, 0, w, h));
    if (dirty.IsEmpty()) return {};
    PaintArea(window_, bitmap_, dirty, background_);
    return dirty;
}

Bitmap RenderWindow(Window& window, ArgbColor background) {
    window.LayoutIfNeeded();
    Bitmap bitmap = BitmapFor(window);
    if (!bitmap.IsEmpty()) PaintArea(window, bitmap, UiRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), background);
    return bitmap;
}

bool RenderWindowToPng(Window& window, const std::filesystem::path& path, ArgbColor background) {
    Bitmap bitmap = RenderWindow(window, background);
    return !bitmap.IsEmpty() && bitmap.SavePng(path);
}

}  // namespace ui
