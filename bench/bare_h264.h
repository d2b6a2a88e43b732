#pragma once

// Bare libavcodec + libyuv: an H.264 packet to its full-size BGRA picture, with nothing of the
// project's code in the way. The floor the decoding benches compare the codec layer and the
// phone library with. `threads` above 1 sets the decoder up as the phone library does for a
// stream coming in slices (low delay, that many slice threads); 1 is libavcodec's default.

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

class BareH264ToBgra {
public:
    BareH264ToBgra(int width, int height, int threads)
        : width_(width), height_(height), bgra_(static_cast<size_t>(width) * height * 4) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        ctx_ = avcodec_alloc_context3(codec);
        if (ctx_ && threads > 1) {
            ctx_->flags |= AV_CODEC_FLAG_LOW_DELAY;
            ctx_->thread_type = FF_THREAD_SLICE;
            ctx_->thread_count = threads;
        }
        ok_ = ctx_ && pkt_ && frame_ && avcodec_open2(ctx_, codec, nullptr) == 0;
    }
    ~BareH264ToBgra() {
        av_frame_free(&frame_);
        av_packet_free(&pkt_);
        avcodec_free_context(&ctx_);
    }
    BareH264ToBgra(const BareH264ToBgra&) = delete;
    BareH264ToBgra& operator=(const BareH264ToBgra&) = delete;

    bool ok() const { return ok_; }
    // One packet to its picture; false while the decoder has none to give.
    bool Decode(const std::string& packet) {
        av_new_packet(pkt_, int(packet.size()));
        std::memcpy(pkt_->data, packet.data(), packet.size());
        avcodec_send_packet(ctx_, pkt_);
        av_packet_unref(pkt_);
        if (avcodec_receive_frame(ctx_, frame_) != 0) return false;
        libyuv::I420ToARGB(frame_->data[0], frame_->linesize[0], frame_->data[1], frame_->linesize[1], frame_->data[2],
                           frame_->linesize[2], bgra_.data(), width_ * 4, width_, height_);
        benchmark::DoNotOptimize(bgra_.data());
        av_frame_unref(frame_);
        return true;
    }

private:
    int width_, height_;
    AVCodecContext* ctx_ = nullptr;
    AVPacket* pkt_ = av_packet_alloc();
    AVFrame* frame_ = av_frame_alloc();
    std::vector<uint8_t> bgra_;
    bool ok_ = false;
};
