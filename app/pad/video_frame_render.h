#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "handset/handset.h"
#include "streaming/sw_display.h"

class PadControl;
class VideoFrameRender;

// A display as a session that outlives it holds it: a session may end on a network thread
// while its tile's view is torn down on the UI thread, so it reaches the view only under this
// lock, and only while the view still lives.
struct DisplayLink {
    std::mutex mutex;
    VideoFrameRender* display = nullptr;
};

// A session's display: what a video view is to the streaming back-ends. It keeps the
// remote picture size (for scaling touches), the size last asked of the producer, the
// session bound to the view and the view's orientation; the view itself turns pictures
// into its bitmap.
class VideoFrameRender : public VideoDisplayWinBase {
public:
    VideoFrameRender() : link_(std::make_shared<DisplayLink>()) { link_->display = this; }
    ~VideoFrameRender() override {
        std::lock_guard lock(link_->mutex);
        link_->display = nullptr;
    }
    std::shared_ptr<DisplayLink> Link() const { return link_; }

    // A decoded picture (BGRA, `width` x `height`, `size` bytes) handed over by the in-house
    // SDK's listener; valid only during the call. `direction` is the session's view
    // direction.
    virtual void onFrame(int /*width*/, int /*height*/, const uint32_t* /*pixels*/, int /*size*/, int /*direction*/) {}
    // The same with the picture's times (capture, decoding); by default they are dropped.
    virtual void onTimedFrame(int width, int height, const uint32_t* pixels, int size, int direction,
                              const handset::QvFrameTime& /*time*/) {
        onFrame(width, height, pixels, size, direction);
    }
    // A picture the SDK has not written out yet (BGRA when written), with its times: true when
    // the display wrote it straight into a bitmap of its own and shows it; false (the default,
    // and whenever the display would turn or scale it) has it come through onTimedFrame.
    virtual bool onTimedPicture(const handset::QvPicture& /*picture*/, int /*direction*/,
                                const handset::QvFrameTime& /*time*/) {
        return false;
    }
    // Shows the held picture again (after an orientation or rotation change).
    virtual void Redraw() {}
    // The destination size: long side in the high half, short side in the low half; 0
    // makes the next picture ask for the view's size again.
    virtual void SetDstSize(uint64_t size) { dstSize_.store(size); }
    virtual uint64_t GetDstSize() const { return dstSize_.load(); }

    // The phone's picture size in pixels; 0 x 0 until a session sets it.
    void SetRemoteSize(int width, int height) {
        remoteSize_.store((static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32) | static_cast<uint32_t>(height));
    }
    int RemoteWidth() const { return static_cast<int>(remoteSize_.load() >> 32); }
    int RemoteHeight() const { return static_cast<int>(remoteSize_.load() & 0xFFFFFFFFu); }

    void SetSession(std::shared_ptr<PadControl> session);
    std::shared_ptr<PadControl> GetSession() const;

    // 1 portrait, 0 landscape; a new view holds 1.
    void SetOrientation(int orientation) { orientation_.store(orientation); }
    int GetOrientation() const { return orientation_.load(); }

protected:
    std::recursive_mutex viewMutex_;  // the view's picture

private:
    std::atomic<uint64_t> remoteSize_{0};
    std::atomic<uint64_t> dstSize_{0};
    std::atomic<int> orientation_{1};
    mutable std::mutex sessionMutex_;
    std::shared_ptr<PadControl> session_;
    const std::shared_ptr<DisplayLink> link_;
};

// Packs a short and a long side the way SetDstSize takes them.
inline uint64_t PackDstSize(int shortSide, int longSide) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(longSide)) << 32) | static_cast<uint32_t>(shortSide);
}
