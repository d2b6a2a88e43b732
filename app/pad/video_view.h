#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pad/frame_latency.h"
#include "pad/video_frame_render.h"
#include "ui/core/box.h"
#include "ui/render/bitmap.h"

namespace ui {

// The phone window's listener for the touches given on its view (group control): points
// normalised to the remote picture (xs, ys), then to the view itself (rawXs, rawYs).
class TouchEventListener {
public:
    virtual ~TouchEventListener() = default;
    // action 0 down, 2 move, 1 up; `count` 1 or 2.
    virtual void OnTouchEvent(int action, int count, float* xs, float* ys, float* rawXs, float* rawYs,
                              float* pressures) = 0;
};

// The picture-only view of a preview tile, and the display a session hands to its
// back-end. Pictures arrive on back-end threads (onRenderer from the streaming library's
// render thread, onFrame from the in-house SDK's decode thread); each is turned into a
// bitmap of the view's orientation and size outside the view mutex, swapped in under it,
// and painted on the UI thread.
class DuiVideoView : public Box, public VideoFrameRender {
public:
    DuiVideoView() = default;
    ~DuiVideoView() override;

    std::wstring GetType() const override { return L"DuiVideoView"; }
    void SetPlacement(UiRect rc) override;
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;
    bool PaintDirect(Bitmap& target) override;

    void onRenderer() override;
    void onFrame(int width, int height, const uint32_t* pixels, int size, int direction) override;
    void onTimedFrame(int width, int height, const uint32_t* pixels, int size, int direction,
                      const handset::QvFrameTime& time) override;
    // A picture shown as it is (portrait, not upside down, of the view's size) is written
    // straight into the view's bitmap; any other comes through onTimedFrame.
    bool onTimedPicture(const handset::QvPicture& picture, int direction, const handset::QvFrameTime& time) override;
    void Redraw() override;

    // Capture -> decoded -> on the window's surface, for the pictures that carried their times.
    const GlassToGlass& Latency() const { return glass_; }
    GlassToGlass& Latency() { return glass_; }

    // What the view holds: the bitmap's size (0 x 0 when none) and a pixel of it as
    // straight 0xAARRGGBB.
    int PictureWidth();
    int PictureHeight();
    uint32_t PicturePixel(int x, int y);

protected:
    // The view's (short, long) side, or false while it is under 1 pixel.
    bool ViewSides(int* shortSide, int* longSide) const;
    // The session's screen rotation (0 without a session).
    int SessionRotation() const;

    // A picture written straight into the bitmap is written in bands over the shared pool
    // (PictureBands): the phone window's view, not the previews'.
    bool writesInBands_ = false;

private:
    // Builds the bitmap and shows it; false when nothing was shown. *asIs: the bitmap is the
    // picture itself, neither turned nor scaled.
    bool ShowPicture(const uint32_t* pixels, int width, int height, int orientation,
                     const handset::QvFrameTime* time = nullptr, bool* asIs = nullptr);
    // Swaps the built back bitmap in and asks the window for its picture. Under the build mutex.
    void SwapIn(int orientation, const handset::QvFrameTime* time);
    // Asks the session for pictures of the view's size when that changed; false while the view
    // is under 1 pixel.
    bool AskForViewSize(int* shortSide, int* longSide);
    void HandlePicture(const char* entry, int width, int height, const uint32_t* pixels, int size, int direction,
                       const handset::QvFrameTime* time = nullptr);
    // After a paint of a timed picture: its time is taken when the paint reaches the surface.
    void AwaitPresent(const handset::QvFrameTime& time);

    // The picture painted last and not yet on the surface (UI thread only); one present
    // waiter at a time, which takes whatever was painted last.
    struct PendingPresent {
        GlassToGlass* glass = nullptr;
        handset::QvFrameTime time;
        bool painted = false;
        bool waiting = false;
    };
    GlassToGlass glass_;
    std::shared_ptr<PendingPresent> pending_ = std::make_shared<PendingPresent>();

    std::atomic<int> viewWidth_{0};
    std::atomic<int> viewHeight_{0};

    // The picture being built (outside the view mutex) and its scratch; one producer at a
    // time.
    std::mutex buildMutex_;
    Bitmap back_;
    std::vector<uint32_t> scratch_;
    // The last picture as it came, for Redraw, under the build mutex. A picture shown as it
    // is stays only in the front bitmap (sourceInFront_), taken back from there by a Redraw:
    // the decoder's picture is copied once, straight into the bitmap.
    std::vector<uint32_t> source_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    bool sourceInFront_ = false;

    // Under the view mutex.
    Bitmap front_;
    int frontOrientation_ = 1;
    handset::QvFrameTime frontTime_;  // of front_, until painted
    bool frontTimed_ = false;
};

// The phone window's view: a DuiVideoView that also turns the mouse into touches on the
// phone (a wheel into a two-finger pinch) and reports them to the window.
class DuiVideoViewEx : public DuiVideoView {
public:
    DuiVideoViewEx() { writesInBands_ = true; }
    ~DuiVideoViewEx() override = default;

    std::wstring GetType() const override { return L"DuiVideoViewEx"; }

    // Binds mouse move, button down, button up and wheel, and keeps the listener (may be
    // null).
    void AttachInput(TouchEventListener* listener);
    // While set, only events marked as injected (the key-mapping overlay's) are taken.
    void SetInjecting(bool injecting) { injecting_ = injecting; }
    bool IsInjecting() const { return injecting_; }
    void onScreenRotation(int rotation) override;

private:
    struct Mapped {
        float x, y;        // oriented, normalised
        float rawX, rawY;  // the view's own, normalised
        int px, py;        // remote pixels
    };
    bool OnMove(EventArgs* e);
    bool OnButtonDown(EventArgs* e);
    bool OnButtonUp(EventArgs* e);
    bool OnWheel(EventArgs* e);
    bool Ignored(const EventArgs* e) const { return injecting_ && !e->injected; }
    bool Map(double px, double py, Mapped* out);
    void Send(int action, const Mapped* points, int count);
    void PinchStep();

    TouchEventListener* listener_ = nullptr;
    int pressed_ = -1;  // -1 never pressed, 0 pressed, 1 released
    int64_t lastMoveMs_ = INT64_MIN / 2;
    bool injecting_ = false;
    // The wheel's pinch.
    bool pinching_ = false;
    int pinchDelta_ = 0;
    int pinchRun_ = 0;
    double pinchX_ = 0;
    double pinchY_[2] = {};
    double pinchStep_ = 0;
};

}  // namespace ui
