#include <gtest/gtest.h>

#include <mutex>

#include "base/log.h"
#include "codec/codec_interface.h"
#include "codec/probe_sample.h"
#include "codec/tests/test_streams.h"
#include "testsupport/process_threads.h"

using namespace codec_interface;

namespace {

std::shared_ptr<ICodecInterface> OpenDecoder(int type, int pixelFormat, int width = 0, int height = 0) {
    auto codec = ICodecInterface::Create(type);
    if (!codec) return nullptr;
    const CVideoCodecParam param{pixelFormat, width, height, 1};
    return codec->init(type, &param) == 0 ? codec : nullptr;
}

int Decode(ICodecInterface& codec, const std::string& packet, CVideoDecodeOutParam* out) {
    return codec.decode(reinterpret_cast<const uint8_t*>(packet.data()), static_cast<int>(packet.size()), out);
}

// Lines the process logger wrote while the object lives.
class LogLines {
public:
    LogLines() {
        base::IBaseLogInterface::GetLogInstance()->SetSink([this](int level, int, const std::string& text) {
            std::lock_guard l(mu_);
            lines_.emplace_back(level, text);
        });
    }
    ~LogLines() { base::IBaseLogInterface::GetLogInstance()->SetSink(nullptr); }
    std::vector<std::pair<int, std::string>> lines() {
        std::lock_guard l(mu_);
        return lines_;
    }

private:
    std::mutex mu_;
    std::vector<std::pair<int, std::string>> lines_;
};

}  // namespace

TEST(CodecCreate, KnowsItsTypes) {
    for (int type : {0, 1, 3, 4, 6, 8, 16, 17}) EXPECT_NE(ICodecInterface::Create(type), nullptr) << type;
    for (int type : {-1, 2, 5, 7, 18}) EXPECT_EQ(ICodecInterface::Create(type), nullptr) << type;
}

TEST(ProbeSample, IsParameterSetsAndOneKeyPictureThatDecodesInOneCall) {
    const std::string sample(reinterpret_cast<const char*>(kProbeSample), sizeof kProbeSample);
    const auto nals = codec_test::SplitNals(sample);
    ASSERT_EQ(nals.size(), 3u);
    const int types[] = {7, 8, 5};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(nals[i].payload - nals[i].start, 4u) << "four-byte start code";
        EXPECT_EQ(sample[nals[i].payload] & 0x1F, types[i]);
    }
    CSeqParameterSet sps;
    ASSERT_TRUE(ICodecInterface::H264DecodeSeqParameterSet(kProbeSample, sizeof kProbeSample, &sps));
    EXPECT_EQ(sps.profile, 100);  // High
    EXPECT_EQ(sps.level, 40);
    EXPECT_EQ(sps.chromaFormat, 1);
    EXPECT_EQ(sps.width, kProbeSampleWidth);
    EXPECT_EQ(sps.height, kProbeSampleHeight);

    auto codec = OpenDecoder(kCodecH264Decoder, kPixelI420);
    ASSERT_TRUE(codec);
    CVideoDecodeOutParam out;
    ASSERT_EQ(Decode(*codec, sample, &out), 1);
    EXPECT_EQ(out.pixelFormat, kPixelI420);
    EXPECT_EQ(out.width, 144);
    EXPECT_EQ(out.height, 256);
}

TEST(ProbeSample, HardwareDecoderWithoutHardwareDecodesInSoftwareAndSaysSo) {
    LogLines log;
    auto codec = OpenDecoder(kCodecH264HardwareDecoder, kPixelHardware);
    ASSERT_TRUE(codec);
    const CVideoCodecParam again{kPixelHardware, 0, 0, 1};
    ASSERT_EQ(codec->init(kCodecH264HardwareDecoder, &again), 0);  // a decoder set up again says it once
    CVideoDecodeOutParam out;
    ASSERT_EQ(codec->decode(kProbeSample, sizeof kProbeSample, &out), 1);
    if (out.pixelFormat == kPixelHardware) GTEST_SKIP() << "this machine decodes H.264 in hardware";
    EXPECT_EQ(out.pixelFormat, kPixelI420);
    int warnings = 0;
    for (const auto& [level, text] : log.lines())
        if (text.find("[CODEC]") != std::string::npos && text.find("software") != std::string::npos) {
            EXPECT_EQ(level, 40);
            ++warnings;
        }
    EXPECT_EQ(warnings, 1);
}

TEST(VideoDecoder, EveryAccessUnitGivesItsPictureInTheSameCall) {
    for (auto [encoder, type] : {std::pair{"libx264", kCodecH264Decoder}, std::pair{"libx265", kCodecH265Decoder},
                                 std::pair{"libx265", kCodecH265HardwareDecoder}}) {
        SCOPED_TRACE(encoder);
        const auto packets = codec_test::EncodeVideo(encoder, 320, 576, 12);
        ASSERT_EQ(packets.size(), 12u);
        auto codec = OpenDecoder(type, kPixelBGRA);
        ASSERT_TRUE(codec);
        for (size_t i = 0; i < packets.size(); ++i) {
            CVideoDecodeOutParam out;
            ASSERT_EQ(Decode(*codec, packets[i], &out), 1) << i;
            EXPECT_EQ(out.width, 320);
            EXPECT_EQ(out.height, 576);
            EXPECT_EQ(out.outPixelFormat, kPixelBGRA);
            if (i == 4) {
                // An empty or missing packet is refused and does not end the stream.
                EXPECT_LT(codec->decode(nullptr, 10, &out), 0);
                EXPECT_LT(codec->decode(reinterpret_cast<const uint8_t*>(""), 0, &out), 0);
            }
        }
        // Garbage costs that packet only.
        CVideoDecodeOutParam out;
        EXPECT_LE(Decode(*codec, std::string("\0\0\0\1\x65garbage", 12), &out), 0);
    }
}

TEST(VideoDecoder, OutputSizeScalesWhatIsCopied) {
    const auto packets = codec_test::EncodeVideo("libx264", 720, 1280, 2);
    auto codec = OpenDecoder(kCodecH264Decoder, kPixelBGRA, 360, 640);
    ASSERT_TRUE(codec);
    CVideoDecodeOutParam out;
    ASSERT_EQ(Decode(*codec, packets[0], &out), 1);
    EXPECT_EQ(out.width, 360);
    EXPECT_EQ(out.height, 640);
    EXPECT_EQ(out.planeWidth, 720);
    std::vector<uint8_t> bgra(size_t(ICodecInterface::ImageGetBufferSize(kPixelBGRA, 360, 640)));
    ASSERT_EQ(ICodecInterface::ImageCopyToBuffer(bgra.data(), int(bgra.size()), &out, 0), int(bgra.size()));
    // The bottom-right quadrant is blue: B high, R low.
    const uint8_t* px = &bgra[(size_t(480) * 360 + 270) * 4];
    EXPECT_GT(px[0], 200);
    EXPECT_LT(px[2], 40);

    const CVideoSize back{0, 0};
    EXPECT_EQ(codec->setOutputSize(&back), 0);
    ASSERT_EQ(Decode(*codec, packets[1], &out), 1);
    EXPECT_EQ(out.width, 720);
    EXPECT_EQ(out.height, 1280);
    const CVideoSize bad{-5, 10};
    EXPECT_NE(codec->setOutputSize(&bad), 0);
}

namespace {

std::vector<std::vector<char>> DecodeAllToBgra(ICodecInterface& codec, const std::vector<std::string>& packets) {
    std::vector<std::vector<char>> pictures;
    for (const auto& packet : packets) {
        CVideoDecodeOutParam out;
        if (Decode(codec, packet, &out) != 1) return pictures;
        const int size = ICodecInterface::ImageGetBufferSize(kPixelBGRA, out.width, out.height);
        std::vector<char> bgra(static_cast<size_t>(size));
        if (ICodecInterface::ImageCopyToBuffer(reinterpret_cast<uint8_t*>(bgra.data()), size, &out, 0) != size)
            return pictures;
        pictures.push_back(std::move(bgra));
    }
    return pictures;
}

}  // namespace

// A stream in four slices a picture, decoded on four slice threads: the same pictures as on
// one, each out of the call that fed it, the threads there while the decoder is open.
TEST(VideoDecoder, SliceThreadsDecodeAPicturesSlicesToTheSamePicture) {
    const auto packets = codec_test::EncodeVideo("libx264", 720, 1280, 6, 4);
    ASSERT_EQ(packets.size(), 6u);
    auto single = OpenDecoder(kCodecH264Decoder, kPixelBGRA);
    ASSERT_TRUE(single);
    const int before = testsupport::ThreadCount();
    auto codec = ICodecInterface::Create(kCodecH264Decoder);
    ASSERT_TRUE(codec);
    CVideoCodecParam param{kPixelBGRA, 0, 0, 1};
    param.sliceThreads = 4;
    ASSERT_EQ(codec->init(kCodecH264Decoder, &param), 0);
    EXPECT_GE(testsupport::ThreadCount(), before + 3);
    const auto sliced = DecodeAllToBgra(*codec, packets);
    ASSERT_EQ(sliced.size(), packets.size());
    EXPECT_EQ(sliced, DecodeAllToBgra(*single, packets));
    codec->uninit();
    EXPECT_EQ(testsupport::ThreadCount(), before);
}
