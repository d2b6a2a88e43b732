// The synthetic microphone: a tone, or opaque packets for the already-encoded types.
#include <cmath>
#include <cstring>

#include "capture/synthetic_source.h"
#include "codec/codec_formats.h"

namespace capture {
namespace {

using namespace codec_interface;

constexpr int kPacketBytes = 160;
constexpr uint8_t kFiller = 0x5A;

int BytesPerSample(int format) {
    switch (format) {
        case kSampleU8:
            return 1;
        case kSampleS16:
            return 2;
        case kSampleS32:
            return 4;
        default:
            return 0;
    }
}

class SyntheticMicrophone final : public SyntheticSource {
public:
    SyntheticMicrophone(emCAPTURE_TYPE type, int sampleFormat, int sampleRate, int channels, int frameRate)
        : SyntheticSource(CaptureFrameDesc{type, 0, 0, sampleFormat, sampleRate, channels}, frameRate),
          type_(type),
          format_(sampleFormat),
          rate_(sampleRate),
          channels_(channels),
          samples_(sampleRate / frameRate) {}

protected:
    bool Make(uint64_t index, std::vector<uint8_t>* frame) override {
        if (type_ != CAPTURE_TYPE_PCM) {
            frame->assign(kPacketBytes, kFiller);
            std::memcpy(frame->data(), &index, sizeof index);
            return true;
        }
        const int bytes = BytesPerSample(format_);
        frame->resize(size_t(samples_) * channels_ * bytes);
        uint8_t* at = frame->data();
        for (int i = 0; i < samples_; ++i) {
            const uint64_t n = index * uint64_t(samples_) + uint64_t(i);
            const double s = 0.5 * std::sin(2 * M_PI * 440.0 * double(n % uint64_t(rate_)) / rate_);
            for (int c = 0; c < channels_; ++c, at += bytes) {
                if (format_ == kSampleU8) {
                    *at = uint8_t(128 + std::lround(127 * s));
                } else if (format_ == kSampleS16) {
                    const int16_t v = int16_t(std::lround(32767 * s));
                    std::memcpy(at, &v, sizeof v);
                } else {
                    const int32_t v = int32_t(std::lround(2147483647.0 * s));
                    std::memcpy(at, &v, sizeof v);
                }
            }
        }
        return true;
    }

private:
    const emCAPTURE_TYPE type_;
    const int format_, rate_, channels_, samples_;
};

}  // namespace

std::shared_ptr<ICaptureSource> CreateSyntheticMicrophone(emCAPTURE_TYPE type, int sampleFormat, int sampleRate,
                                                          int channels, int frameRate) {
    if (type < CAPTURE_TYPE_PCM || type > CAPTURE_TYPE_PCMA || sampleRate < 8000 || sampleRate > 192000 ||
        channels < 1 || channels > 8 || frameRate < 1 || frameRate > sampleRate)
        return nullptr;
    if (type == CAPTURE_TYPE_PCM && BytesPerSample(sampleFormat) == 0) return nullptr;
    return std::make_shared<SyntheticMicrophone>(type, sampleFormat, sampleRate, channels, frameRate);
}

}  // namespace capture
