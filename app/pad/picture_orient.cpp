#include "pad/picture_orient.h"

#include <libyuv/planar_functions.h>
#include <libyuv/rotate_argb.h>
#include <libyuv/scale_argb.h>

namespace {

constexpr int kMaxSide = 4096;

libyuv::RotationMode RotationFor(int orientation, int rotation) {
    if (orientation == 1) return rotation == 3 ? libyuv::kRotate180 : libyuv::kRotate0;
    return rotation == 3 ? libyuv::kRotate90 : libyuv::kRotate270;
}

// Copies or turns the picture into `dst` (rows of `dstStride` bytes).
void Orient(const uint32_t* pixels, int width, int height, libyuv::RotationMode mode, uint8_t* dst, int dstStride) {
    const auto* src = reinterpret_cast<const uint8_t*>(pixels);
    if (mode == libyuv::kRotate0) {
        libyuv::ARGBCopy(src, width * 4, dst, dstStride, width, height);
    } else {
        libyuv::ARGBRotate(src, width * 4, dst, dstStride, width, height, mode);
    }
}

}  // namespace

bool OrientPicture(const uint32_t* pixels, int width, int height, int orientation, int rotation, int targetWidth,
                   int targetHeight, ui::Bitmap& out, std::vector<uint32_t>& scratch) {
    if (pixels == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    int bw = 0;
    int bh = 0;
    OrientedSize(width, height, orientation, &bw, &bh);
    if (targetWidth < 1 || targetHeight < 1 || targetWidth > kMaxSide || targetHeight > kMaxSide) {
        targetWidth = bw;
        targetHeight = bh;
    }
    if (out.GetWidth() != targetWidth || out.GetHeight() != targetHeight) {
        out = ui::Bitmap(targetWidth, targetHeight);
        if (out.IsEmpty()) return false;
    }
    const libyuv::RotationMode mode = RotationFor(orientation, rotation);
    if (bw == targetWidth && bh == targetHeight) {
        Orient(pixels, width, height, mode, out.GetBits(), out.GetStride());
    } else {
        scratch.resize(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
        Orient(pixels, width, height, mode, reinterpret_cast<uint8_t*>(scratch.data()), bw * 4);
        libyuv::ARGBScale(reinterpret_cast<const uint8_t*>(scratch.data()), bw * 4, bw, bh, out.GetBits(),
                          out.GetStride(), targetWidth, targetHeight, libyuv::kFilterBilinear);
        // The filter rounds down, alpha included; phone pictures are opaque, and a bitmap
        // whose alpha fell short would let the background through.
        for (int y = 0; y < targetHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(out.GetBits() + static_cast<std::ptrdiff_t>(y) * out.GetStride());
            for (int x = 0; x < targetWidth; ++x) row[x] |= 0xFF000000u;
        }
    }
    out.MarkDirty();
    return true;
}
