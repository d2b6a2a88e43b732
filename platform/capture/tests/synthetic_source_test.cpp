#include <gtest/gtest.h>
#include <libyuv.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "capture/synthetic_source.h"
#include "codec/codec_interface.h"

using namespace capture;
using namespace std::chrono_literals;

namespace {

struct Frame {
    // Which source sent it, for identity only: a kept reference would keep the source alive
    // and its thread running past the test.
    const ICaptureSource* source;
    std::vector<uint8_t> bytes;
    std::thread::id thread;
};

// Keeps what arrives; the OnFrame hook runs inside the frame call.
class Collector : public ICaptureNotify {
public:
    void OnCaptureData(std::shared_ptr<ICaptureSource> source, const uint8_t* data, int size) override {
        std::unique_lock l(mu_);
        frames_.push_back({source.get(), std::vector<uint8_t>(data, data + size), std::this_thread::get_id()});
        auto hook = onFrame_;
        l.unlock();
        cv_.notify_all();
        if (hook) hook();
    }
    bool WaitFor(size_t count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock l(mu_);
        return cv_.wait_for(l, limit, [&] { return frames_.size() >= count; });
    }
    std::vector<Frame> Frames() {
        std::lock_guard l(mu_);
        return frames_;
    }
    size_t Count() {
        std::lock_guard l(mu_);
        return frames_.size();
    }
    void OnFrame(std::function<void()> hook) {
        std::lock_guard l(mu_);
        onFrame_ = std::move(hook);
    }

private:
    std::function<void()> onFrame_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Frame> frames_;
};

// The luma plane of a synthetic camera frame, whatever its type; compressed ones go through
// the decoder (kept across the frames of one stream).
std::vector<uint8_t> LumaOf(emCAPTURE_TYPE type, const std::vector<uint8_t>& f, int w, int h,
                            codec_interface::ICodecInterface* decoder) {
    std::vector<uint8_t> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
    switch (type) {
        case CAPTURE_TYPE_NV12:
            std::memcpy(y.data(), f.data(), y.size());
            break;
        case CAPTURE_TYPE_YUYV:
            libyuv::YUY2ToI420(f.data(), w * 2, y.data(), w, u.data(), w / 2, v.data(), w / 2, w, h);
            break;
        case CAPTURE_TYPE_BGR24:
            libyuv::RGB24ToI420(f.data(), w * 3, y.data(), w, u.data(), w / 2, v.data(), w / 2, w, h);
            break;
        default: {
            using namespace codec_interface;
            CVideoDecodeOutParam out;
            if (decoder->decode(f.data(), int(f.size()), &out) != 1) return {};
            std::vector<uint8_t> i420(size_t(ICodecInterface::ImageGetBufferSize(kPixelI420, w, h)));
            if (out.width != w || out.height != h ||
                ICodecInterface::ImageCopyToBuffer(i420.data(), int(i420.size()), &out, 0) != int(i420.size()))
                return {};
            std::memcpy(y.data(), i420.data(), y.size());
        }
    }
    return y;
}

}  // namespace

TEST(SyntheticCamera, PushesMarkedNumberedPicturesOfEachTypeFromItsOwnThread) {
    const int w = 320, h = 240;
    for (emCAPTURE_TYPE type :
         {CAPTURE_TYPE_NV12, CAPTURE_TYPE_YUYV, CAPTURE_TYPE_BGR24, CAPTURE_TYPE_H264, CAPTURE_TYPE_JPEG}) {
        SCOPED_TRACE(int(type));
        auto source = CreateSyntheticCamera(type, w, h, 50);
        ASSERT_TRUE(source);
        auto collector = std::make_shared<Collector>();
        ASSERT_EQ(source->Start(collector), 0);
        ASSERT_TRUE(collector->WaitFor(3));
        ASSERT_EQ(source->Stop(collector), 0);
        const auto frames = collector->Frames();
        using namespace codec_interface;
        const int codecType = type == CAPTURE_TYPE_H264 ? kCodecH264Decoder : kCodecPictureDecoder;
        auto decoder = ICodecInterface::Create(codecType);
        const CVideoCodecParam param{kPixelI420, 0, 0, 1};
        ASSERT_EQ(decoder->init(codecType, &param), 0);
        for (size_t i = 0; i < 3; ++i) {
            const Frame& f = frames[i];
            EXPECT_EQ(f.source, source.get());
            EXPECT_NE(f.thread, std::this_thread::get_id());
            const auto desc = source->Describe(f.bytes.data(), int(f.bytes.size()));
            ASSERT_TRUE(desc);
            EXPECT_EQ(desc->captureType, type);
            EXPECT_EQ(desc->width, w);
            EXPECT_EQ(desc->height, h);
            const std::vector<uint8_t> y = LumaOf(type, f.bytes, w, h, decoder.get());
            ASSERT_EQ(y.size(), size_t(w) * h);
            const int side = SyntheticMarkerSide(w, h);
            EXPECT_GT(y[size_t(side / 2) * w + side / 2], 200) << "the marker, top-left";
            EXPECT_LT(y[size_t(h - 1 - side / 2) * w + w - 1 - side / 2], 60) << "no marker bottom-right";
            EXPECT_EQ(SyntheticFrameNumber(y.data(), w, w, h), int(i));
        }
        EXPECT_EQ(source->Describe(nullptr, 0), nullptr);
    }
}

TEST(SyntheticMicrophone, PushesToneOrOpaquePacketsAsDescribed) {
    using namespace codec_interface;
    struct Case {
        emCAPTURE_TYPE type;
        int format, rate, channels;
        size_t bytes;  // one frame at 50 a second
    } cases[] = {
        {CAPTURE_TYPE_PCM, kSampleU8, 8000, 1, 160},           {CAPTURE_TYPE_PCM, kSampleS16, 44100, 1, 882 * 2},
        {CAPTURE_TYPE_PCM, kSampleS32, 48000, 2, 960 * 2 * 4}, {CAPTURE_TYPE_OPUS, kSampleS16, 48000, 2, 160},
        {CAPTURE_TYPE_AAC, kSampleS16, 44100, 2, 160},         {CAPTURE_TYPE_PCMA, kSampleS16, 8000, 1, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.format << " " << c.rate);
        auto source = CreateSyntheticMicrophone(c.type, c.format, c.rate, c.channels);
        ASSERT_TRUE(source);
        auto collector = std::make_shared<Collector>();
        ASSERT_EQ(source->Start(collector), 0);
        ASSERT_TRUE(collector->WaitFor(2));
        source->Stop(collector);
        const auto frames = collector->Frames();
        for (size_t i = 0; i < 2; ++i) {
            const auto& f = frames[i].bytes;
            ASSERT_EQ(f.size(), c.bytes);
            const auto desc = source->Describe(f.data(), int(f.size()));
            ASSERT_TRUE(desc);
            EXPECT_EQ(desc->captureType, c.type);
            EXPECT_EQ(desc->sampleFormat, c.format);
            EXPECT_EQ(desc->sampleRate, c.rate);
            EXPECT_EQ(desc->channels, c.channels);
            if (c.type != CAPTURE_TYPE_PCM) {
                uint64_t n;
                std::memcpy(&n, f.data(), sizeof n);
                EXPECT_EQ(n, i);
                continue;
            }
            // A tone at half scale: the peak of the first channel near half of the format's range.
            double peak = 0;
            const int sampleBytes = c.format == kSampleU8 ? 1 : c.format == kSampleS16 ? 2 : 4;
            const size_t step = size_t(c.channels) * sampleBytes;
            for (size_t at = 0; at + step <= f.size(); at += step) {
                double s;
                if (c.format == kSampleU8)
                    s = (f[at] - 128) / 128.0;
                else if (c.format == kSampleS16) {
                    int16_t v;
                    std::memcpy(&v, &f[at], 2);
                    s = v / 32768.0;
                } else {
                    int32_t v;
                    std::memcpy(&v, &f[at], 4);
                    s = v / 2147483648.0;
                }
                peak = std::max(peak, std::abs(s));
            }
            EXPECT_NEAR(peak, 0.5, 0.05);
        }
    }
}

TEST(SyntheticSource, StopsRestartsAndMayBeStoppedOrDroppedFromItsOwnFrameCall) {
    auto source = CreateSyntheticMicrophone(CAPTURE_TYPE_OPUS, 0, 48000, 1, 100);
    auto first = std::make_shared<Collector>(), second = std::make_shared<Collector>();
    EXPECT_EQ(source->Stop(first), -1) << "not started";
    EXPECT_EQ(source->Start(nullptr), -1);
    ASSERT_EQ(source->Start(first), 0);
    ASSERT_TRUE(first->WaitFor(1));
    // Started again with another notify: frames go there only, and only it can stop the source.
    ASSERT_EQ(source->Start(second), 0);
    ASSERT_TRUE(second->WaitFor(2));
    EXPECT_EQ(source->Stop(first), -1);
    EXPECT_EQ(source->Stop(second), 0);
    const size_t firstCount = first->Count(), secondCount = second->Count();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(first->Count(), firstCount);
    EXPECT_EQ(second->Count(), secondCount) << "nothing after Stop";

    // Stopped from inside a frame call: that frame is the last, and a restart delivers again.
    auto self = std::make_shared<Collector>();
    self->OnFrame([&] { EXPECT_EQ(source->Stop(self), 0); });
    ASSERT_EQ(source->Start(self), 0);
    ASSERT_TRUE(self->WaitFor(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(self->Count(), 1u);
    self->OnFrame(nullptr);
    ASSERT_EQ(source->Start(self), 0);
    ASSERT_TRUE(self->WaitFor(3));

    // The last owner lets go inside a frame call: the source ends there without harm.
    std::mutex mu;
    std::shared_ptr<ICaptureSource> held = source;
    const std::weak_ptr<ICaptureSource> watched = source;
    source.reset();
    bool dropped = false;
    self->OnFrame([&] {
        std::lock_guard l(mu);
        held.reset();
        dropped = true;
    });
    ASSERT_TRUE(self->WaitFor(self->Count() + 1));
    std::this_thread::sleep_for(50ms);
    std::lock_guard l(mu);
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(watched.expired()) << "the source outlived its last owner";
}

TEST(SyntheticSource, KeepsItsRate) {
    auto source = CreateSyntheticCamera(CAPTURE_TYPE_NV12, 64, 48, 20);
    auto collector = std::make_shared<Collector>();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(source->Start(collector), 0);
    ASSERT_TRUE(collector->WaitFor(5));
    // The first frame leaves at once, the fifth four periods (200 ms) later, never in a burst.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 195ms);
    source->Stop(collector);
}

TEST(SyntheticSource, RefusesWhatItCannotMake) {
    using namespace codec_interface;
    EXPECT_FALSE(CreateSyntheticCamera(CAPTURE_TYPE_PCM, 320, 240, 25));
    EXPECT_FALSE(CreateSyntheticCamera(emCAPTURE_TYPE(0), 320, 240, 25));
    EXPECT_FALSE(CreateSyntheticCamera(CAPTURE_TYPE_NV12, 321, 240, 25));
    EXPECT_FALSE(CreateSyntheticCamera(CAPTURE_TYPE_NV12, 320, 0, 25));
    EXPECT_FALSE(CreateSyntheticCamera(CAPTURE_TYPE_NV12, 320, 240, 0));
    EXPECT_FALSE(CreateSyntheticMicrophone(CAPTURE_TYPE_H264, kSampleS16, 48000, 1));
    EXPECT_FALSE(CreateSyntheticMicrophone(CAPTURE_TYPE_PCM, kSampleFloat, 48000, 1));
    EXPECT_FALSE(CreateSyntheticMicrophone(CAPTURE_TYPE_PCM, kSampleS16, 0, 1));
    EXPECT_FALSE(CreateSyntheticMicrophone(CAPTURE_TYPE_PCM, kSampleS16, 48000, 0));
    EXPECT_TRUE(CreateSyntheticMicrophone(CAPTURE_TYPE_PCMA, kSampleFloat, 8000, 1)) << "opaque: no sample format";
}
