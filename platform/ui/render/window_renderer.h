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

    // Where the next Render draws: straight into these pixels (the window's own surface,
    // premultiplied BGRA words) while they are of the window's size, else into a bitmap of
    // the renderer's. New pixels, or a change between the two, repaint the whole window. The
    // pixels must stay until the next call or Render; null goes back to the renderer's bitmap.
    void UseTarget(uint8_t* pixels, int width, int height, int stride);
    // True when the last Render drew into the target's pixels.
    bool DrawsIntoTarget() const { return over_ != nullptr; }

private:
    Window& window_;
    ArgbColor background_;
    Bitmap bitmap_;
    struct Target {
        uint8_t* pixels = nullptr;
        int width = 0, height = 0, stride = 0;
    } target_;
    uint8_t* over_ = nullptr;     // the pixels bitmap_ draws into, when they are the target's
    uint8_t* refused_ = nullptr;  // target pixels a bitmap could not be made over
};

// Lays the window out when due and paints all of its client area into a new bitmap,
// without taking the window's pending repaint requests from its own renderer.
Bitmap RenderWindow(Window& window, ArgbColor background = 0);
// The same picture written as a PNG file; false when it cannot be written or the
// window has no size.
bool RenderWindowToPng(Window& window, const std::filesystem::path& path, ArgbColor background = 0);

}  // namespace ui
