#include "pad/video_view.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include <libyuv/planar_functions.h>

#include "core/threads/thread_id.h"
#include "core/util/core_log.h"
#include "pad/pad_control.h"
#include "pad/pad_window.h"
#include "pad/picture_bands.h"
#include "pad/picture_orient.h"
#include "streaming/sw_types.h"
#include "ui/base/task_threads.h"
#include "ui/core/timer_manager.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

constexpr int kMaxSide = 4096;
// Moves closer together than this are thinned out.
constexpr int64_t kMoveGapMs = 40;
constexpr unsigned kPinchPeriodMs = 100;
constexpr int kPinchRuns = 4;

float Clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

void LogEntryError(const char* entry, const char* what) { CoreLog(kCoreLogError, "%s: %s", entry, what); }

// The times of the picture onTimedFrame is handing to onFrame on this thread.
thread_local const handset::QvFrameTime* incomingTime = nullptr;

}  // namespace

DuiVideoView::~DuiVideoView() {
    std::lock_guard lock(viewMutex_);
    front_ = Bitmap();
}

void DuiVideoView::SetPlacement(UiRect rc) {
    Box::SetPlacement(rc);
    const UiRect& pos = GetPos();
    viewWidth_.store(static_cast<int>(pos.GetWidth()));
    viewHeight_.store(static_cast<int>(pos.GetHeight()));
}

bool DuiVideoView::ViewSides(int* shortSide, int* longSide) const {
    const int w = viewWidth_.load();
    const int h = viewHeight_.load();
    if (w < 1 || h < 1) return false;
    *shortSide = std::min(w, h);
    *longSide = std::max(w, h);
    return true;
}

int DuiVideoView::SessionRotation() const {
    const auto session = GetSession();
    return session ? session->GetScreenRotation() : 0;
}

void DuiVideoView::onRenderer() {
    try {
        int shortSide = 0;
        int longSide = 0;
        if (!ViewSides(&shortSide, &longSide)) return;
        const uint64_t wanted = PackDstSize(shortSide, longSide);
        if (GetDstSize() != wanted) {
            SetDstSize(wanted);
            setDstFormat(-1, shortSide, longSide, 0);
        }
        std::lock_guard build(buildMutex_);
        {
            lockFrameBuffer();
            const uint32_t* pixels = frameBuffer();
            const int width = frameWidth();
            const int height = frameHeight();
            if (pixels == nullptr || width < 1 || height < 1) {
                unlockFrameBuffer();
                return;
            }
            source_.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            sourceWidth_ = width;
            sourceHeight_ = height;
            sourceInFront_ = false;
            unlockFrameBuffer();
        }
        ShowPicture(source_.data(), sourceWidth_, sourceHeight_, GetOrientation());
    } catch (const std::exception& e) {
        LogEntryError("DuiVideoView::onRenderer", e.what());
    }
}

void DuiVideoView::onFrame(int width, int height, const uint32_t* pixels, int size, int direction) {
    HandlePicture("DuiVideoView::onFrame", width, height, pixels, size, direction, incomingTime);
}

void DuiVideoView::onTimedFrame(int width, int height, const uint32_t* pixels, int size, int direction,
                                const handset::QvFrameTime& time) {
    glass_.Decoded(time);
    // Through onFrame, which a derived view may watch; the times ride along on this thread.
    const handset::QvFrameTime* outer = incomingTime;
    incomingTime = &time;
    onFrame(width, height, pixels, size, direction);
    incomingTime = outer;
}

bool DuiVideoView::AskForViewSize(int* shortSide, int* longSide) {
    if (!ViewSides(shortSide, longSide)) return false;
    const uint64_t wanted = PackDstSize(*shortSide, *longSide);
    if (GetDstSize() != wanted) {
        SetDstSize(wanted);
        if (auto session = GetSession()) session->SetShowSize(-1, *shortSide, *longSide);
    }
    return true;
}

bool DuiVideoView::onTimedPicture(const handset::QvPicture& picture, int direction, const handset::QvFrameTime& time) {
    try {
        const int width = picture.Width();
        const int height = picture.Height();
        if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
        int shortSide = 0;
        int longSide = 0;
        if (!AskForViewSize(&shortSide, &longSide)) return false;
        // Only a picture the view shows as it is lands in its bitmap; one to be turned or
        // scaled is built from a copy.
        if (direction != 1 || SessionRotation() == 3 || width != viewWidth_.load() || height != viewHeight_.load())
            return false;
        std::lock_guard build(buildMutex_);
        if (back_.GetWidth() != width || back_.GetHeight() != height) {
            back_ = Bitmap(width, height);
            if (back_.IsEmpty()) return false;
        }
        char* bits = reinterpret_cast<char*>(back_.GetBits());
        const int bytes = back_.GetStride() * height;
        if (back_.GetStride() != width * 4 ||
            !(writesInBands_ ? PictureBands::Write(picture, bits, bytes) : picture.WriteTo(bits, bytes)))
            return false;
        back_.MarkDirty();
        glass_.Decoded(time);
        SwapIn(direction, &time);
        // The bitmap is the picture as it came: a Redraw takes it back from there.
        sourceInFront_ = true;
        sourceWidth_ = width;
        sourceHeight_ = height;
        return true;
    } catch (const std::exception& e) {
        LogEntryError("DuiVideoView::onTimedPicture", e.what());
        return false;
    }
}

void DuiVideoView::HandlePicture(const char* entry, int width, int height, const uint32_t* pixels, int size,
                                 int direction, const handset::QvFrameTime* time) {
    try {
        if (pixels == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return;
        if (static_cast<int64_t>(size) < static_cast<int64_t>(width) * height * 4) return;
        int shortSide = 0;
        int longSide = 0;
        if (!AskForViewSize(&shortSide, &longSide)) return;
        std::lock_guard build(buildMutex_);
        bool asIs = false;
        if (!ShowPicture(pixels, width, height, direction, time, &asIs) || pixels == source_.data()) return;
        // Kept for Redraw: a picture shown as it is can be taken back from the bitmap.
        if (!asIs) source_.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        sourceInFront_ = asIs;
        sourceWidth_ = width;
        sourceHeight_ = height;
    } catch (const std::exception& e) {
        LogEntryError(entry, e.what());
    }
}

bool DuiVideoView::ShowPicture(const uint32_t* pixels, int width, int height, int orientation,
                               const handset::QvFrameTime* time, bool* asIs) {
    // Built into the back bitmap under the build mutex only; the view mutex is held just
    // for the swap, so painting never waits for a rotation or a scale.
    int targetWidth = viewWidth_.load();
    int targetHeight = viewHeight_.load();
    const int rotation = SessionRotation();
    if (!OrientPicture(pixels, width, height, orientation, rotation, targetWidth, targetHeight, back_, scratch_)) {
        return false;
    }
    if (asIs != nullptr)
        *asIs = orientation == 1 && rotation != 3 && back_.GetWidth() == width && back_.GetHeight() == height;
    SwapIn(orientation, time);
    return true;
}

void DuiVideoView::SwapIn(int orientation, const handset::QvFrameTime* time) {
    {
        std::lock_guard lock(viewMutex_);
        std::swap(front_, back_);
        frontOrientation_ = orientation;
        // A picture shown again (Redraw) is no new picture for the timing.
        frontTimed_ = time != nullptr && time->captureUs != 0;
        if (frontTimed_) frontTime_ = *time;
    }
    // The picture alone changed: the window may copy it in without composing the view.
    InvalidatePicture();
}

void DuiVideoView::Redraw() {
    try {
        std::lock_guard build(buildMutex_);
        if (sourceInFront_) {
            // The bitmap is the picture as it came.
            std::lock_guard lock(viewMutex_);
            const Bitmap& front = front_;
            if (front.GetWidth() != sourceWidth_ || front.GetHeight() != sourceHeight_) return;
            source_.resize(static_cast<std::size_t>(sourceWidth_) * static_cast<std::size_t>(sourceHeight_));
            libyuv::ARGBCopy(front.GetBits(), front.GetStride(), reinterpret_cast<uint8_t*>(source_.data()),
                             sourceWidth_ * 4, sourceWidth_, sourceHeight_);
            sourceInFront_ = false;
        }
        if (source_.empty()) return;
        // From the picture as it came, not from the held bitmap, which may be turned.
        ShowPicture(source_.data(), sourceWidth_, sourceHeight_, GetOrientation());
    } catch (const std::exception& e) {
        LogEntryError("DuiVideoView::Redraw", e.what());
    }
}

void DuiVideoView::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    // The picture lies under the view's children (the key-mapping boxes).
    const UiRect rc = GetPos();
    if (!paint_rect.Intersects(rc)) return;
    Box::PaintContent(render, paint_rect);
    try {
        std::lock_guard lock(viewMutex_);
        if (front_.IsEmpty()) return;
        const bool sameSize = static_cast<int>(rc.GetWidth()) == front_.GetWidth() &&
                              static_cast<int>(rc.GetHeight()) == front_.GetHeight();
        render.DrawBitmap(front_, rc, {}, 255, sameSize ? BlitQuality::kFast : BlitQuality::kGood);
        if (frontTimed_) {
            frontTimed_ = false;
            AwaitPresent(frontTime_);
        }
    } catch (const std::exception& e) {
        LogEntryError("DuiVideoView::DoPaint", e.what());
    }
}

bool DuiVideoView::PaintDirect(Bitmap& target) {
    const UiRect rc = GetPos();
    const int left = static_cast<int>(rc.left), top = static_cast<int>(rc.top);
    const int width = static_cast<int>(rc.GetWidth()), height = static_cast<int>(rc.GetHeight());
    if (left < 0 || top < 0 || left + width > target.GetWidth() || top + height > target.GetHeight()) return false;
    try {
        std::lock_guard lock(viewMutex_);
        const Bitmap& front = front_;
        // Only a picture of the view's size is the view's whole area (one to one, opaque).
        if (front.IsEmpty() || front.GetWidth() != width || front.GetHeight() != height) return false;
        libyuv::ARGBCopy(front.GetBits(), front.GetStride(),
                         target.GetBits() + static_cast<std::ptrdiff_t>(top) * target.GetStride() + left * 4,
                         target.GetStride(), width, height);
        if (frontTimed_) {
            frontTimed_ = false;
            AwaitPresent(frontTime_);
        }
        return true;
    } catch (const std::exception& e) {
        LogEntryError("DuiVideoView::PaintDirect", e.what());
        return false;
    }
}

void DuiVideoView::AwaitPresent(const handset::QvFrameTime& time) {
    Window* window = GetWindow();
    if (!window) return;
    pending_->glass = &glass_;
    pending_->time = time;
    pending_->painted = true;
    if (pending_->waiting) return;
    pending_->waiting = true;
    // The view may go before the window presents; the waiter then finds nothing.
    window->AfterNextPresent([weak = std::weak_ptr<PendingPresent>(pending_)] {
        auto pending = weak.lock();
        if (!pending) return;
        pending->waiting = false;
        if (!pending->painted) return;
        pending->painted = false;
        pending->glass->Presented(pending->time, handset::QvWallClockUs());
    });
}

int DuiVideoView::PictureWidth() {
    std::lock_guard lock(viewMutex_);
    return front_.GetWidth();
}

int DuiVideoView::PictureHeight() {
    std::lock_guard lock(viewMutex_);
    return front_.GetHeight();
}

uint32_t DuiVideoView::PicturePixel(int x, int y) {
    std::lock_guard lock(viewMutex_);
    return front_.GetPixel(x, y);
}

void DuiVideoViewEx::AttachInput(TouchEventListener* listener) {
    listener_ = listener;
    // The handlers live in the view and go with it.
    AttachEvent(kEventMouseMove, [this](EventArgs* e) { return OnMove(e); });
    AttachEvent(kEventMouseButtonDown, [this](EventArgs* e) { return OnButtonDown(e); });
    AttachEvent(kEventMouseButtonUp, [this](EventArgs* e) { return OnButtonUp(e); });
    AttachEvent(kEventMouseScrollWheel, [this](EventArgs* e) { return OnWheel(e); });
}

void DuiVideoViewEx::onScreenRotation(int rotation) {
    // An SDK thread: the session's window is asked for on the UI thread, where it comes and
    // goes, never under the session's lock from here (another callback may hold it while it
    // waits for this thread).
    std::weak_ptr<PadControl> weak = GetSession();
    nbase::TaskThreads::Post(kThreadUI, [weak, rotation] {
        const auto session = weak.lock();
        if (!session) return;
        if (IPadWindow* window = session->GetForm()) window->PostStateChange(rotation);
    });
}

bool DuiVideoViewEx::Map(double px, double py, Mapped* out) {
    const UiRect rc = GetPos();
    const double w = rc.GetWidth();
    const double h = rc.GetHeight();
    if (w < 1 || h < 1) return false;
    const double x = px - rc.left;
    const double y = py - rc.top;
    out->rawX = Clamp01(x / w);
    out->rawY = Clamp01(y / h);
    const bool upsideDown = SessionRotation() == 3;
    if (GetOrientation() == 1) {
        out->x = Clamp01(upsideDown ? (w - x) / w : x / w);
        out->y = Clamp01(upsideDown ? (h - y) / h : y / h);
    } else {
        out->x = Clamp01(upsideDown ? y / h : (h - y) / h);
        out->y = Clamp01(upsideDown ? (w - x) / w : x / w);
    }
    int remoteWidth = RemoteWidth();
    int remoteHeight = RemoteHeight();
    if (remoteWidth < 1 || remoteHeight < 1) {
        lockFrameBuffer();
        if (remoteWidth < 1) remoteWidth = frameWidth();
        if (remoteHeight < 1) remoteHeight = frameHeight();
        unlockFrameBuffer();
    }
    // Without the phone's picture size the point has no place on the phone (it would be its
    // corner): the view takes no touch then.
    if (remoteWidth < 1 || remoteHeight < 1) return false;
    const auto session = GetSession();
    const bool unrotated = session && session->GetPadInfo()->supplierKind == kSupplierHuoshan;
    out->px = static_cast<int>(static_cast<float>(remoteWidth) * (unrotated ? out->rawX : out->x));
    out->py = static_cast<int>(static_cast<float>(remoteHeight) * (unrotated ? out->rawY : out->y));
    return true;
}

void DuiVideoViewEx::Send(int action, const Mapped* points, int count) {
    int px[2] = {};
    int py[2] = {};
    float xs[2] = {};
    float ys[2] = {};
    float rawXs[2] = {};
    float rawYs[2] = {};
    float pressures[2] = {};
    for (int n = 0; n < count; ++n) {
        px[n] = points[n].px;
        py[n] = points[n].py;
        xs[n] = points[n].x;
        ys[n] = points[n].y;
        rawXs[n] = points[n].rawX;
        rawYs[n] = points[n].rawY;
    }
    VideoDisplay::OnTouchEvent(action, count, px, py, pressures);
    if (listener_ != nullptr) listener_->OnTouchEvent(action, count, xs, ys, rawXs, rawYs, pressures);
}

bool DuiVideoViewEx::OnButtonDown(EventArgs* e) {
    if (Ignored(e)) return true;
    Mapped point;
    if (!Map(e->ptMouse.x, e->ptMouse.y, &point)) return true;
    Send(0, &point, 1);
    pressed_ = 0;
    return false;
}

bool DuiVideoViewEx::OnMove(EventArgs* e) {
    if (Ignored(e)) return true;
    const int64_t now = get_time_now_ms();
    if (now - lastMoveMs_ < kMoveGapMs) return false;
    lastMoveMs_ = now;
    if (pressed_ != 0) return false;
    const UiRect rc = GetPos();
    if (e->ptMouse.x >= rc.right || e->ptMouse.y >= rc.bottom) return true;
    Mapped point;
    if (!Map(e->ptMouse.x, e->ptMouse.y, &point)) return true;
    Send(2, &point, 1);
    return false;
}

bool DuiVideoViewEx::OnButtonUp(EventArgs* e) {
    if (Ignored(e)) return true;
    // Only the release of a press the view took on the picture lifts a finger: one whose
    // press went elsewhere (the second click of the double click that opened this window,
    // reported as a double click the view does not take) touches nothing. The key-mapping
    // overlay's releases are of the keys it holds, several at a time.
    if (pressed_ != 0 && !e->injected) return true;
    Mapped point;
    if (!Map(e->ptMouse.x, e->ptMouse.y, &point)) return true;
    Send(1, &point, 1);
    pressed_ = 1;
    return false;
}

bool DuiVideoViewEx::OnWheel(EventArgs* e) {
    if (Ignored(e)) return true;
    if (pinching_) return false;
    Mapped fingers[2];
    pinchDelta_ = static_cast<int>(static_cast<intptr_t>(e->wParam));
    const double offset = pinchDelta_ < 1 ? 50 : 100;
    pinchX_ = e->ptMouse.x;
    pinchY_[0] = e->ptMouse.y - offset;
    pinchY_[1] = e->ptMouse.y + offset;
    pinchStep_ = offset / 4;
    if (!Map(pinchX_, pinchY_[0], &fingers[0]) || !Map(pinchX_, pinchY_[1], &fingers[1])) return true;
    pinching_ = true;
    pinchRun_ = 0;
    Send(0, fingers, 2);
    TimerManager::GetInstance()->AddCancelableTimer(
        GetWeakFlag(), [this] { PinchStep(); }, kPinchPeriodMs, kPinchRuns);
    return false;
}

void DuiVideoViewEx::PinchStep() {
    ++pinchRun_;
    // A wheel turned down spreads the fingers, up brings them together, 0 holds them.
    const double move = pinchDelta_ < 0 ? pinchStep_ : pinchDelta_ > 0 ? -pinchStep_ : 0;
    pinchY_[0] -= move;
    pinchY_[1] += move;
    Mapped fingers[2];
    if (!Map(pinchX_, pinchY_[0], &fingers[0]) || !Map(pinchX_, pinchY_[1], &fingers[1])) {
        pinching_ = false;
        return;
    }
    Send(2, fingers, 2);
    if (pinchRun_ < kPinchRuns) return;
    Send(1, fingers, 2);
    pinching_ = false;
}

}  // namespace ui
