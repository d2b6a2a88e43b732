#include "ui/render/window_renderer.h"

#include <algorithm>
#include <cmath>

#include "ui/control/scrollable_box.h"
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

// True when nothing paints over the control's area after the control: no visible child of
// its own and no later sibling of it or of a box around it there, and no box around it that
// moves or cuts its content (a render offset; a scrolled view, which also draws its bars
// over its items).
bool PaintsAlone(const Control& control, const UiRect& rc) {
    if (const auto* box = dynamic_cast<const Box*>(&control)) {
        for (size_t i = 0; i < box->GetCount(); ++i) {
            const Control* c = box->GetItemAt(i);
            if (c->IsVisible() && c->GetPos().Intersects(rc)) return false;
        }
    }
    const Control* node = &control;
    for (const Box* parent = control.GetParent(); parent != nullptr; node = parent, parent = parent->GetParent()) {
        const UiPoint offset = parent->GetRenderOffset();
        if (offset.x != 0 || offset.y != 0 || dynamic_cast<const ScrollableBox*>(parent) != nullptr) return false;
        bool after = false;
        for (size_t i = 0; i < parent->GetCount(); ++i) {
            const Control* c = parent->GetItemAt(i);
            if (c == node) {
                after = true;
            } else if (after && c->IsVisible() && c->GetPos().Intersects(rc)) {
                return false;
            }
        }
    }
    return true;
}

bool IsWholePixels(const UiRect& rc) {
    return rc.left == std::floor(rc.left) && rc.top == std::floor(rc.top) && rc.right == std::floor(rc.right) &&
           rc.bottom == std::floor(rc.bottom);
}

Bitmap BitmapFor(const Window& window) {
    const UiRect client = window.GetClientRect();
    return Bitmap(static_cast<int>(std::ceil(client.GetWidth())), static_cast<int>(std::ceil(client.GetHeight())));
}

}  // namespace

WindowRenderer::WindowRenderer(Window& window, ArgbColor background) : window_(window), background_(background) {}

void WindowRenderer::UseTarget(uint8_t* pixels, int width, int height, int stride) {
    target_ = pixels ? Target{pixels, width, height, stride} : Target{};
}

UiRect WindowRenderer::Render() {
    window_.LayoutIfNeeded();
    const UiRect client = window_.GetClientRect();
    UiRect dirty = window_.GetDirtyRect();
    window_.ClearDirty();
    const std::vector<Window::PictureChange> pictures = window_.TakePictureChanges();
    const int w = static_cast<int>(std::ceil(client.GetWidth())), h = static_cast<int>(std::ceil(client.GetHeight()));
    uint8_t* const into = target_.pixels && target_.pixels != refused_ && target_.width == w && target_.height == h
                              ? target_.pixels
                              : nullptr;
    if (w != bitmap_.GetWidth() || h != bitmap_.GetHeight() || into != over_ ||
        (into && bitmap_.GetStride() != target_.stride)) {
        // What the new pixels hold is not known: all of the window is painted into them.
        bitmap_ = Bitmap();
        over_ = nullptr;
        if (into) {
            bitmap_ = Bitmap::Over(into, w, h, target_.stride);
            if (!bitmap_.IsEmpty())
                over_ = into;
            else
                refused_ = into;  // not asked again for every paint
        }
        if (bitmap_.IsEmpty()) bitmap_ = BitmapFor(window_);
        dirty = client;
    }
    if (bitmap_.IsEmpty()) return {};
    const UiRect bounds(0, 0, w, h);
    dirty = OuterPixels(dirty).Intersect(bounds);
    // A control whose picture alone changed, with nothing over it, is copied in: composing
    // its area would give the same pixels at several times the cost.
    UiRect copied;
    for (const Window::PictureChange& change : pictures) {
        if (change.alive.expired()) continue;
        Control* control = change.control;
        if (control->GetWindow() != &window_ || !control->IsReallyVisible()) continue;
        const UiRect& pos = control->GetPos();
        const UiRect area = OuterPixels(pos).Intersect(bounds);
        if (area.IsEmpty() || dirty.Intersect(area) == area) continue;  // composed anyway
        if (area == pos && IsWholePixels(pos) && PaintsAlone(*control, area) && control->PaintDirect(bitmap_)) {
            copied = copied.Union(area);
        } else {
            dirty = dirty.Union(area);
        }
    }
    if (!copied.IsEmpty()) bitmap_.MarkDirty();
    if (!dirty.IsEmpty()) {
        PaintArea(window_, bitmap_, dirty, background_);
        window_.NotePainted();
    }
    return dirty.Union(copied);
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
