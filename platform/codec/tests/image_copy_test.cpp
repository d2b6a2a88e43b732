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
