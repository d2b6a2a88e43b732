// Pictures out of a decoder into the caller's buffer: scaled first (so the conversion runs
// over the smaller picture), then converted, each by libyuv in one pass.
#include <libyuv.h>

#include <vector>

#include "codec/codec_interface.h"

namespace codec_interface {
namespace {

struct I420View {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    int strideY, strideU, strideV;
    int width, height;
};

// An I420 picture in a scratch buffer that the calling thread keeps for the next picture.
I420View ScratchI420(std::vector<uint8_t>& scratch, int width, int height, uint8_t** y, uint8_t** u, uint8_t** v) {
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    scratch.resize(size_t(width) * height + 2 * size_t(cw) * ch);
    *y = scratch.data();
    *u = *y + size_t(width) * height;
    *v = *u + size_t(cw) * ch;
    return {*y, *u, *v, width, cw, cw, width, height};
}

const libyuv::YuvConstants* Matrix(int matrix) {
    switch (matrix) {
    case kMatrixBt709: return &libyuv::kYuvH709Constants;
    case kMatrixFullRange601: return &libyuv::kYuvJPEGConstants;
    default: return &libyuv::kYuvI601Constants;
    }
}

bool WriteI420As(const I420View& s, int format, int matrix, uint8_t* dst) {
    const int w = s.width, h = s.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (format) {
    case kPixelBGRA:
        return libyuv::I420ToARGBMatrix(s.y, s.strideY, s.u, s.strideU, s.v, s.strideV, dst, w * 4, Matrix(matrix),
                                        w, h) == 0;
    case kPixelBGR24:
        return libyuv::I420ToRGB24Matrix(s.y, s.strideY, s.u, s.strideU, s.v, s.strideV, dst, w * 3,
                                         Matrix(matrix), w, h) == 0;
    case kPixelYUYV:
        return libyuv::I420ToYUY2(s.y, s.strideY, s.u, s.strideU, s.v, s.strideV, dst, ((w + 1) & ~1) * 2, w, h) ==
               0;
    case kPixelI420: {
        uint8_t* u = dst + size_t(w) * h;
        return libyuv::I420Copy(s.y, s.strideY, s.u, s.strideU, s.v, s.strideV, dst, w, u, cw,
                                u + size_t(cw) * ch, cw, w, h) == 0;
    }
    case kPixelNV12:
        return libyuv::I420ToNV12(s.y, s.strideY, s.u, s.strideU, s.v, s.strideV, dst, w, dst + size_t(w) * h,
                                  cw * 2, w, h) == 0;
    default:
        return false;
    }
}

}  // namespace

int ICodecInterface::ImageGetBufferSize(int pixelFormat, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const int64_t w = width, h = height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    int64_t bytes = 0;
    switch (pixelFormat) {
    case kPixelBGRA: bytes = w * h * 4; break;
    case kPixelYUYV: bytes = cw * 4 * h; break;
    case kPixelI420: bytes = w * h + 2 * cw * ch; break;
    case kPixelBGR24: bytes = w * h * 3; break;
    case kPixelNV12: bytes = w * h + cw * 2 * ch; break;
    default: return 0;
    }
    return bytes > kMaxImageBytes ? 0 : static_cast<int>(bytes);
}

int ICodecInterface::ImageCopyToBuffer(uint8_t* buffer, int size, const CVideoDecodeOutParam* out, int index) {
    if (!buffer || !out || index < 0 || index >= out->count || index >= kMaxDecodedPictures) return 0;
    const int need = ImageGetBufferSize(out->outPixelFormat, out->width, out->height);
    if (need == 0 || size < need || out->planeWidth <= 0 || out->planeHeight <= 0) return 0;
    const CVideoDecodeOutParam::Picture& p = out->pictures[index];
    if (!p.data[0] || !p.data[1] || (out->pixelFormat == kPixelI420 && !p.data[2])) return 0;
    thread_local std::vector<uint8_t> unpacked, scaled;
    uint8_t *y, *u, *v;

    I420View src{p.data[0], p.data[1], p.data[2], p.linesize[0], p.linesize[1], p.linesize[2], out->planeWidth,
                 out->planeHeight};
    if (out->pixelFormat == kPixelNV12 || out->pixelFormat == kPixelHardware) {
        src = ScratchI420(unpacked, out->planeWidth, out->planeHeight, &y, &u, &v);
        if (libyuv::NV12ToI420(p.data[0], p.linesize[0], p.data[1], p.linesize[1], y, src.strideY, u, src.strideU, v,
                               src.strideV, src.width, src.height) != 0)
            return 0;
    } else if (out->pixelFormat != kPixelI420) {
        return 0;
    }
    if (src.width != out->width || src.height != out->height) {
        // Scaled straight into the caller's buffer when that is I420 already.
        if (out->outPixelFormat == kPixelI420) {
            const int cw = (out->width + 1) / 2, ch = (out->height + 1) / 2;
            y = buffer;
            u = y + size_t(out->width) * out->height;
            v = u + size_t(cw) * ch;
            return libyuv::I420Scale(src.y, src.strideY, src.u, src.strideU, src.v, src.strideV, src.width,
                                     src.height, y, out->width, u, cw, v, cw, out->width, out->height,
                                     libyuv::kFilterBilinear) == 0
                       ? need
                       : 0;
        }
        const I420View dst = ScratchI420(scaled, out->width, out->height, &y, &u, &v);
        if (libyuv::I420Scale(src.y, src.strideY, src.u, src.strideU, src.v, src.strideV, src.width, src.height, y,
                              dst.strideY, u, dst.strideU, v, dst.strideV, dst.width, dst.height,
                              libyuv::kFilterBilinear) != 0)
            return 0;
        src = dst;
    }
    return WriteI420As(src, out->outPixelFormat, out->colorMatrix, buffer) ? need : 0;
}

}  // namespace codec_interface
