#include "devservice/phone_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "devservice/phone_audio.h"
#include "devservice/phone_picture.h"
#include "devservice/phone_protocol.h"
#include "devservice/phone_video.h"

namespace devservice::phone {
namespace {

using Clock = std::chrono::steady_clock;

int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool SameVideo(const PhoneVideo& a, const PhoneVideo& b) {
    return a.width == b.width && a.height == b.height && a.fps == b.fps && a.bitrate == b.bitrate &&
           a.codec == b.codec;
}

}  // namespace

MediaStream::MediaStream(std::shared_ptr<PhoneDevice> device, int sample_rate, int channels, Deliver deliver,
                         Congested congested)
    : device_(std::move(device)),
      sample_rate_(sample_rate),
      channels_(channels),
      deliver_(std::move(deliver)),
      congested_(std::move(congested)) {
    thread_ = std::thread([this] { Run(); });
}

MediaStream::~MediaStream() { Stop(); }

void MediaStream::Stop() {
    {
        std::lock_guard l(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MediaStream::Run() {
    VideoEncoder video;
    AudioEncoder audio;
    PhoneVideo opened{0, 0, 0, 0};
    bool video_ok = false;
    const bool audio_ok = audio.Open(sample_rate_, channels_);
    if (!audio_ok) std::fprintf(stderr, "devservice: the phone's Opus encoder cannot start; no sound\n");
    Picture picture;
    int64_t frame = 0;
    bool key = true;
    bool was_on = true;

    auto next_video = Clock::now();
    auto next_audio = next_video;
    const auto audio_period = std::chrono::milliseconds(AudioEncoder::kPacketMs);
    std::unique_lock l(mu_);
    while (!stop_) {
        cv_.wait_until(l, std::min(next_video, next_audio), [this] { return stop_; });
        if (stop_) break;
        l.unlock();
        const auto now = Clock::now();
        PhoneScreen screen;
        int empty_frames = 0;
        {
            std::lock_guard d(device_->mu);
            screen = device_->screen;
            if (now >= next_video) std::swap(empty_frames, device_->empty_video_frames);
        }
        const auto video_period = std::chrono::microseconds(1'000'000 / std::max(1, screen.video.fps));
        if (now >= next_video) {
            if (!SameVideo(screen.video, opened)) {
                opened = screen.video;
                video_ok = video.Open(opened);
                // Opening takes a while; the pace counts from when pictures can be made, so the
                // first picture is not followed by a short interval.
                next_video = Clock::now();
                if (!video_ok)
                    std::fprintf(stderr, "devservice: the phone's H.%d encoder cannot start; no video\n",
                                 opened.codec);
                key = true;
            }
            if (screen.video_on && !was_on) key = true;
            was_on = screen.video_on;
            for (int i = 0; i < empty_frames; ++i) deliver_(msg::kVideoData, VideoData(WallMs(), -1, ""));
            if (video_ok && screen.video_on) {
                if (congested_()) {
                    key = true;  // the client missed pictures: restart it from a key frame
                } else {
                    RenderScreen(screen, frame, picture);
                    const int64_t captured = WallMs();
                    for (auto& packet : video.Encode(picture, key))
                        deliver_(msg::kVideoData, VideoData(captured, frame, packet));
                    key = false;
                }
            }
            ++frame;
            // A late wake-up does not burst frames to catch up.
            next_video = std::max(next_video + video_period, now);
        }
        if (now >= next_audio) {
            if (audio_ok && screen.audio_on)
                for (auto& packet : audio.EncodeNext()) deliver_(msg::kAudioData, std::move(packet));
            next_audio = std::max(next_audio + audio_period, now);
        }
        l.lock();
    }
}

}  // namespace devservice::phone
