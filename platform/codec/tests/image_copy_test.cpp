#include <gtest/gtest.h>

#include "codec/codec_interface.h"
#include "codec/tests/test_streams.h"

using namespace codec_interface;

namespace {

// A record that points at a known picture, as a decoder would hand it out.
CVideoDecodeOutParam RecordOf(codec_test::Yuv& p, int outFormat, int width, int height) {
    CVideoDecodeOutParam out;
    out.count = 1;
    out.pixelFormat = kPixelI420;
    out.outPixelFormat = outFormat;
    out.planeWidth = p.width;
    out.planeHeight = p.height;
    out.width = width;
    out.height = height;
    out.pictures[0].data[0] = p.y.data();
    out.pictures[0].data[1] = p.u.data();
    out.pictures[0].data[2] = p.v.data();
    out.pictures[0].linesize[0] = p.width;
    out.pictures[0].linesize[1] = out.pictures[0].linesize[2] = p.width / 2;
    return out;
}

struct Rgb { int r, g, b; };
// The quadrants' colours in RGB (BT.601 limited range to full range).
const Rgb kQuadrantRgb[4] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

}  // namespace

TEST(ImageCopy, BufferSizes) {
    struct Case { int format, w, h, bytes; };
    const Case cases[] = {
        {kPixelBGRA, 720, 1280, 720 * 1280 * 4}, {kPixelI420, 720, 1280, 720 * 1280 * 3 / 2},
        {kPixelNV12, 720, 1280, 720 * 1280 * 3 / 2}, {kPixelBGR24, 405, 720, 405 * 720 * 3},
        {kPixelYUYV, 405, 720, 406 * 2 * 720}, {kPixelI420, 405, 719, 405 * 719 + 2 * 203 * 360},
        {kPixelHardware, 720, 1280, 0}, {5, 720, 1280, 0}, {kPixelBGRA, 0, 1280, 0}, {kPixelBGRA, -4, 4, 0},
        {kPixelBGRA, 65536, 65536, 0},  // above the cap, and beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(ICodecInterface::ImageGetBufferSize(c.format, c.w, c.h), c.bytes) << c.format << " " << c.w;
}

TEST(ImageCopy, EveryFormatOfAKnownPicture) {
    codec_test::Yuv picture = codec_test::Quadrants(64, 32);
    for (int format : {kPixelBGRA, kPixelBGR24, kPixelI420, kPixelNV12, kPixelYUYV}) {
        for (auto [w, h] : {std::pair{64, 32}, std::pair{32, 16}}) {
            SCOPED_TRACE(std::to_string(format) + " at " + std::to_string(w));
            const CVideoDecodeOutParam out = RecordOf(picture, format, w, h);
            const int size = ICodecInterface::ImageGetBufferSize(format, w, h);
            std::vector<uint8_t> buf(size_t(size) + 1, 0xAB);
            EXPECT_EQ(ICodecInterface::ImageCopyToBuffer(buf.data(), size - 1, &out, 0), 0) << "too small";
            ASSERT_EQ(ICodecInterface::ImageCopyToBuffer(buf.data(), size, &out, 0), size);
            EXPECT_EQ(buf[size_t(size)], 0xAB) << "nothing beyond the picture";
            // The centre pixel of each quadrant.
            for (int q = 0; q < 4; ++q) {
                const int x = (q % 2) * w / 2 + w / 4, y = (q / 2) * h / 2 + h / 4;
                const size_t luma = size_t(y) * w + x, chroma = size_t(y / 2) * (w / 2) + x / 2;
                const uint8_t qy = picture.y[size_t((q / 2) * 16 + 8) * 64 + (q % 2) * 32 + 16];
                const uint8_t qu = picture.u[size_t((q / 2) * 8 + 4) * 32 + (q % 2) * 16 + 8];
                const uint8_t qv = picture.v[size_t((q / 2) * 8 + 4) * 32 + (q % 2) * 16 + 8];
                switch (format) {
                case kPixelBGRA:
                case kPixelBGR24: {
                    const int bpp = format == kPixelBGRA ? 4 : 3;
                    const uint8_t* px = &buf[luma * bpp];
                    EXPECT_NEAR(px[0], kQuadrantRgb[q].b, 6) << q;
                    EXPECT_NEAR(px[1], kQuadrantRgb[q].g, 6) << q;
                    EXPECT_NEAR(px[2], kQuadrantRgb[q].r, 6) << q;
                    if (bpp == 4) {
                        EXPECT_EQ(px[3], 255);
                    }
                    break;
                }
                case kPixelI420:
                    EXPECT_EQ(buf[luma], qy);
                    EXPECT_EQ(buf[size_t(w) * h + chroma], qu);
                    EXPECT_EQ(buf[size_t(w) * h + size_t(w / 2) * (h / 2) + chroma], qv);
                    break;
                case kPixelNV12:
                    EXPECT_EQ(buf[luma], qy);
                    EXPECT_EQ(buf[size_t(w) * h + chroma * 2], qu);
                    EXPECT_EQ(buf[size_t(w) * h + chroma * 2 + 1], qv);
                    break;
                case kPixelYUYV: {
                    const uint8_t* pair = &buf[(size_t(y) * w + (x & ~1)) * 2];
                    EXPECT_EQ(pair[0], qy);
                    EXPECT_EQ(pair[1], qu);
                    EXPECT_EQ(pair[3], qv);
                    break;
                }
                }
            }
        }
    }
}

TEST(ImageCopy, NV12PlanesAndRefusals) {
    codec_test::Yuv picture = codec_test::Quadrants(16, 16);
    // The same picture as NV12 planes, as a hardware decoder reads them back.
    std::vector<uint8_t> uv(picture.u.size() * 2);
    for (size_t i = 0; i < picture.u.size(); ++i) {
        uv[2 * i] = picture.u[i];
        uv[2 * i + 1] = picture.v[i];
    }
    CVideoDecodeOutParam out = RecordOf(picture, kPixelI420, 16, 16);
    out.pixelFormat = kPixelHardware;
    out.pictures[0].data[1] = uv.data();
    out.pictures[0].linesize[1] = 16;
    std::vector<uint8_t> buf(16 * 16 * 3 / 2);
    ASSERT_EQ(ICodecInterface::ImageCopyToBuffer(buf.data(), int(buf.size()), &out, 0), int(buf.size()));
    std::vector<uint8_t> expected = picture.y;
    expected.insert(expected.end(), picture.u.begin(), picture.u.end());
    expected.insert(expected.end(), picture.v.begin(), picture.v.end());
    EXPECT_EQ(buf, expected);

    EXPECT_EQ(ICodecInterface::ImageCopyToBuffer(buf.data(), int(buf.size()), &out, 1), 0) << "no second picture";
    EXPECT_EQ(ICodecInterface::ImageCopyToBuffer(buf.data(), int(buf.size()), &out, -1), 0);
    EXPECT_EQ(ICodecInterface::ImageCopyToBuffer(nullptr, int(buf.size()), &out, 0), 0);
    out.outPixelFormat = kPixelHardware;
    EXPECT_EQ(ICodecInterface::ImageCopyToBuffer(buf.data(), int(buf.size()), &out, 0), 0);
}

namespace {

// A picture with detail everywhere (so that any row or column read from the wrong place
// shows) in planes whose rows are longer than the picture, as a decoder's are.
struct Textured {
    int width, height, stride, chromaStride;
    std::vector<uint8_t> y, u, v, uv;
    Textured(int w, int h) : width(w), height(h), stride(w + 37), chromaStride((w + 1) / 2 + 19) {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        y.assign(size_t(stride) * h, 0);
        u.assign(size_t(chromaStride) * ch, 0);
        v.assign(size_t(chromaStride) * ch, 0);
        uv.assign(size_t(chromaStride) * 2 * ch, 0);
        uint32_t seed = 12345;
        auto noise = [&] { return (seed = seed * 1103515245u + 12345u) >> 27; };
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) y[size_t(r) * stride + c] = uint8_t(16 + (r * 7 + c * 3) % 200 + noise());
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) {
                u[size_t(r) * chromaStride + c] = uint8_t(40 + (r * 5 + c) % 170 + noise());
                v[size_t(r) * chromaStride + c] = uint8_t(200 - (r + c * 4) % 170 - noise());
                uv[size_t(r) * chromaStride * 2 + 2 * c] = u[size_t(r) * chromaStride + c];
                uv[size_t(r) * chromaStride * 2 + 2 * c + 1] = v[size_t(r) * chromaStride + c];
            }
    }
    CVideoDecodeOutParam Record(bool nv12, int outWidth, int outHeight) {
        CVideoDecodeOutParam out;
        out.count = 1;
        out.pixelFormat = nv12 ? kPixelNV12 : kPixelI420;
        out.outPixelFormat = kPixelBGRA;
        out.planeWidth = width;
        out.planeHeight = height;
        out.width = outWidth;
        out.height = outHeight;
        out.colorMatrix = kMatrixBt709;
        out.pictures[0].data[0] = y.data();
        out.pictures[0].linesize[0] = stride;
        if (nv12) {
            out.pictures[0].data[1] = uv.data();
            out.pictures[0].linesize[1] = chromaStride * 2;
        } else {
            out.pictures[0].data[1] = u.data();
            out.pictures[0].data[2] = v.data();
            out.pictures[0].linesize[1] = out.pictures[0].linesize[2] = chromaStride;
        }
        return out;
    }
};

}  // namespace

// A picture written a band of rows at a time, in any split, is the picture written whole:
// bands that start on odd rows share their chroma row with the band before them.
TEST(ImageCopyRows, BandsMakeThePictureWrittenWhole) {
    struct Case {
        const char* name;
        int srcW, srcH, dstW, dstH;
        bool nv12;
    };
    const Case cases[] = {
        {"the phone window's view", 720, 1280, 405, 720, false},
        {"the view from NV12 planes", 720, 1280, 405, 720, true},
        {"odd sizes both sides", 721, 1279, 404, 719, false},
        {"odd sizes from NV12", 641, 361, 333, 187, true},
        {"unscaled, odd height", 96, 161, 96, 161, false},
        {"unscaled NV12, odd width", 73, 127, 73, 127, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Textured picture(c.srcW, c.srcH);
        const CVideoDecodeOutParam out = picture.Record(c.nv12, c.dstW, c.dstH);
        ASSERT_TRUE(ICodecInterface::ImageRowsSupported(&out));
        const int size = c.dstW * c.dstH * 4;
        std::vector<uint8_t> whole(static_cast<size_t>(size));
        ASSERT_EQ(ICodecInterface::ImageCopyToBuffer(whole.data(), size, &out, 0), size);
        // Splits: one band, three as a pool of threads makes them, uneven ones starting on odd
        // rows, and every row alone.
        const int third = c.dstH / 3;
        const std::vector<std::vector<int>> splits = {
            {c.dstH},
            {third, third, c.dstH - 2 * third},
            {1, 6, 3, c.dstH - 10},
            std::vector<int>(size_t(c.dstH), 1),
        };
        for (const auto& split : splits) {
            SCOPED_TRACE("bands: " + std::to_string(split.size()));
            std::vector<uint8_t> banded(size_t(size) + 16, 0x5A);
            int row = 0;
            for (int rows : split) {
                ASSERT_EQ(ICodecInterface::ImageCopyRowsToBuffer(banded.data(), size, &out, 0, row, rows),
                          rows * c.dstW * 4)
                    << "rows from " << row;
                row += rows;
            }
            for (size_t i = size_t(size); i < banded.size(); ++i) ASSERT_EQ(banded[i], 0x5A) << "beyond the picture";
            banded.resize(size_t(size));
            if (banded != whole) {
                size_t at = 0;
                while (banded[at] == whole[at]) ++at;
                FAIL() << "first difference at row " << at / 4 / size_t(c.dstW) << " column "
                       << at / 4 % size_t(c.dstW);
            }
        }
    }
}

TEST(ImageCopyRows, WhatCannotBeWrittenByRowsIsRefused) {
    Textured picture(720, 1280);
    struct Case {
        const char* name;
        int dstW, dstH, format;
    };
    // libyuv scales these with filters of their own, which rows cannot reproduce; the caller
    // writes them whole.
    const Case refused[] = {
        {"scaled up", 1080, 1920, kPixelBGRA},      {"a half", 360, 640, kPixelBGRA},
        {"three eighths", 270, 480, kPixelBGRA},    {"three quarters", 540, 960, kPixelBGRA},
        {"the width alone", 405, 1280, kPixelBGRA}, {"not BGRA", 405, 720, kPixelI420},
    };
    for (const Case& c : refused) {
        CVideoDecodeOutParam out = picture.Record(false, c.dstW, c.dstH);
        out.outPixelFormat = c.format;
        EXPECT_FALSE(ICodecInterface::ImageRowsSupported(&out)) << c.name;
        std::vector<uint8_t> buf(size_t(c.dstW) * c.dstH * 4);
        EXPECT_EQ(ICodecInterface::ImageCopyRowsToBuffer(buf.data(), int(buf.size()), &out, 0, 0, 2), 0) << c.name;
    }
    const CVideoDecodeOutParam out = picture.Record(false, 405, 720);
    const int size = 405 * 720 * 4;
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    const struct {
        int first, rows, size, index;
    } bad[] = {{-1, 2, size, 0}, {719, 2, size, 0}, {0, 0, size, 0}, {0, 720, size - 1, 0}, {0, 2, size, 1}};
    for (const auto& b : bad)
        EXPECT_EQ(ICodecInterface::ImageCopyRowsToBuffer(buf.data(), b.size, &out, b.index, b.first, b.rows), 0)
            << b.first << " " << b.rows;
    EXPECT_EQ(ICodecInterface::ImageCopyRowsToBuffer(buf.data(), size, &out, 0, 718, 2), 2 * 405 * 4);
}
