#include "devservice/phone_audio.h"

#include <cmath>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace devservice::phone {
namespace {
constexpr double kToneHz = 440.0;
constexpr double kToneAmplitude = 0.2 * 32767;
}  // namespace

AudioEncoder::AudioEncoder() = default;

AudioEncoder::~AudioEncoder() { Close(); }

void AudioEncoder::Close() {
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    samples_ = 0;
}

bool AudioEncoder::Open(int sample_rate, int channels) {
    Close();
    // The encoders' statistics lines would drown the service's own output.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    const AVCodec* codec = avcodec_find_encoder_by_name("libopus");
    if (!codec) return false;
    ctx_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!ctx_ || !frame_ || !packet_) {
        Close();
        return false;
    }
    ctx_->sample_rate = sample_rate;
    ctx_->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&ctx_->ch_layout, channels);
    ctx_->bit_rate = 32000 * channels;
    ctx_->time_base = AVRational{1, sample_rate};
    if (avcodec_open2(ctx_, codec, nullptr) < 0) {
        Close();
        return false;
    }
    frame_->format = AV_SAMPLE_FMT_S16;
    frame_->nb_samples = ctx_->frame_size > 0 ? ctx_->frame_size : sample_rate * kPacketMs / 1000;
    frame_->sample_rate = sample_rate;
    if (av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0) {
        Close();
        return false;
    }
    return true;
}

std::vector<std::string> AudioEncoder::EncodeNext() {
    std::vector<std::string> out;
    if (!ctx_ || av_frame_make_writable(frame_) < 0) return out;
    const int channels = ctx_->ch_layout.nb_channels;
    auto* samples = reinterpret_cast<int16_t*>(frame_->data[0]);
    for (int i = 0; i < frame_->nb_samples; ++i) {
        const double t = static_cast<double>(samples_ + i) / ctx_->sample_rate;
        const auto s = static_cast<int16_t>(kToneAmplitude * std::sin(2 * std::numbers::pi * kToneHz * t));
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = s;
    }
    frame_->pts = samples_;
    samples_ += frame_->nb_samples;
    if (avcodec_send_frame(ctx_, frame_) < 0) return out;
    while (avcodec_receive_packet(ctx_, packet_) == 0) {
        out.emplace_back(reinterpret_cast<const char*>(packet_->data), static_cast<size_t>(packet_->size));
        av_packet_unref(packet_);
    }
    return out;
}

}  // namespace devservice::phone
