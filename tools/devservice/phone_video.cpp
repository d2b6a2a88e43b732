#include "devservice/phone_video.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace devservice::phone {

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder() { Close(); }

void VideoEncoder::Close() {
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    pts_ = 0;
}

bool VideoEncoder::Open(const PhoneVideo& video) {
    Close();
    // The encoders' statistics lines would drown the service's own output.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return false;
    ctx_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!ctx_ || !frame_ || !packet_) {
        Close();
        return false;
    }
    ctx_->width = video.width;
    ctx_->height = video.height;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx_->time_base = AVRational{1, video.fps};
    ctx_->framerate = AVRational{video.fps, 1};
    ctx_->bit_rate = int64_t{video.bitrate} * 1000;
    ctx_->gop_size = video.fps * 2;
    ctx_->max_b_frames = 0;
    ctx_->thread_count = 1;
    // Without a global header libx264 repeats the parameter sets in front of every key frame.
    av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx_->priv_data, "profile", "baseline", 0);
    if (avcodec_open2(ctx_, codec, nullptr) < 0) {
        Close();
        return false;
    }
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = video.width;
    frame_->height = video.height;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        Close();
        return false;
    }
    return true;
}

std::vector<std::string> VideoEncoder::Encode(const Picture& picture, bool key) {
    std::vector<std::string> out;
    if (!ctx_ || picture.width != ctx_->width || picture.height != ctx_->height) return out;
    if (av_frame_make_writable(frame_) < 0) return out;
    const int w = picture.width, h = picture.height;
    for (int y = 0; y < h; ++y) std::memcpy(frame_->data[0] + y * frame_->linesize[0], &picture.y[size_t(y) * w], w);
    for (int y = 0; y < h / 2; ++y) {
        std::memcpy(frame_->data[1] + y * frame_->linesize[1], &picture.u[size_t(y) * (w / 2)], w / 2);
        std::memcpy(frame_->data[2] + y * frame_->linesize[2], &picture.v[size_t(y) * (w / 2)], w / 2);
    }
    frame_->pts = pts_++;
    frame_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(ctx_, frame_) < 0) return out;
    while (avcodec_receive_packet(ctx_, packet_) == 0) {
        out.emplace_back(reinterpret_cast<const char*>(packet_->data), static_cast<size_t>(packet_->size));
        av_packet_unref(packet_);
    }
    return out;
}

}  // namespace devservice::phone
