#include "codec/audio_decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "codec/codec_library.h"

namespace codec_interface {
namespace {

AVSampleFormat AvFormat(int format) {
    switch (format) {
    case kSampleU8: return AV_SAMPLE_FMT_U8;
    case kSampleS16: return AV_SAMPLE_FMT_S16;
    case kSampleS32: return AV_SAMPLE_FMT_S32;
    case kSampleFloat: return AV_SAMPLE_FMT_FLT;
    default: return AV_SAMPLE_FMT_NONE;
    }
}

}  // namespace

AudioDecoder::~AudioDecoder() { uninit(); }

int AudioDecoder::init(int, const CAudioCodecParam* param) {
    uninit();
    if (!param || AvFormat(param->outSampleFormat) == AV_SAMPLE_FMT_NONE || param->outChannels < 1 ||
        param->outChannels > 2 || param->outSampleRate < 8000 || param->outSampleRate > 192000)
        return -1;
    const AVCodec* codec = Avc().avcodec_find_decoder(AV_CODEC_ID_OPUS);
    if (!codec) return -1;
    ctx_ = Avc().avcodec_alloc_context3(codec);
    packet_ = Avc().av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!ctx_ || !packet_ || !frame_) {
        uninit();
        return -1;
    }
    ctx_->sample_rate = 48000;  // Opus decodes at 48 kHz; the resampler gives the output rate
    av_channel_layout_default(&ctx_->ch_layout, param->outChannels);
    if (Avc().avcodec_open2(ctx_, codec, nullptr) < 0) {
        uninit();
        return -1;
    }
    outFormat_ = param->outSampleFormat;
    outRate_ = param->outSampleRate;
    outChannels_ = param->outChannels;
    return 0;
}

void AudioDecoder::uninit() {
    Avc().avcodec_free_context(&ctx_);
    Avc().av_packet_free(&packet_);
    av_frame_free(&frame_);
    swr_free(&swr_);
}

bool AudioDecoder::Convert(CAudioDecodeOutParam* out) {
    if (!swr_) {
        AVChannelLayout layout;
        av_channel_layout_default(&layout, outChannels_);
        const int r = swr_alloc_set_opts2(&swr_, &layout, AvFormat(outFormat_), outRate_, &frame_->ch_layout,
                                          static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0,
                                          nullptr);
        if (r < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
    }
    const int room = swr_get_out_samples(swr_, frame_->nb_samples);
    if (room < 0) return false;
    const int frameBytes = av_get_bytes_per_sample(AvFormat(outFormat_)) * outChannels_;
    const size_t at = out->samples.size();
    out->samples.resize(at + size_t(room) * frameBytes);
    uint8_t* dst = out->samples.data() + at;
    const int written = swr_convert(swr_, &dst, room, const_cast<const uint8_t**>(frame_->extended_data),
                                    frame_->nb_samples);
    if (written < 0) return false;
    out->samples.resize(at + size_t(written) * frameBytes);
    return true;
}

int AudioDecoder::decode(const uint8_t* data, int length, CAudioDecodeOutParam* out) {
    if (!data || length <= 0 || !out || !ctx_) return -1;
    out->count = 0;
    out->samples.clear();
    Avc().av_packet_unref(packet_);
    if (Avc().av_new_packet(packet_, length) < 0) return -1;
    std::memcpy(packet_->data, data, static_cast<size_t>(length));
    if (Avc().avcodec_send_packet(ctx_, packet_) < 0) return -1;
    size_t ends[kMaxAudioBlocks];
    for (;;) {
        const int r = Avc().avcodec_receive_frame(ctx_, frame_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) return -1;
        const bool converted = out->count < kMaxAudioBlocks && Convert(out);
        av_frame_unref(frame_);
        if (!converted) return -1;
        ends[out->count++] = out->samples.size();
    }
    // The vector has its final size now, so the blocks can point into it.
    size_t begin = 0;
    for (int i = 0; i < out->count; ++i) {
        out->blocks[i] = {out->samples.data() + begin, static_cast<int>(ends[i] - begin)};
        begin = ends[i];
    }
    out->sampleFormat = outFormat_;
    out->sampleRate = outRate_;
    out->channels = outChannels_;
    return out->count;
}

}  // namespace codec_interface
