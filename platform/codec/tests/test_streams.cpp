#include "codec/tests/test_streams.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace codec_test {
namespace {

struct Encoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    ~Encoder() {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    void Drain(AVFrame* in, std::vector<std::string>& out) {
        if (avcodec_send_frame(ctx, in) < 0) return;
        while (avcodec_receive_packet(ctx, packet) == 0) {
            out.emplace_back(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
            av_packet_unref(packet);
        }
    }
};

}  // namespace

Yuv Quadrants(int width, int height) {
    Yuv p{width, height, {}, {}, {}};
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    p.y.resize(size_t(width) * height);
    p.u.resize(size_t(cw) * ch);
    p.v.resize(size_t(cw) * ch);
    // white, red / green, blue
    const uint8_t ys[4] = {235, 81, 145, 41}, us[4] = {128, 90, 54, 240}, vs[4] = {128, 240, 34, 110};
    auto quadrant = [&](int x, int y, int w, int h) { return (y >= h / 2) * 2 + (x >= w / 2); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.y[size_t(y) * width + x] = ys[quadrant(x, y, width, height)];
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            p.u[size_t(y) * cw + x] = us[quadrant(x, y, cw, ch)];
            p.v[size_t(y) * cw + x] = vs[quadrant(x, y, cw, ch)];
        }
    return p;
}

std::vector<std::string> EncodeVideo(const char* encoder, int width, int height, int frames, int threads) {
    std::vector<std::string> out;
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec) return out;
    Encoder e;
    e.ctx = avcodec_alloc_context3(codec);
    e.ctx->width = width;
    e.ctx->height = height;
    e.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    e.ctx->time_base = {1, 30};
    e.ctx->framerate = {30, 1};
    e.ctx->gop_size = 300;
    e.ctx->max_b_frames = 0;
    e.ctx->thread_count = threads;
    e.ctx->bit_rate = 2'000'000;
    av_opt_set(e.ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(e.ctx->priv_data, "tune", "zerolatency", 0);
    if (std::strcmp(encoder, "libx265") == 0) av_opt_set(e.ctx->priv_data, "x265-params", "log-level=error", 0);
    if (avcodec_open2(e.ctx, codec, nullptr) < 0) return out;
    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = width;
    e.frame->height = height;
    av_frame_get_buffer(e.frame, 0);
    const Yuv q = Quadrants(width, height);
    for (int i = 0; i < frames; ++i) {
        av_frame_make_writable(e.frame);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                // the quadrants, with a small square that moves each picture
                e.frame->data[0][y * e.frame->linesize[0] + x] =
                    (x / 8 == i % (width / 8) && y < 8) ? 16 : q.y[size_t(y) * width + x];
        for (int y = 0; y < height / 2; ++y) {
            std::memcpy(e.frame->data[1] + y * e.frame->linesize[1], &q.u[size_t(y) * (width / 2)], size_t(width / 2));
            std::memcpy(e.frame->data[2] + y * e.frame->linesize[2], &q.v[size_t(y) * (width / 2)], size_t(width / 2));
        }
        e.frame->pts = i;
        e.Drain(e.frame, out);
    }
    e.Drain(nullptr, out);
    return out;
}

std::vector<std::string> EncodeOpus(int sampleRate, int channels, int packets) {
    std::vector<std::string> out;
    const AVCodec* codec = avcodec_find_encoder_by_name("libopus");
    if (!codec) return out;
    Encoder e;
    e.ctx = avcodec_alloc_context3(codec);
    e.ctx->sample_rate = sampleRate;
    e.ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&e.ctx->ch_layout, channels);
    e.ctx->bit_rate = 64000;
    if (avcodec_open2(e.ctx, codec, nullptr) < 0) return out;
    const int samples = sampleRate / 50;
    e.frame->format = AV_SAMPLE_FMT_S16;
    e.frame->nb_samples = samples;
    e.frame->sample_rate = sampleRate;
    av_channel_layout_copy(&e.frame->ch_layout, &e.ctx->ch_layout);
    av_frame_get_buffer(e.frame, 0);
    for (int p = 0; p < packets + 4; ++p) {  // the encoder's look-ahead holds a few back
        av_frame_make_writable(e.frame);
        auto* s = reinterpret_cast<int16_t*>(e.frame->data[0]);
        for (int i = 0; i < samples; ++i)
            for (int c = 0; c < channels; ++c)
                s[i * channels + c] = int16_t(8000 * std::sin(2 * M_PI * 440 * (p * samples + i) / sampleRate));
        e.frame->pts = int64_t{p} * samples;
        e.Drain(e.frame, out);
    }
    out.resize(std::min<size_t>(out.size(), size_t(packets)));
    return out;
}

std::vector<Nal> SplitNals(const std::string& s) {
    std::vector<Nal> nals;
    for (size_t i = 0; i + 3 <= s.size();) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            const size_t start = i > 0 && s[i - 1] == 0 ? i - 1 : i;
            if (!nals.empty()) nals.back().end = start;
            nals.push_back({start, i + 3, s.size()});
            i += 3;
        } else {
            ++i;
        }
    }
    return nals;
}

}  // namespace codec_test
