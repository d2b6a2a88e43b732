#include "ui/render/window_renderer.h"

#include <cmath>

#include "ui/core/box.h"

namespace ui {

namespace {

void PaintArea(Window& window, Bitmap& bitmap, const UiRect& area, ArgbColor background) {
    auto render = CreateRenderContext(bitmap);
    ScopedRenderState state(*render);
    render->ClipRect(area);
    render->Clear(area, background);
    Box* root = window.GetRoot();
    if (root && root->IsVisible()) root->Paint(*render, area);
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
