// The synthetic camera: marked pictures with a frame counter, raw or compressed.
#include <libyuv.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "capture/synthetic_source.h"
#include "codec/codec_interface.h"

namespace capture {
namespace {

using namespace codec_interface;

constexpr uint8_t kBright = 235, kDark = 16;
constexpr int kCounterBits = 16;

struct CounterBlocks {
    int width, height, top;
};

CounterBlocks Blocks(int width, int height) {
    return {width / kCounterBits, std::clamp(width / (2 * kCounterBits), 1, height / 4), height / 2};
}

class SyntheticCamera final : public SyntheticSource {
public:
    SyntheticCamera(emCAPTURE_TYPE type, int width, int height, int frameRate)
        : SyntheticSource(CaptureFrameDesc{type, width, height, 0, 0, 0}, frameRate),
          type_(type),
          width_(width),
          height_(height),
          frameRate_(frameRate) {}
    ~SyntheticCamera() override {
        avcodec_free_context(&jpeg_);
        av_frame_free(&jpegFrame_);
        av_packet_free(&jpegPacket_);
    }

protected:
    bool Make(uint64_t index, std::vector<uint8_t>* frame) override {
        Draw(index);
        const int w = width_, h = height_, cw = w / 2;
        const uint8_t* y = i420_.data();
        const uint8_t* u = y + size_t(w) * h;
        const uint8_t* v = u + size_t(cw) * (h / 2);
        switch (type_) {
            case CAPTURE_TYPE_NV12:
                frame->resize(i420_.size());
                return libyuv::I420ToNV12(y, w, u, cw, v, cw, frame->data(), w, frame->data() + size_t(w) * h, w, w,
                                          h) == 0;
            case CAPTURE_TYPE_YUYV:
                frame->resize(size_t(w) * h * 2);
                return libyuv::I420ToYUY2(y, w, u, cw, v, cw, frame->data(), w * 2, w, h) == 0;
            case CAPTURE_TYPE_BGR24:
                frame->resize(size_t(w) * h * 3);
                return libyuv::I420ToRGB24(y, w, u, cw, v, cw, frame->data(), w * 3, w, h) == 0;
            case CAPTURE_TYPE_H264:
                return EncodeH264(frame);
            case CAPTURE_TYPE_JPEG:
                return EncodeJpeg(frame);
            default:
                return false;
        }
    }

private:
    void Draw(uint64_t index) {
        const int w = width_, h = height_;
        i420_.assign(size_t(w) * h * 3 / 2, 128);
        std::fill_n(i420_.begin(), size_t(w) * h, kDark);
        const int side = SyntheticMarkerSide(w, h);
        for (int y = 0; y < side; ++y) std::fill_n(i420_.begin() + size_t(y) * w, side, kBright);
        const CounterBlocks b = Blocks(w, h);
        for (int bit = 0; bit < kCounterBits; ++bit) {
            if (!((index >> (kCounterBits - 1 - bit)) & 1)) continue;
            for (int y = b.top; y < b.top + b.height; ++y)
                std::fill_n(i420_.begin() + size_t(y) * w + size_t(bit) * b.width, b.width, kBright);
        }
    }

    bool EncodeH264(std::vector<uint8_t>* frame) {
        if (!h264_) {
            auto encoder = ICodecInterface::Create(kCodecH264Encoder);
            CVideoEncodeParam p;
            p.inPixelFormat = kPixelI420;
            p.outWidth = p.inWidth = p.cropWidth = width_;
            p.outHeight = p.inHeight = p.cropHeight = height_;
            p.bitrate = 2'000'000;
            p.frameRate = frameRate_;
            p.keyInterval = frameRate_;  // a key picture every second
            if (!encoder || encoder->init(kCodecH264Encoder, &p) != 0) return false;
            h264_ = std::move(encoder);
        }
        if (h264_->encode(i420_.data(), int(i420_.size()), &encoded_) < 1) return false;
        const CEncodeOutParam::Packet& packet = encoded_.packets[0];
        frame->assign(packet.data, packet.data + packet.size);
        return true;
    }

    bool EncodeJpeg(std::vector<uint8_t>* frame) {
        if (!jpeg_) {
            const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
            AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
            if (!ctx) return false;
            ctx->width = width_;
            ctx->height = height_;
            ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
            ctx->time_base = {1, frameRate_};
            if (avcodec_open2(ctx, codec, nullptr) < 0 || !(jpegFrame_ = av_frame_alloc()) ||
                !(jpegPacket_ = av_packet_alloc())) {
                avcodec_free_context(&ctx);
                return false;
            }
            jpeg_ = ctx;
        }
        // The frame borrows the picture; the encoder copies what it keeps.
        const int w = width_, h = height_;
        jpegFrame_->format = AV_PIX_FMT_YUVJ420P;
        jpegFrame_->width = w;
        jpegFrame_->height = h;
        jpegFrame_->data[0] = i420_.data();
        jpegFrame_->data[1] = i420_.data() + size_t(w) * h;
        jpegFrame_->data[2] = jpegFrame_->data[1] + size_t(w / 2) * (h / 2);
        jpegFrame_->linesize[0] = w;
        jpegFrame_->linesize[1] = jpegFrame_->linesize[2] = w / 2;
        const bool sent = avcodec_send_frame(jpeg_, jpegFrame_) == 0;
        if (!sent || avcodec_receive_packet(jpeg_, jpegPacket_) != 0) return false;
        frame->assign(jpegPacket_->data, jpegPacket_->data + jpegPacket_->size);
        av_packet_unref(jpegPacket_);
        return true;
    }

    const emCAPTURE_TYPE type_;
    const int width_, height_, frameRate_;
    std::vector<uint8_t> i420_;
    std::shared_ptr<ICodecInterface> h264_;
    CEncodeOutParam encoded_;
    AVCodecContext* jpeg_ = nullptr;
    AVFrame* jpegFrame_ = nullptr;
    AVPacket* jpegPacket_ = nullptr;
};

}  // namespace

int SyntheticMarkerSide(int width, int height) { return std::min(width, height) / 2; }

int SyntheticFrameNumber(const uint8_t* luma, int stride, int width, int height) {
    if (!luma || width < 2 * kCounterBits || height < 16 || stride < width) return -1;
    const CounterBlocks b = Blocks(width, height);
    int n = 0;
    for (int bit = 0; bit < kCounterBits; ++bit) {
        const uint8_t sample = luma[size_t(b.top + b.height / 2) * stride + size_t(bit) * b.width + b.width / 2];
        n = (n << 1) | (sample > 128 ? 1 : 0);
    }
    return n;
}

std::shared_ptr<ICaptureSource> CreateSyntheticCamera(emCAPTURE_TYPE type, int width, int height, int frameRate) {
    if (type < CAPTURE_TYPE_NV12 || type > CAPTURE_TYPE_JPEG || width < 2 * kCounterBits || height < 16 ||
        width > 4096 || height > 4096 || width % 2 || height % 2 || frameRate < 1 || frameRate > 120)
        return nullptr;
    return std::make_shared<SyntheticCamera>(type, width, height, frameRate);
}

}  // namespace capture
