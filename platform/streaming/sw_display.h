#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SWDataSource;

// Where a display's touches go when a client, not a data source, takes them.
class SWTouchEvent {
public:
    virtual ~SWTouchEvent() = default;
    // Touches in remote picture pixels: action 0 down, 1 up, 2 move; `count` points.
    virtual void OnTouchEvent(int action, int count, int* xs, int* ys, float* pressures) = 0;
};

// What a player shows its pictures on, and the way a view's touches reach the phone: the
// touch sink when one is set, otherwise the data source of the player showing on it.
class VideoDisplay {
public:
    VideoDisplay() = default;
    VideoDisplay(const VideoDisplay&) = delete;
    VideoDisplay& operator=(const VideoDisplay&) = delete;
    virtual ~VideoDisplay() = default;

    // Hands a view's touch to the touch sink or the bound source; nothing when there is
    // neither.
    void OnTouchEvent(int action, int count, int* xs, int* ys, float* pressures);

    // The client's own touch sink (null: touches go to the bound data source). The sink
    // must outlive its setting; clearTouchEvent removes it only when it is still `sink`.
    void setTouchEvent(SWTouchEvent* sink);
    void clearTouchEvent(SWTouchEvent* sink);
    SWTouchEvent* touchEvent() const;

    // The library's side: the source a player showing on this display binds.
    void bindSource(const std::shared_ptr<SWDataSource>& source);
    void unbindSource(const SWDataSource* source);

private:
    mutable std::mutex touchMutex_;
    SWTouchEvent* touchSink_ = nullptr;
    std::weak_ptr<SWDataSource> source_;
    const SWDataSource* boundSource_ = nullptr;
};

// A display that keeps the last picture in a 32-bit frame buffer (BGRA, rows top down, no
// padding). The library writes each picture under the buffer's lock and then calls
// onRenderer on its render thread; the client reads the buffer between lockFrameBuffer and
// unlockFrameBuffer.
class VideoDisplayWinBase : public VideoDisplay {
public:
    virtual void setLogId(int id) { logId_ = id; }
    virtual void onScreenRotation(int /*rotation*/) {}
    virtual void render() {}
    // A picture is ready in the frame buffer.
    virtual void onRenderer() {}

    // Asks for pictures `width` x `height` (the short and the long side); the first and last
    // values are the pixel format (-1, the display's own) and flags.
    void setDstFormat(int format, int width, int height, int flags);
    // The size last asked for (0 x 0 when none) and how many requests were made.
    void dstFormat(int* width, int* height) const;
    int dstFormatRequests() const;

    void lockFrameBuffer() { frameMutex_.lock(); }
    void unlockFrameBuffer() { frameMutex_.unlock(); }
    // Valid only between lockFrameBuffer and unlockFrameBuffer; null before the first
    // picture.
    const uint32_t* frameBuffer() const { return frame_.empty() ? nullptr : frame_.data(); }
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }

    // The library's side: fills the buffer with a `width` x `height` picture through
    // `paint(pixels)` under the buffer's lock. False for sizes outside 1..4096.
    template <class Paint>
    bool writeFrame(int width, int height, Paint&& paint) {
        if (width < 1 || height < 1 || width > 4096 || height > 4096) return false;
        std::lock_guard lock(frameMutex_);
        frame_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        frameWidth_ = width;
        frameHeight_ = height;
        paint(frame_.data());
        return true;
    }

protected:
    int logId_ = 0;

private:
    std::recursive_mutex frameMutex_;
    std::vector<uint32_t> frame_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;

    mutable std::mutex dstMutex_;
    int dstWidth_ = 0;
    int dstHeight_ = 0;
    int dstRequests_ = 0;
};
