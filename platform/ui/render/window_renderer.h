#pragma once

#include <filesystem>

#include "ui/core/window.h"
#include "ui/render/bitmap.h"
#include "ui/render/render_context.h"

namespace ui {

// Keeps a window's picture up to date: each Render lays the window out when due and
// repaints only what was invalidated since the last one (everything the first time
// and after a resize). A control whose own picture alone changed (a video frame) and that
// nothing paints over is copied in through Control::PaintDirect instead of composed. The
// real-window host shows GetBitmap; tests read it.
class WindowRenderer {
public:
    // background: what shows where no control paints (transparent for layered windows).
    explicit WindowRenderer(Window& window, ArgbColor background = 0);

    // The rectangle repainted, in whole pixels; empty when nothing was due.
    UiRect Render();
    const Bitmap& GetBitmap() const { return bitmap_; }

private:
    Window& window_;
    ArgbColor background_;
    Bitmap bitmap_;
};

// Lays the window out when due and paints all of its client area into a new bitmap,
// without taking the window's pending repaint requests from its own renderer.
Bitmap RenderWindow(Window& window, ArgbColor background = 0);
// The same picture written as a PNG file; false when it cannot be written or the
// window has no size.
bool RenderWindowToPng(Window& window, const std::filesystem::path& path, ArgbColor background = 0);

}  // namespace ui
