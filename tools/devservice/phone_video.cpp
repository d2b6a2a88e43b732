#include "devservice/phone_video.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace devservice::phone {

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder() { Close(); }

void VideoEncoder::Close() {
    enc_.Reset();
    pts_ = 0;
}

bool VideoEncoder::Open(const PhoneVideo& video) {
    Close();
    const bool hevc = video.codec == 265;
    const AVCodec* codec = enc_.Allocate(hevc ? "libx265" : "libx264");
    if (!codec) return false;
    enc_.ctx->width = video.width;
    enc_.ctx->height = video.height;
    enc_.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    enc_.ctx->time_base = AVRational{1, video.fps};
    enc_.ctx->framerate = AVRational{video.fps, 1};
    enc_.ctx->bit_rate = int64_t{video.bitrate} * 1000;
    enc_.ctx->gop_size = video.fps * 2;
    enc_.ctx->max_b_frames = 0;
    // A large picture in four slices encoded side by side (zerolatency threads by slice, not by
    // frame): each picture leaves as soon as it is captured, in well under half the time of one
    // thread, as a phone's hardware encoder does. Profile, size, rate and key interval are the
    // same; only the slices per picture are more. A small picture takes one thread a fraction of
    // that, and many small streams at once (a page of previews) would wake four threads each.
    enc_.ctx->thread_count = video.width * video.height >= 1280 * 720 ? 4 : 1;
    // Without a global header libx264 repeats the parameter sets in front of every key frame;
    // libx265 is told to.
    av_opt_set(enc_.ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(enc_.ctx->priv_data, "tune", "zerolatency", 0);
    if (hevc)
        av_opt_set(enc_.ctx->priv_data, "x265-params", "repeat-headers=1:info=0:log-level=error:frame-threads=1", 0);
    else
        av_opt_set(enc_.ctx->priv_data, "profile", "baseline", 0);
    if (avcodec_open2(enc_.ctx, codec, nullptr) < 0) {
        Close();
        return false;
    }
    enc_.frame->format = AV_PIX_FMT_YUV420P;
    enc_.frame->width = video.width;
    enc_.frame->height = video.height;
    if (av_frame_get_buffer(enc_.frame, 0) < 0) {
        Close();
        return false;
    }
    return true;
}

std::vector<std::string> VideoEncoder::Encode(const Picture& picture, bool key) {
    std::vector<std::string> out;
    if (!enc_.ctx || picture.width != enc_.ctx->width || picture.height != enc_.ctx->height) return out;
    if (av_frame_make_writable(enc_.frame) < 0) return out;
    const int w = picture.width, h = picture.height;
    for (int y = 0; y < h; ++y) std::memcpy(enc_.frame->data[0] + y * enc_.frame->linesize[0], &picture.y[size_t(y) * w], w);
    for (int y = 0; y < h / 2; ++y) {
        std::memcpy(enc_.frame->data[1] + y * enc_.frame->linesize[1], &picture.u[size_t(y) * (w / 2)], w / 2);
        std::memcpy(enc_.frame->data[2] + y * enc_.frame->linesize[2], &picture.v[size_t(y) * (w / 2)], w / 2);
    }
    enc_.frame->pts = pts_++;
    enc_.frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    return enc_.SendAndDrain();
}

std::vector<std::string> EncodeScreenClip(const PhoneVideo& video, int frames) {
    std::vector<std::string> out;
    VideoEncoder encoder;
    if (!encoder.Open(video)) return out;
    PhoneScreen screen;
    screen.video = video;
    screen.text = "the quick brown fox jumps over the lazy dog 0123456789";
    Picture picture;
    for (int i = 0; i < frames; ++i) {
        screen.marker_x = 100 + i * 5;
        screen.marker_y = 300 + i * 7;
        RenderScreen(screen, i, picture);
        for (auto& p : encoder.Encode(picture, i == 0)) out.push_back(std::move(p));
    }
    return out;
}

}  // namespace devservice::phone
