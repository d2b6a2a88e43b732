// The frame sink: converts and turns each picture with libyuv into a buffer of its own and
// hands it to the window's target.
#include <libyuv.h>

#include <vector>

#include "sinks/frame_targets.h"

namespace framesink {
namespace {

using namespace codec_interface;

constexpr int kMaxSide = 16384;

libyuv::RotationMode Turn(int rotation) {
    switch (rotation) {
    case 1: return libyuv::kRotate270;  // a quarter turn counter-clockwise
    case 2: return libyuv::kRotate180;
    case 3: return libyuv::kRotate90;
    default: return libyuv::kRotate0;
    }
}

class FrameSink final : public IVideoPlayInterface {
public:
    int start(int pixelFormat, const void* window, int width, int height) override {
        if (pixelFormat != kPixelI420 && pixelFormat != kPixelNV12 && pixelFormat != kPixelHardware) return -1;
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return -1;
        const auto target = FindFrameTarget(window);
        if (!target) return -1;
        const int format = target->PixelFormat();
        if (format != kPixelBGRA && format != kPixelI420) return -1;
        window_ = window;
        inFormat_ = pixelFormat;
        outFormat_ = format;
        width_ = width;
        height_ = height;
        started_ = true;
        return 0;
    }

    void uninit() override {
        started_ = false;
        window_ = nullptr;
        std::vector<uint8_t>().swap(turned_);
        std::vector<uint8_t>().swap(converted_);
    }

    int draw(uint8_t* const data[4], const int linesize[4], int planes, const RECT* viewRect,
             int rotation) override {
        if (!started_ || !data || !linesize || planes < 2 || !data[0] || !data[1]) return -1;
        const bool nv12 = inFormat_ != kPixelI420;
        if (!nv12 && (planes < 3 || !data[2])) return -1;
        const auto target = FindFrameTarget(window_);
        if (!target) return -1;

        const libyuv::RotationMode turn = Turn(rotation);
        const bool sideways = turn == libyuv::kRotate90 || turn == libyuv::kRotate270;
        const int w = sideways ? height_ : width_, h = sideways ? width_ : height_;
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        // The picture turned, as I420: one libyuv pass from either input format.
        turned_.resize(size_t(w) * h + 2 * size_t(cw) * ch);
        uint8_t* y = turned_.data();
        uint8_t* u = y + size_t(w) * h;
        uint8_t* v = u + size_t(cw) * ch;
        const int r = nv12 ? libyuv::NV12ToI420Rotate(data[0], linesize[0], data[1], linesize[1], y, w, u, cw, v, cw,
                                                      width_, height_, turn)
                           : libyuv::I420Rotate(data[0], linesize[0], data[1], linesize[1], data[2], linesize[2], y,
                                                w, u, cw, v, cw, width_, height_, turn);
        if (r != 0) return -1;

        FramePicture picture;
        picture.pixelFormat = outFormat_;
        picture.width = w;
        picture.height = h;
        if (outFormat_ == kPixelBGRA) {
            converted_.resize(size_t(w) * h * 4);
            if (libyuv::I420ToARGB(y, w, u, cw, v, cw, converted_.data(), w * 4, w, h) != 0) return -1;
            picture.data[0] = converted_.data();
            picture.stride[0] = w * 4;
        } else {
            picture.data[0] = y;
            picture.data[1] = u;
            picture.data[2] = v;
            picture.stride[0] = w;
            picture.stride[1] = picture.stride[2] = cw;
        }
        target->OnFrame(picture, viewRect ? *viewRect : RECT{0, 0, w, h});
        return 0;
    }

private:
    bool started_ = false;
    const void* window_ = nullptr;
    int inFormat_ = 0;
    int outFormat_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> turned_;     // reused from picture to picture
    std::vector<uint8_t> converted_;
};

}  // namespace

std::shared_ptr<IVideoPlayInterface> IVideoPlayInterface::CreateFramesink(int type) {
    if (type != FRAMESINK_TYPE_TARGET) return nullptr;
    return std::make_shared<FrameSink>();
}

}  // namespace framesink
