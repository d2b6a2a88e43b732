// Pictures out of a decoder into the caller's buffer: scaled first (so the conversion runs
// over the smaller picture), then converted, each by libyuv in one pass. A BGRA picture can
// also be written a band of rows at a time, so that a few threads share one picture.
#include <libyuv.h>
#include <libyuv/row.h>
#include <libyuv/scale_row.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "codec/codec_interface.h"
#include "codec/scale_columns.h"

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

// libyuv's bilinear downscale of one plane, a destination row at a time, with the row functions
// libyuv itself picks for it on this processor: every row depends only on its own source rows,
// so a plane written in bands equals the plane libyuv scales whole. Only the geometries that
// libyuv scales this way are taken (Splits); it has faster paths of their own for the others.
#if defined(HAS_INTERPOLATEROW_AVX2) && defined(HAS_INTERPOLATEROW_SSSE3) && defined(HAS_SCALEFILTERCOLS_SSSE3)
constexpr bool kRowScaling = true;
#else
constexpr bool kRowScaling = false;
#endif

class RowScaler {
public:
    RowScaler(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
        : srcWidth_(srcWidth),
          srcHeight_(srcHeight),
          dstWidth_(dstWidth),
          dstHeight_(dstHeight),
          maxY_((srcHeight - 1) << 16) {
        libyuv::ScaleSlope(srcWidth, srcHeight, dstWidth, dstHeight, libyuv::kFilterBilinear, &x_, &y_, &dx_, &dy_);
        y_ = std::min(y_, maxY_);
#if defined(HAS_INTERPOLATEROW_AVX2) && defined(HAS_INTERPOLATEROW_SSSE3) && defined(HAS_SCALEFILTERCOLS_SSSE3)
        if (libyuv::TestCpuFlag(libyuv::kCpuHasSSSE3)) {
            interpolate_ = libyuv::InterpolateRow_Any_SSSE3;
            filterCols_ = libyuv::ScaleFilterCols_SSSE3;
        }
        if (libyuv::TestCpuFlag(libyuv::kCpuHasAVX2)) interpolate_ = libyuv::InterpolateRow_Any_AVX2;
        // The same bytes as libyuv's SSSE3 columns, several times faster: they were over half
        // of a phone window's picture time. The blended row has the slack its loads need.
        if (filterCols_ == libyuv::ScaleFilterCols_SSSE3 && ColumnScaler::Wide(dx_))
            columns_.emplace(dstWidth, x_, dx_);
#endif
    }

    bool Scales(int srcWidth, int srcHeight, int dstWidth, int dstHeight) const {
        return srcWidth == srcWidth_ && srcHeight == srcHeight_ && dstWidth == dstWidth_ && dstHeight == dstHeight_;
    }

    // Whether libyuv scales a plane of these sizes with its plain bilinear downscale.
    static bool Splits(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
        if (!kRowScaling || srcWidth < 2 || srcHeight < 2 || dstWidth < 1 || dstHeight < 1) return false;
        if (dstWidth >= srcWidth || dstHeight >= srcHeight || dstHeight * 3 == srcHeight) return false;
        if (4 * dstWidth == 3 * srcWidth && 4 * dstHeight == 3 * srcHeight) return false;
        if (2 * dstWidth == srcWidth && 2 * dstHeight == srcHeight) return false;
        if (8 * dstWidth == 3 * srcWidth && 8 * dstHeight == 3 * srcHeight) return false;
        return true;
    }

    // The first source row destination row `row` reads; it reads the next one too.
    int SourceRow(int row) const { return Position(row) >> 16; }

    // Destination row `row` from the plane whose row `firstSourceRow` is at `src`.
    void Row(const uint8_t* src, int stride, int firstSourceRow, int row, uint8_t* dst,
             std::vector<uint8_t>& blend) const {
        const int y = Position(row);
        blend.resize(size_t(srcWidth_) + 64);
        interpolate_(blend.data(), src + ptrdiff_t((y >> 16) - firstSourceRow) * stride, stride, srcWidth_,
                     (y >> 8) & 255);
        if (columns_)
            columns_->Scale(dst, blend.data());
        else
            filterCols_(dst, blend.data(), dstWidth_, x_, dx_);
    }

private:
    int Position(int row) const { return int(std::min<int64_t>(int64_t(y_) + int64_t(row) * dy_, maxY_)); }

    int srcWidth_, srcHeight_, dstWidth_, dstHeight_, maxY_;
    int x_ = 0, y_ = 0, dx_ = 0, dy_ = 0;
    void (*interpolate_)(uint8_t*, const uint8_t*, ptrdiff_t, int, int) = libyuv::InterpolateRow_C;
    void (*filterCols_)(uint8_t*, const uint8_t*, int, int, int) = libyuv::ScaleFilterCols_C;
    std::optional<ColumnScaler> columns_;
};

// The scaler of a plane's geometry, kept by the calling thread for its next band: most bands of
// a stream are of one geometry.
const RowScaler& ScalerFor(std::optional<RowScaler>& kept, int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    if (!kept || !kept->Scales(srcWidth, srcHeight, dstWidth, dstHeight))
        kept.emplace(srcWidth, srcHeight, dstWidth, dstHeight);
    return *kept;
}

// A band of an I420 picture's planes, each row of the band's own rows found by its number.
struct PlaneRows {
    const uint8_t* data = nullptr;
    int stride = 0;
    int first = 0;  // the row `data` points at
    const uint8_t* Row(int row) const { return data + ptrdiff_t(row - first) * stride; }
};

}  // namespace

bool ICodecInterface::ImageRowsSupported(const CVideoDecodeOutParam* out) {
    if (!out || out->outPixelFormat != kPixelBGRA || out->planeWidth <= 0 || out->planeHeight <= 0 ||
        ImageGetBufferSize(kPixelBGRA, out->width, out->height) == 0)
        return false;
    if (out->pixelFormat != kPixelI420 && out->pixelFormat != kPixelNV12 && out->pixelFormat != kPixelHardware)
        return false;
    if (out->planeWidth == out->width && out->planeHeight == out->height) return true;
    return RowScaler::Splits(out->planeWidth, out->planeHeight, out->width, out->height) &&
           RowScaler::Splits((out->planeWidth + 1) / 2, (out->planeHeight + 1) / 2, (out->width + 1) / 2,
                             (out->height + 1) / 2);
}

namespace {

// Rows [firstRow, firstRow + rows) of a picture checked by ImageCopyRowsToBuffer.
bool WriteBgraRows(uint8_t* buffer, const CVideoDecodeOutParam* out, const CVideoDecodeOutParam::Picture& p,
                   int firstRow, int rows) {
    const bool nv12 = out->pixelFormat != kPixelI420;
    const int w = out->width, cw = (w + 1) / 2;
    const int srcCw = (out->planeWidth + 1) / 2, srcCh = (out->planeHeight + 1) / 2;
    const int lastRow = firstRow + rows - 1;
    const int firstChroma = firstRow / 2, lastChroma = lastRow / 2;
    const bool scaled = out->planeWidth != w || out->planeHeight != out->height;
    thread_local std::vector<uint8_t> luma, chroma, split, blend;
    thread_local std::optional<RowScaler> keptLuma, keptChroma;

    // The source chroma rows the band reads, split into planes of their own for NV12.
    int srcChromaFirst = firstChroma, srcChromaLast = lastChroma;
    const RowScaler* lumaScaler = nullptr;
    const RowScaler* chromaScaler = nullptr;
    if (scaled) {
        lumaScaler = &ScalerFor(keptLuma, out->planeWidth, out->planeHeight, w, out->height);
        chromaScaler = &ScalerFor(keptChroma, srcCw, srcCh, cw, (out->height + 1) / 2);
        srcChromaFirst = chromaScaler->SourceRow(firstChroma);
        srcChromaLast = std::min(srcCh - 1, chromaScaler->SourceRow(lastChroma) + 1);
    }
    PlaneRows su{p.data[1], p.linesize[1], 0}, sv{p.data[2], p.linesize[2], 0};
    if (nv12) {
        const int n = srcChromaLast - srcChromaFirst + 1;
        split.resize(2 * size_t(srcCw) * size_t(n));
        libyuv::SplitUVPlane(p.data[1] + ptrdiff_t(srcChromaFirst) * p.linesize[1], p.linesize[1], split.data(), srcCw,
                             split.data() + size_t(srcCw) * n, srcCw, srcCw, n);
        su = {split.data(), srcCw, srcChromaFirst};
        sv = {split.data() + size_t(srcCw) * n, srcCw, srcChromaFirst};
    }
    PlaneRows y{p.data[0], p.linesize[0], 0}, u = su, v = sv;
    if (scaled) {
        const int chromaRows = lastChroma - firstChroma + 1;
        luma.resize(size_t(w) * rows);
        chroma.resize(2 * size_t(cw) * chromaRows);
        for (int r = firstRow; r <= lastRow; ++r)
            lumaScaler->Row(p.data[0], p.linesize[0], 0, r, luma.data() + size_t(w) * (r - firstRow), blend);
        uint8_t* du = chroma.data();
        uint8_t* dv = du + size_t(cw) * chromaRows;
        for (int r = firstChroma; r <= lastChroma; ++r) {
            const size_t at = size_t(cw) * (r - firstChroma);
            chromaScaler->Row(su.data, su.stride, su.first, r, du + at, blend);
            chromaScaler->Row(sv.data, sv.stride, sv.first, r, dv + at, blend);
        }
        y = {luma.data(), w, firstRow};
        u = {du, cw, firstChroma};
        v = {dv, cw, firstChroma};
    }
    // libyuv converts rows in pairs that share a chroma row: a band starting on an odd row
    // converts that row alone first.
    const libyuv::YuvConstants* matrix = Matrix(out->colorMatrix);
    auto convert = [&](int from, int count) {
        return libyuv::I420ToARGBMatrix(y.Row(from), y.stride, u.Row(from / 2), u.stride, v.Row(from / 2), v.stride,
                                        buffer + ptrdiff_t(from) * w * 4, w * 4, matrix, w, count) == 0;
    };
    int from = firstRow;
    if (from % 2 == 1) {
        if (!convert(from, 1)) return false;
        ++from;
    }
    return from > lastRow || convert(from, lastRow - from + 1);
}

// Rows are scaled and converted a few at a time, so that the scaled rows are still in the
// nearest cache when they are converted.
constexpr int kRowsAtATime = 16;

}  // namespace

int ICodecInterface::ImageCopyRowsToBuffer(uint8_t* buffer, int size, const CVideoDecodeOutParam* out, int index,
                                           int firstRow, int rows) {
    if (!buffer || !ImageRowsSupported(out) || index < 0 || index >= out->count || index >= kMaxDecodedPictures)
        return 0;
    const int need = ImageGetBufferSize(kPixelBGRA, out->width, out->height);
    if (size < need || rows < 1 || firstRow < 0 || firstRow > out->height - rows) return 0;
    const CVideoDecodeOutParam::Picture& p = out->pictures[index];
    if (!p.data[0] || !p.data[1] || (out->pixelFormat == kPixelI420 && !p.data[2])) return 0;
    const int end = firstRow + rows;
    for (int from = firstRow; from < end;) {
        const int to = std::min(end, (from / kRowsAtATime + 1) * kRowsAtATime);
        if (!WriteBgraRows(buffer, out, p, from, to - from)) return 0;
        from = to;
    }
    return rows * out->width * 4;
}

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
