#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devservice/phone_server.h"

namespace devservice::phone {

// One emulated phone: its screen, shared by every connection to its instance.
struct PhoneDevice {
    mutable std::mutex mu;
    PhoneScreen screen;
    // Video frames without a picture that the next stream to send a picture sends first.
    int empty_video_frames = 0;
};

// The media of one playing connection on a thread of its own: pictures of the device's
// screen encoded to H.264 or H.265 at the screen's frame rate, and a tone encoded to Opus
// every 20 ms. Video frames go out as 4009 payloads whose two values are the capture time
// (ms since 1970) and the frame's sequence number (-1 for a frame without a picture); the
// picture shows the same number in its top rows (phone_picture.h).
class MediaStream {
public:
    // deliver(type, payload) runs on the media thread and must not block; congested() tells
    // the stream to skip pictures (the next one sent is then a key frame).
    using Deliver = std::function<void(uint32_t type, std::string payload)>;
    using Congested = std::function<bool()>;

    MediaStream(std::shared_ptr<PhoneDevice> device, int sample_rate, int channels, Deliver deliver,
                Congested congested);
    ~MediaStream();  // stops and joins
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    void Stop();

private:
    void Run();

    const std::shared_ptr<PhoneDevice> device_;
    const int sample_rate_;
    const int channels_;
    const Deliver deliver_;
    const Congested congested_;

    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace devservice::phone
