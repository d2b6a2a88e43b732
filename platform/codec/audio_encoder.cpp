#include "codec/audio_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "codec/codec_library.h"

namespace codec_interface {
namespace {

// The encoder takes interleaved 16-bit samples; the resampler writes them.
constexpr AVSampleFormat kEncoderFormat = AV_SAMPLE_FMT_S16;

AVSampleFormat AvFormat(int format) {
    switch (format) {
        case kSampleU8:
            return AV_SAMPLE_FMT_U8;
        case kSampleS16:
            return AV_SAMPLE_FMT_S16;
        case kSampleS32:
            return AV_SAMPLE_FMT_S32;
        case kSampleFloat:
            return AV_SAMPLE_FMT_FLT;
        default:
            return AV_SAMPLE_FMT_NONE;
    }
}

bool ChannelsOk(int channels) { return channels >= 1 && channels <= 2; }

}  // namespace

AudioEncoder::~AudioEncoder() { uninit(); }

int AudioEncoder::init(int, const CAudioCodecParam* param) {
    uninit();
    const AVSampleFormat inFormat = param ? AvFormat(param->inSampleFormat) : AV_SAMPLE_FMT_NONE;
    if (inFormat == AV_SAMPLE_FMT_NONE || !ChannelsOk(param->inChannels) || !ChannelsOk(param->outChannels) ||
        param->inSampleRate < 8000 || param->inSampleRate > 192000 || param->bitrate < 1)
        return -1;
    const AVCodec* codec = Avc().avcodec_find_encoder_by_name("libopus");
    if (!codec) return -1;
    ctx_ = Avc().avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = Avc().av_packet_alloc();
    if (!ctx_ || !frame_ || !packet_) {
        uninit();
        return -1;
    }
    ctx_->sample_rate = param->outSampleRate;  // libopus refuses a rate Opus does not have
    ctx_->sample_fmt = kEncoderFormat;
    ctx_->bit_rate = param->bitrate;
    av_channel_layout_default(&ctx_->ch_layout, param->outChannels);
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, param->inChannels);
    if (Avc().avcodec_open2(ctx_, codec, nullptr) < 0 ||
        swr_alloc_set_opts2(&swr_, &ctx_->ch_layout, kEncoderFormat, ctx_->sample_rate, &inLayout, inFormat,
                            param->inSampleRate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0 || !(fifo_ = av_audio_fifo_alloc(kEncoderFormat, param->outChannels, ctx_->frame_size))) {
        uninit();
        return -1;
    }
    frame_->format = kEncoderFormat;
    frame_->nb_samples = ctx_->frame_size;
    frame_->sample_rate = ctx_->sample_rate;
    if (av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0) {
        uninit();
        return -1;
    }
    inFrameBytes_ = av_get_bytes_per_sample(inFormat) * param->inChannels;
    next_ = 0;
    return 0;
}

void AudioEncoder::uninit() {
    Avc().avcodec_free_context(&ctx_);
    swr_free(&swr_);
    if (fifo_) av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    av_frame_free(&frame_);
    Avc().av_packet_free(&packet_);
}

bool AudioEncoder::Drain(CEncodeOutParam* out, std::vector<size_t>* ends) {
    while (av_audio_fifo_size(fifo_) >= ctx_->frame_size) {
        if (av_frame_make_writable(frame_) < 0 ||
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), ctx_->frame_size) != ctx_->frame_size)
            return false;
        frame_->pts = next_;
        next_ += ctx_->frame_size;
        int r = Avc().avcodec_send_frame(ctx_, frame_);
        if (r < 0) return false;
        while ((r = Avc().avcodec_receive_packet(ctx_, packet_)) >= 0) {
            out->bytes.insert(out->bytes.end(), packet_->data, packet_->data + packet_->size);
            ends->push_back(out->bytes.size());
            Avc().av_packet_unref(packet_);
        }
        if (r != AVERROR(EAGAIN)) return false;
    }
    return true;
}

int AudioEncoder::encode(const uint8_t* data, int length, CEncodeOutParam* out) {
    if (!data || !out || !ctx_ || length <= 0 || length % inFrameBytes_ != 0) return -1;
    out->packets.clear();
    out->bytes.clear();
    const int inSamples = length / inFrameBytes_;
    const int room = swr_get_out_samples(swr_, inSamples);
    if (room < 0) return -1;
    resampled_.resize(size_t(room) * av_get_bytes_per_sample(kEncoderFormat) * ctx_->ch_layout.nb_channels);
    uint8_t* dst = resampled_.data();
    const int converted = swr_convert(swr_, &dst, room, &data, inSamples);
    if (converted < 0) return -1;
    void* planes[1] = {resampled_.data()};
    if (converted > 0 && av_audio_fifo_write(fifo_, planes, converted) != converted) return -1;
    std::vector<size_t> ends;
    if (!Drain(out, &ends)) return -1;
    size_t begin = 0;
    for (size_t end : ends) {
        CEncodeOutParam::Packet p;
        p.data = out->bytes.data() + begin;
        p.size = static_cast<int>(end - begin);
        p.key = true;  // every Opus packet decodes on its own
        out->packets.push_back(p);
        begin = end;
    }
    return static_cast<int>(out->packets.size());
}

}  // namespace codec_interface
