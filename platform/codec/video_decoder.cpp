#include "codec/video_decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "base/log.h"
#include "codec/codec_library.h"
#include "codec/log_tag.h"

namespace codec_interface {
namespace {

constexpr int kMaxSide = kMaxVideoSide;
constexpr int kMostSliceThreads = 8;

AVPixelFormat PickVaapi(AVCodecContext*, const AVPixelFormat* formats) {
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_VAAPI) return *f;
    return formats[0];  // the stream is one VAAPI cannot take: software
}

int MatrixOf(const AVFrame* frame) {
    if (frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P) return kMatrixFullRange601;
    if (frame->colorspace == AVCOL_SPC_BT709) return kMatrixBt709;
    return kMatrixBt601;
}

}  // namespace

VideoDecoder::VideoDecoder(int codecId, bool hardware) : codecId_(codecId), hardware_(hardware) {}

VideoDecoder::~VideoDecoder() { uninit(); }

bool VideoDecoder::OpenHardware() {
    const AVCodec* codec = ctx_->codec;
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = Avc().avcodec_get_hw_config(codec, i);
        if (!config) break;
        if (config->device_type != AV_HWDEVICE_TYPE_VAAPI ||
            !(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            continue;
        if (!device_ && av_hwdevice_ctx_create(&device_, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) return false;
        ctx_->hw_device_ctx = av_buffer_ref(device_);
        ctx_->get_format = PickVaapi;
        return ctx_->hw_device_ctx != nullptr;
    }
    return false;
}

int VideoDecoder::init(int, const CVideoCodecParam* param) {
    uninit();
    if (!param) return -1;
    const AVCodec* codec = Avc().avcodec_find_decoder(static_cast<AVCodecID>(codecId_));
    if (!codec) return -1;
    ctx_ = Avc().avcodec_alloc_context3(codec);
    packet_ = Avc().av_packet_alloc();
    received_ = av_frame_alloc();
    bool allocated = ctx_ && packet_ && received_;
    for (AVFrame*& f : frames_) allocated = allocated && (f = av_frame_alloc()) != nullptr;
    if (!allocated) {
        uninit();
        return -1;
    }
    if (param->lowDelay) ctx_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Frame threads would hold each picture back by a frame per thread. One thread unless told:
    // a phone picture decodes in a few milliseconds, and a page of previews decodes many streams
    // at once; a large stream sent in several slices a picture may decode them side by side.
    ctx_->thread_type = FF_THREAD_SLICE;
    ctx_->thread_count = std::clamp(param->sliceThreads, 1, kMostSliceThreads);
    onHardware_ = hardware_ && OpenHardware();
    if (hardware_ && !onHardware_ && !toldSoftware_) {
        BASE_LOG(kLogTag, 40, "%s hardware decoding is not available here; decoding in software", codec->name);
        toldSoftware_ = true;
    }
    if (Avc().avcodec_open2(ctx_, codec, nullptr) < 0) {
        uninit();
        return -1;
    }
    outFormat_ = param->pixelFormat;
    const CVideoSize size{param->width, param->height};
    setOutputSize(&size);
    return 0;
}

void VideoDecoder::uninit() {
    Avc().avcodec_free_context(&ctx_);
    av_buffer_unref(&device_);
    Avc().av_packet_free(&packet_);
    av_frame_free(&received_);
    for (AVFrame*& f : frames_) av_frame_free(&f);
    sws_freeContext(sws_);
    sws_ = nullptr;
    onHardware_ = false;
}

int VideoDecoder::setOutputSize(const CVideoSize* size) {
    if (!size) return -1;
    const bool valid = size->width > 0 && size->height > 0 && size->width <= kMaxSide && size->height <= kMaxSide;
    outWidth_ = valid ? size->width : 0;
    outHeight_ = valid ? size->height : 0;
    return valid || (size->width == 0 && size->height == 0) ? 0 : -1;
}

bool VideoDecoder::Normalise(int slot, CVideoDecodeOutParam* out) {
    AVFrame* frame = frames_[slot];
    if (frame->format == AV_PIX_FMT_VAAPI) {
        av_frame_unref(received_);
        received_->format = AV_PIX_FMT_NV12;
        if (av_hwframe_transfer_data(received_, frame, 0) < 0) return false;
        av_frame_copy_props(received_, frame);
        av_frame_unref(frame);
        av_frame_move_ref(frame, received_);
    }
    int format;
    switch (frame->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        format = kPixelI420;
        break;
    case AV_PIX_FMT_NV12:
        format = onHardware_ ? kPixelHardware : kPixelNV12;
        if (format == kPixelHardware && outFormat_ != kPixelHardware) format = kPixelNV12;
        break;
    default: {
        // 4:2:2, 4:4:4 or more than 8 bits: libyuv has no routine for every one of them.
        av_frame_unref(received_);
        received_->format = AV_PIX_FMT_YUV420P;
        received_->width = frame->width;
        received_->height = frame->height;
        if (av_frame_get_buffer(received_, 0) < 0) return false;
        sws_ = sws_getCachedContext(sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
        if (!sws_ || sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, received_->data,
                               received_->linesize) < 0)
            return false;
        av_frame_copy_props(received_, frame);
        av_frame_unref(frame);
        av_frame_move_ref(frame, received_);
        format = kPixelI420;
    }
    }
    if (out->count > 0 && (out->pixelFormat != format || out->planeWidth != frame->width ||
                           out->planeHeight != frame->height))
        return false;  // one record holds pictures of one kind
    out->pixelFormat = format;
    out->planeWidth = frame->width;
    out->planeHeight = frame->height;
    out->colorMatrix = MatrixOf(frame);
    CVideoDecodeOutParam::Picture& p = out->pictures[out->count];
    for (int i = 0; i < 4; ++i) {
        p.data[i] = frame->data[i];
        p.linesize[i] = frame->linesize[i];
    }
    return true;
}

int VideoDecoder::decode(const uint8_t* data, int length, CVideoDecodeOutParam* out) {
    if (!data || length <= 0 || !out || !ctx_) return -1;
    out->count = 0;
    for (AVFrame* f : frames_) av_frame_unref(f);
    Avc().av_packet_unref(packet_);
    if (Avc().av_new_packet(packet_, length) < 0) return -1;
    std::memcpy(packet_->data, data, static_cast<size_t>(length));
    if (Avc().avcodec_send_packet(ctx_, packet_) < 0) return -1;
    for (;;) {
        AVFrame* target = out->count < kMaxDecodedPictures ? frames_[out->count] : received_;
        const int r = Avc().avcodec_receive_frame(ctx_, target);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) return -1;
        if (target == received_) {
            av_frame_unref(received_);
            continue;
        }
        if (Normalise(out->count, out)) ++out->count;
        else av_frame_unref(frames_[out->count]);
    }
    if (out->count > 0) {
        out->outPixelFormat = outFormat_;
        out->width = outWidth_ ? outWidth_ : out->planeWidth;
        out->height = outHeight_ ? outHeight_ : out->planeHeight;
    }
    return out->count;
}

}  // namespace codec_interface
