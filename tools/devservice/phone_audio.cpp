#include "devservice/phone_audio.h"

#include <cmath>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace devservice::phone {
namespace {
constexpr double kToneHz = 440.0;
constexpr double kToneAmplitude = 0.2 * 32767;
}  // namespace

AudioEncoder::AudioEncoder() = default;

AudioEncoder::~AudioEncoder() { Close(); }

void AudioEncoder::Close() {
    enc_.Reset();
    samples_ = 0;
}

bool AudioEncoder::Open(int sample_rate, int channels) {
    Close();
    const AVCodec* codec = enc_.Allocate("libopus");
    if (!codec) return false;
    enc_.ctx->sample_rate = sample_rate;
    enc_.ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&enc_.ctx->ch_layout, channels);
    enc_.ctx->bit_rate = 32000 * channels;
    enc_.ctx->time_base = AVRational{1, sample_rate};
    if (avcodec_open2(enc_.ctx, codec, nullptr) < 0) {
        Close();
        return false;
    }
    enc_.frame->format = AV_SAMPLE_FMT_S16;
    enc_.frame->nb_samples = enc_.ctx->frame_size > 0 ? enc_.ctx->frame_size : sample_rate * kPacketMs / 1000;
    enc_.frame->sample_rate = sample_rate;
    if (av_channel_layout_copy(&enc_.frame->ch_layout, &enc_.ctx->ch_layout) < 0 || av_frame_get_buffer(enc_.frame, 0) < 0) {
        Close();
        return false;
    }
    return true;
}

std::vector<std::string> AudioEncoder::EncodeNext() {
    std::vector<std::string> out;
    if (!enc_.ctx || av_frame_make_writable(enc_.frame) < 0) return out;
    const int channels = enc_.ctx->ch_layout.nb_channels;
    auto* samples = reinterpret_cast<int16_t*>(enc_.frame->data[0]);
    for (int i = 0; i < enc_.frame->nb_samples; ++i) {
        const double t = static_cast<double>(samples_ + i) / enc_.ctx->sample_rate;
        const auto s = static_cast<int16_t>(kToneAmplitude * std::sin(2 * std::numbers::pi * kToneHz * t));
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = s;
    }
    enc_.frame->pts = samples_;
    samples_ += enc_.frame->nb_samples;
    return enc_.SendAndDrain();
}

}  // namespace devservice::phone
