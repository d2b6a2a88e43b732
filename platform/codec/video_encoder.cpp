#include "codec/video_encoder.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "base/log.h"
#include "codec/codec_library.h"
#include "codec/filter_library.h"
#include "codec/log_tag.h"

namespace codec_interface {
namespace {

constexpr int kMaxSide = 16384;

AVPixelFormat AvFormat(int format) {
    switch (format) {
        case kPixelNV12:
            return AV_PIX_FMT_NV12;
        case kPixelYUYV:
            return AV_PIX_FMT_YUYV422;
        case kPixelBGR24:
            return AV_PIX_FMT_BGR24;
        case kPixelI420:
            return AV_PIX_FMT_YUV420P;
        default:
            return AV_PIX_FMT_NONE;
    }
}

bool SideOk(int side) { return side > 0 && side <= kMaxSide; }

}  // namespace

VideoEncoder::~VideoEncoder() { uninit(); }

int VideoEncoder::init(int, const CVideoEncodeParam* param) {
    uninit();
    if (!param || AvFormat(param->inPixelFormat) == AV_PIX_FMT_NONE || !SideOk(param->inWidth) ||
        !SideOk(param->inHeight) || !SideOk(param->outWidth) || !SideOk(param->outHeight) || param->frameRate < 1 ||
        param->bitrate < 1 || param->keyInterval < 1)
        return -1;
    in_ = av_frame_alloc();
    filtered_ = av_frame_alloc();
    packet_ = Avc().av_packet_alloc();
    if (!in_ || !filtered_ || !packet_ || !OpenGraph(*param) || !OpenEncoder(*param)) {
        uninit();
        return -1;
    }
    inFormat_ = param->inPixelFormat;
    inWidth_ = param->inWidth;
    inHeight_ = param->inHeight;
    next_ = 0;
    return 0;
}

bool VideoEncoder::OpenGraph(const CVideoEncodeParam& param) {
    filters_ = FilterLibrary::Get();
    if (!filters_) return false;
    const FilterLibrary& f = *filters_;
    graph_ = f.graph_alloc();
    if (!graph_) return false;
    graph_->nb_threads = 1;  // one camera picture at a time; the encoder has its own threads
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", param.inWidth,
                  param.inHeight, int(AvFormat(param.inPixelFormat)), param.frameRate);
    if (f.graph_create_filter(&source_, f.get_by_name("buffer"), "in", args, nullptr, graph_) < 0 ||
        f.graph_create_filter(&sink_, f.get_by_name("buffersink"), "out", nullptr, nullptr, graph_) < 0)
        return false;
    // The set-up's filter runs first, as given; the scale makes every picture the asked size.
    const std::string filter(param.filter, strnlen(param.filter, sizeof param.filter));
    const std::string text = (filter.empty() ? std::string() : filter + ",") +
                             "scale=" + std::to_string(param.outWidth) + ":" + std::to_string(param.outHeight) +
                             ",format=yuv420p";
    AVFilterInOut* outputs = f.inout_alloc();
    AVFilterInOut* inputs = f.inout_alloc();
    bool ok = outputs && inputs;
    if (ok) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        ok = f.graph_parse_ptr(graph_, text.c_str(), &inputs, &outputs, nullptr) >= 0 &&
             f.graph_config(graph_, nullptr) >= 0;
    }
    f.inout_free(&inputs);
    f.inout_free(&outputs);
    if (!ok)
        BASE_LOG(kLogTag, 60, "camera filter [%s] cannot run on %dx%d", filter.c_str(), param.inWidth, param.inHeight);
    return ok;
}

bool VideoEncoder::OpenEncoder(const CVideoEncodeParam& param) {
    const AVCodec* codec = Avc().avcodec_find_encoder_by_name("libx264");
    if (!codec) return false;
    ctx_ = Avc().avcodec_alloc_context3(codec);
    if (!ctx_) return false;
    ctx_->width = param.outWidth;
    ctx_->height = param.outHeight;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx_->time_base = {1, param.frameRate};
    ctx_->framerate = {param.frameRate, 1};
    ctx_->bit_rate = param.bitrate;
    ctx_->gop_size = param.keyInterval;
    ctx_->max_b_frames = 0;
    // Without global headers libx264 repeats the parameter sets in front of every key picture,
    // so a receiver can start at any key picture.
    av_opt_set(ctx_->priv_data, "preset", "veryfast", 0);
    av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
    return Avc().avcodec_open2(ctx_, codec, nullptr) >= 0;
}

void VideoEncoder::uninit() {
    if (graph_) filters_->graph_free(&graph_);
    source_ = sink_ = nullptr;
    Avc().avcodec_free_context(&ctx_);
    av_frame_free(&in_);
    av_frame_free(&filtered_);
    Avc().av_packet_free(&packet_);
}

int VideoEncoder::encode(const uint8_t* data, int length, CEncodeOutParam* out) {
    if (!data || !out || !ctx_) return -1;
    out->packets.clear();
    out->bytes.clear();
    if (length < ImageGetBufferSize(inFormat_, inWidth_, inHeight_)) return -1;
    av_frame_unref(in_);
    in_->format = AvFormat(inFormat_);
    in_->width = inWidth_;
    in_->height = inHeight_;
    in_->pts = next_++;
    if (av_image_fill_arrays(in_->data, in_->linesize, data, static_cast<AVPixelFormat>(in_->format), inWidth_,
                             inHeight_, 1) < 0)
        return -1;
    // The caller's bytes are not reference-counted: the source copies them when it keeps the frame.
    if (filters_->buffersrc_add_frame_flags(source_, in_, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) return -1;
    std::vector<size_t> ends;
    std::vector<bool> keys;
    for (;;) {
        int r = filters_->buffersink_get_frame(sink_, filtered_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) return -1;
        filtered_->pict_type = AV_PICTURE_TYPE_NONE;
        r = Avc().avcodec_send_frame(ctx_, filtered_);
        av_frame_unref(filtered_);
        if (r < 0) return -1;
        while ((r = Avc().avcodec_receive_packet(ctx_, packet_)) >= 0) {
            out->bytes.insert(out->bytes.end(), packet_->data, packet_->data + packet_->size);
            ends.push_back(out->bytes.size());
            keys.push_back((packet_->flags & AV_PKT_FLAG_KEY) != 0);
            Avc().av_packet_unref(packet_);
        }
        if (r != AVERROR(EAGAIN)) return -1;
    }
    // The bytes have their final size now, so the packets can point into them.
    size_t begin = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        CEncodeOutParam::Packet p;
        p.data = out->bytes.data() + begin;
        p.size = static_cast<int>(ends[i] - begin);
        p.key = keys[i];
        out->packets.push_back(p);
        begin = ends[i];
    }
    return static_cast<int>(out->packets.size());
}

}  // namespace codec_interface
