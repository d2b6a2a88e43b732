#include <gtest/gtest.h>
#include <libyuv.h>

#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "codec/codec_interface.h"
#include "codec/tests/test_streams.h"

using namespace codec_interface;

namespace {

constexpr uint8_t kMarkY = 235, kBackY = 16;

// A dark picture with a white square of `mark` pixels in its top-left corner, in I420.
std::vector<uint8_t> MarkedI420(int width, int height, int mark) {
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    std::vector<uint8_t> p(size_t(width) * height + 2 * size_t(cw) * ch, 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p[size_t(y) * width + x] = (x < mark && y < mark) ? kMarkY : kBackY;
    return p;
}

// The same picture in one of the camera's input formats.
std::vector<uint8_t> MarkedPicture(int format, int width, int height, int mark) {
    const std::vector<uint8_t> i420 = MarkedI420(width, height, mark);
    if (format == kPixelI420) return i420;
    const int cw = (width + 1) / 2;
    const uint8_t* y = i420.data();
    const uint8_t* u = y + size_t(width) * height;
    const uint8_t* v = u + size_t(cw) * ((height + 1) / 2);
    std::vector<uint8_t> out(size_t(ICodecInterface::ImageGetBufferSize(format, width, height)));
    switch (format) {
        case kPixelNV12:
            libyuv::I420ToNV12(y, width, u, cw, v, cw, out.data(), width, out.data() + size_t(width) * height, cw * 2,
                               width, height);
            break;
        case kPixelYUYV:
            libyuv::I420ToYUY2(y, width, u, cw, v, cw, out.data(), width * 2, width, height);
            break;
        case kPixelBGR24:
            libyuv::I420ToRGB24(y, width, u, cw, v, cw, out.data(), width * 3, width, height);
            break;
    }
    return out;
}

std::shared_ptr<ICodecInterface> OpenVideoDecoder(int type) {
    auto codec = ICodecInterface::Create(type);
    const CVideoCodecParam param{kPixelI420, 0, 0, 1};
    return codec && codec->init(type, &param) == 0 ? codec : nullptr;
}

// The decoded picture as I420 at its own size.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> i420;
    uint8_t LumaAt(int x, int y) const { return i420[size_t(y) * width + x]; }
    // Which corners are bright, sampled an eighth of the picture in from each: TL, TR, BL, BR.
    std::string Corners() const {
        const int dx = width / 8, dy = height / 8;
        std::string s;
        for (auto [x, y] :
             {std::pair{dx, dy}, {width - 1 - dx, dy}, {dx, height - 1 - dy}, {width - 1 - dx, height - 1 - dy}})
            s += LumaAt(x, y) > 128 ? 'X' : '.';
        return s;
    }
};

bool DecodeInto(ICodecInterface& decoder, const uint8_t* data, int size, Picture* picture) {
    CVideoDecodeOutParam out;
    if (decoder.decode(data, size, &out) < 1) return false;
    picture->width = out.width;
    picture->height = out.height;
    picture->i420.resize(size_t(ICodecInterface::ImageGetBufferSize(kPixelI420, out.width, out.height)));
    return ICodecInterface::ImageCopyToBuffer(picture->i420.data(), int(picture->i420.size()), &out, 0) ==
           int(picture->i420.size());
}

CVideoEncodeParam CameraParam(int format, int inW, int inH, int outW, int outH, const char* filter) {
    CVideoEncodeParam p;
    p.inPixelFormat = format;
    p.outWidth = outW;
    p.outHeight = outH;
    p.bitrate = 1048576;
    p.frameRate = 25;
    p.keyInterval = 5;
    p.inWidth = inW;
    p.inHeight = inH;
    std::snprintf(p.filter, sizeof p.filter, "%s", filter);
    return p;
}

int NalType(const CEncodeOutParam::Packet& p) {
    const auto nals = codec_test::SplitNals(std::string(reinterpret_cast<const char*>(p.data), size_t(p.size)));
    return nals.empty() ? -1 : p.data[nals[0].payload] & 0x1F;
}

}  // namespace

// A 1280 x 720 camera picture, marked top-left, turned and cropped by the filter and scaled to
// the asked size: the marker shows in the corner each transpose moves it to.
TEST(CameraEncoder, DecodesAtTheAskedSizeWithTheMarkerWhereTheTransposePutsIt) {
    struct Case {
        int format;
        const char* filter;
        int outW, outH;
        const char* corners;  // TL TR BL BR
    } cases[] = {
        {kPixelNV12, "transpose=0,crop=720:960:0:160", 480, 640, "X..."},
        {kPixelNV12, "transpose=1,crop=720:960:0:160", 480, 640, ".X.."},
        {kPixelYUYV, "transpose=2,crop=720:960:0:160", 480, 640, "..X."},
        {kPixelBGR24, "transpose=3,crop=720:960:0:160", 480, 640, "...X"},
        {kPixelI420, "transpose=3,crop=720:1280:0:0", 720, 1280, "...X"},
        {kPixelNV12, "", 640, 360, "X..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        auto encoder = ICodecInterface::Create(kCodecH264Encoder);
        const CVideoEncodeParam param = CameraParam(c.format, 1280, 720, c.outW, c.outH, c.filter);
        ASSERT_EQ(encoder->init(kCodecH264Encoder, &param), 0);
        auto decoder = OpenVideoDecoder(kCodecH264Decoder);
        ASSERT_TRUE(decoder);
        const std::vector<uint8_t> picture = MarkedPicture(c.format, 1280, 720, 320);
        for (int i = 0; i < 6; ++i) {
            CEncodeOutParam out;
            // Without delay: every picture leaves as one packet of the same call.
            ASSERT_EQ(encoder->encode(picture.data(), int(picture.size()), &out), 1) << i;
            const auto& packet = out.packets[0];
            // Parameter sets lead every key picture (key interval 5: pictures 0 and 5).
            EXPECT_EQ(packet.key, i % 5 == 0) << i;
            EXPECT_EQ(NalType(packet) == 7, i % 5 == 0) << i;
            Picture decoded;
            ASSERT_TRUE(DecodeInto(*decoder, packet.data, packet.size, &decoded)) << i;
            EXPECT_EQ(decoded.width, c.outW);
            EXPECT_EQ(decoded.height, c.outH);
            EXPECT_EQ(decoded.Corners(), c.corners) << i;
        }
    }
}

TEST(CameraEncoder, RefusesBadSetUpsAndShortPictures) {
    auto encoder = ICodecInterface::Create(kCodecH264Encoder);
    for (CVideoEncodeParam bad :
         {CameraParam(kPixelBGRA, 1280, 720, 480, 640, ""), CameraParam(kPixelNV12, 0, 720, 480, 640, ""),
          CameraParam(kPixelNV12, 1280, 720, 480, -640, ""),
          CameraParam(kPixelNV12, 1280, 720, 480, 640, "no_such_filter=1")})
        EXPECT_EQ(encoder->init(kCodecH264Encoder, &bad), -1) << bad.filter;
    EXPECT_EQ(encoder->init(kCodecH264Encoder, static_cast<const CVideoEncodeParam*>(nullptr)), -1);
    CEncodeOutParam out;
    const std::vector<uint8_t> picture = MarkedPicture(kPixelNV12, 1280, 720, 320);
    EXPECT_EQ(encoder->encode(picture.data(), int(picture.size()), &out), -1) << "not initialised";
    const CVideoEncodeParam param = CameraParam(kPixelNV12, 1280, 720, 480, 640, "");
    ASSERT_EQ(encoder->init(kCodecH264Encoder, &param), 0);
    EXPECT_EQ(encoder->encode(picture.data(), int(picture.size()) - 1, &out), -1);
    EXPECT_EQ(encoder->encode(picture.data(), int(picture.size()), &out), 1);
}

TEST(PictureDecoder, DecodesJpegToI420) {
    const int width = 640, height = 480;
    const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    ASSERT_TRUE(mjpeg);
    AVCodecContext* ctx = avcodec_alloc_context3(mjpeg);
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
    ctx->time_base = {1, 25};
    ASSERT_EQ(avcodec_open2(ctx, mjpeg, nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    frame->format = ctx->pix_fmt;
    frame->width = width;
    frame->height = height;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    const std::vector<uint8_t> i420 = MarkedI420(width, height, 160);
    libyuv::I420Copy(i420.data(), width, i420.data() + width * height, width / 2, i420.data() + width * height * 5 / 4,
                     width / 2, frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                     frame->linesize[2], width, height);
    AVPacket* packet = av_packet_alloc();
    ASSERT_EQ(avcodec_send_frame(ctx, frame), 0);
    ASSERT_EQ(avcodec_receive_packet(ctx, packet), 0);

    auto decoder = OpenVideoDecoder(kCodecPictureDecoder);
    ASSERT_TRUE(decoder);
    Picture decoded;
    ASSERT_TRUE(DecodeInto(*decoder, packet->data, packet->size, &decoded));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_EQ(decoded.Corners(), "X...");
    const uint8_t junk[] = {0xFF, 0xD8, 0x00, 0x01, 0x02};
    CVideoDecodeOutParam out;
    EXPECT_LE(decoder->decode(junk, sizeof junk, &out), 0);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
}

// Captured sound of any of the formats and rates leaves as 20 ms Opus packets at 48000 Hz
// that decode to the tone.
TEST(MicrophoneEncoder, EncodesCapturedSoundAs20MsOpusFrames) {
    struct Case {
        int format, rate, channels;
    } cases[] = {{kSampleS16, 44100, 1}, {kSampleS32, 48000, 2}, {kSampleU8, 8000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.rate << " " << c.channels);
        auto encoder = ICodecInterface::Create(kCodecAudioEncoder);
        const int bits = c.format == kSampleU8 ? 8 : c.format == kSampleS16 ? 16 : 32;
        const CAudioCodecParam param{c.rate, 48000, c.channels, c.channels, bits, 64000, c.format, -1};
        ASSERT_EQ(encoder->init(kCodecAudioEncoder, &param), 0);
        auto decoder = ICodecInterface::Create(kCodecAudioDecoder);
        const CAudioCodecParam dparam{48000, 48000, c.channels, c.channels, 0, 0, -1, kSampleS16};
        ASSERT_EQ(decoder->init(kCodecAudioDecoder, &dparam), 0);

        const int chunk = c.rate / 50;  // what a capture source hands over at a time
        const int bytes = bits / 8;
        int packets = 0;
        double energy = 0;
        for (int n = 0; n < 50; ++n) {  // one second
            std::vector<uint8_t> sound(size_t(chunk) * c.channels * bytes);
            for (int i = 0; i < chunk; ++i) {
                const double s = 0.5 * std::sin(2 * M_PI * 440 * double(n * chunk + i) / c.rate);
                for (int ch = 0; ch < c.channels; ++ch) {
                    uint8_t* at = &sound[(size_t(i) * c.channels + ch) * bytes];
                    if (bits == 8)
                        *at = uint8_t(128 + 127 * s);
                    else if (bits == 16) {
                        const int16_t v = int16_t(32767 * s);
                        std::memcpy(at, &v, 2);
                    } else {
                        const int32_t v = int32_t(2147483647.0 * s);
                        std::memcpy(at, &v, 4);
                    }
                }
            }
            CEncodeOutParam out;
            const int r = encoder->encode(sound.data(), int(sound.size()), &out);
            ASSERT_GE(r, 0);
            for (const auto& p : out.packets) {
                ++packets;
                ASSERT_GT(p.size, 0);
                EXPECT_EQ((p.data[0] >> 2) & 1, c.channels == 2 ? 1 : 0) << "the stereo bit of the packet";
                CAudioDecodeOutParam decoded;
                ASSERT_EQ(decoder->decode(p.data, p.size, &decoded), 1);
                ASSERT_EQ(decoded.blocks[0].size, 960 * c.channels * 2) << "20 ms at 48000 Hz";
                if (packets > 10) {
                    const auto* s = reinterpret_cast<const int16_t*>(decoded.blocks[0].data);
                    for (int i = 0; i < 960 * c.channels; ++i) energy += double(s[i]) * s[i];
                }
            }
        }
        EXPECT_GE(packets, 47);
        EXPECT_LE(packets, 50);
        EXPECT_GT(std::sqrt(energy / ((packets - 10) * 960.0 * c.channels)), 4000) << "the tone, not silence";
    }
}

TEST(MicrophoneEncoder, RefusesBadSetUpsAndPartSamples) {
    auto encoder = ICodecInterface::Create(kCodecAudioEncoder);
    const CAudioCodecParam bad[] = {{48000, 48000, 1, 1, 16, 64000, 7, -1},
                                    {48000, 48000, 3, 3, 16, 64000, kSampleS16, -1},
                                    {0, 48000, 1, 1, 16, 64000, kSampleS16, -1},
                                    {48000, 44100, 1, 1, 16, 64000, kSampleS16, -1}};
    for (const CAudioCodecParam& p : bad) EXPECT_EQ(encoder->init(kCodecAudioEncoder, &p), -1);
    const CAudioCodecParam good{48000, 48000, 2, 2, 16, 64000, kSampleS16, -1};
    ASSERT_EQ(encoder->init(kCodecAudioEncoder, &good), 0);
    std::vector<uint8_t> sound(960 * 4 + 2);
    CEncodeOutParam out;
    EXPECT_EQ(encoder->encode(sound.data(), int(sound.size()), &out), -1) << "half a sample frame";
    EXPECT_GE(encoder->encode(sound.data(), 960 * 4, &out), 0);
}
