// The phone's camera and microphone over a fake session, with the real codecs: what is
// encoded, how it is cropped and turned, the stream heads per opening.
#include "capture/synthetic_source.h"
#include "phone_fixture.h"
#include "test_streams.h"

namespace handset_test {
namespace {

using namespace std::chrono_literals;
using capture::CaptureFrameDesc;
using codec_interface::ICodecInterface;

// A source the test pushes frames from, on the test's thread.
class ManualSource final : public capture::ICaptureSource, public std::enable_shared_from_this<ManualSource> {
public:
    explicit ManualSource(CaptureFrameDesc desc) : desc_(desc) {}
    int Start(std::shared_ptr<capture::ICaptureNotify> notify) override {
        notify_ = notify;
        ++starts;
        return 0;
    }
    int Stop(std::shared_ptr<capture::ICaptureNotify>) override {
        notify_.reset();
        ++stops;
        return 0;
    }
    std::shared_ptr<CaptureFrameDesc> Describe(const uint8_t*, int) override {
        return std::make_shared<CaptureFrameDesc>(desc_);
    }
    // Pushes even after a stop, like a frame already under way.
    void Push(const std::vector<uint8_t>& frame, capture::ICaptureNotify& to) {
        to.OnCaptureData(shared_from_this(), frame.data(), int(frame.size()));
    }
    int starts = 0, stops = 0;

private:
    const CaptureFrameDesc desc_;
    std::weak_ptr<capture::ICaptureNotify> notify_;  // held weakly, as sources do
};

class CaptureTest : public PhoneTest {
protected:
    void SetUp() override {
        realCodecs = true;
        PhoneTest::SetUp();
        Playing();
    }
    static std::vector<uint8_t> Nv12(int width, int height) {
        return std::vector<uint8_t>(size_t(width) * size_t(height) * 3 / 2, 0x80);
    }
    std::shared_ptr<ManualSource> Camera(int width, int height) {
        CaptureFrameDesc desc;
        desc.captureType = capture::CAPTURE_TYPE_NV12;
        desc.width = width;
        desc.height = height;
        auto source = std::make_shared<ManualSource>(desc);
        EXPECT_EQ(phone->SetVideoCapture(source, nullptr), 0);
        return source;
    }
    // The size the head's sequence parameter set announces.
    static std::pair<int, int> HeadSize(const std::string& head) {
        codec_interface::CSeqParameterSet sps;
        if (!ICodecInterface::H264DecodeSeqParameterSet(reinterpret_cast<const uint8_t*>(head.data()), int(head.size()),
                                                        &sps))
            return {0, 0};
        return {sps.width, sps.height};
    }
};

TEST_F(CaptureTest, CropAndTransposeFollowTheAskedSizeTheCameraAndThePhoneRotation) {
    struct Case {
        int width, height, camera, rotation;
        const char* filter;
    };
    const Case cases[] = {
        {720, 1280, 0, 0, "transpose=2,crop=720:1280:0:0"},   {480, 640, 0, 0, "transpose=2,crop=720:960:0:160"},
        {480, 640, 1, 0, "transpose=3,crop=720:960:0:160"},   {480, 640, 1, 2, "transpose=3,crop=720:960:0:160"},
        {480, 640, 0, 1, "transpose=0,crop=720:960:0:160"},   {480, 640, 1, 3, "transpose=1,crop=720:960:0:160"},
        {360, 1280, 0, 0, "transpose=2,crop=360:1280:180:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        session().notic->OnScreenNotic(c.rotation, 30, 2048, 720, 1280);
        auto source = Camera(1280, 720);
        session().notic->OnCameraNotic(c.camera, true, c.width, c.height);
        log.Clear();
        source->Push(Nv12(1280, 720), *phone);
        EXPECT_TRUE(log.Contains(std::string("[HANDSET]FilterStr:") + c.filter));
        const auto heads = session().Sent([&] { return session().cameraHeads; });
        ASSERT_FALSE(heads.empty());
        EXPECT_EQ(HeadSize(heads.back()), std::make_pair(c.width, c.height));
        session().notic->OnCameraNotic(c.camera, false, 0, 0);
        EXPECT_EQ(source->stops, 1);
    }
    EXPECT_EQ(journal.Count("corelink CameraParam 264 480 640"), 5u);
}

TEST_F(CaptureTest, OneHeadPerOpeningRetriedUntilAPacketCarriesIt) {
    auto source = Camera(320, 240);
    source->Push(Nv12(320, 240), *phone);             // not open yet
    session().notic->OnCameraNotic(0, true, 0, 240);  // no size: still closed
    source->Push(Nv12(320, 240), *phone);
    EXPECT_EQ(journal.Count("corelink Camera"), 0u);

    const capture::CameraEncodeParam keyEvery2{256000, 25, 2};
    ASSERT_EQ(phone->SetVideoCapture(source, &keyEvery2), 0);
    session().notic->OnCameraNotic(0, true, 240, 320);
    session().Fail("corelink CameraParam");
    source->Push(Nv12(320, 240), *phone);  // the head fails: the frame is dropped
    session().Fail("");
    source->Push(Nv12(320, 240), *phone);  // no parameter sets in this one
    EXPECT_EQ(journal.Count("corelink CameraParam"), 1u);
    EXPECT_EQ(journal.Count("corelink CameraData"), 0u);
    source->Push(Nv12(320, 240), *phone);  // the next key picture carries them
    source->Push(Nv12(320, 240), *phone);
    source->Push(Nv12(320, 240), *phone);
    EXPECT_EQ(journal.Count("corelink CameraParam"), 2u);
    EXPECT_EQ(journal.Count("corelink CameraData"), 3u);

    // The head runs from the sequence parameter set to the end of the picture parameter set.
    const auto head = session().Sent([&] { return session().cameraHeads.back(); });
    const auto nals = codec_test::SplitNals(head);
    ASSERT_EQ(nals.size(), 2u);
    EXPECT_EQ(head[nals[0].payload] & 0x1F, 7);
    EXPECT_EQ(head[nals[1].payload] & 0x1F, 8);
    EXPECT_EQ(nals[0].start, 0u);
    EXPECT_EQ(nals[1].end, head.size());

    // Closed, a frame already under way is dropped; opened again, a new head comes first.
    session().notic->OnCameraNotic(0, false, 0, 0);
    source->Push(Nv12(320, 240), *phone);
    EXPECT_EQ(journal.Count("corelink CameraData"), 3u);
    ASSERT_EQ(phone->SetVideoCapture(source, &keyEvery2), 0);
    session().notic->OnCameraNotic(0, true, 240, 320);
    source->Push(Nv12(320, 240), *phone);
    EXPECT_EQ(journal.Count("corelink CameraParam"), 3u);
    EXPECT_EQ(journal.Count("corelink CameraData"), 4u);
}

TEST_F(CaptureTest, AStreamOpenAtUninitIsClosedForTheNextSession) {
    auto source = Camera(320, 240);
    session().notic->OnCameraNotic(0, true, 240, 320);
    source->Push(Nv12(320, 240), *phone);
    ASSERT_EQ(journal.Count("corelink CameraParam"), 1u);
    phone->Uninit();
    journal.Clear();
    Playing();
    source->Push(Nv12(320, 240), *phone);
    EXPECT_EQ(journal.Count("corelink Camera"), 0u);
    session().notic->OnCameraNotic(0, true, 240, 320);
    source->Push(Nv12(320, 240), *phone);
    EXPECT_EQ(journal.Count("corelink CameraParam"), 1u);
}

TEST_F(CaptureTest, SetVideoCaptureStopsTheOldSourceAndRefusesNull) {
    EXPECT_EQ(phone->SetVideoCapture(nullptr, nullptr), -1);
    EXPECT_EQ(phone->SetAudioCapture(nullptr), -1);
    auto first = Camera(320, 240);
    auto second = Camera(320, 240);
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(second->starts, 1);
    session().notic->OnCameraNotic(0, true, 240, 320);
    first->Push(Nv12(320, 240), *phone);  // a stopped source's late frame
    EXPECT_EQ(journal.Count("corelink Camera"), 0u);
    second->Push(Nv12(320, 240), *phone);
    EXPECT_EQ(journal.Count("corelink CameraParam 264 240 320"), 1u);
}

TEST_F(CaptureTest, CompressedCameraSourcesAreSentLikeRawPictures) {
    for (auto type : {capture::CAPTURE_TYPE_H264, capture::CAPTURE_TYPE_JPEG}) {
        SCOPED_TRACE(type);
        journal.Clear();
        auto source = capture::CreateSyntheticCamera(type, 320, 240, 50);
        ASSERT_TRUE(source);
        ASSERT_EQ(phone->SetVideoCapture(source, nullptr), 0);
        session().notic->OnCameraNotic(1, true, 240, 320);
        ASSERT_TRUE(journal.Wait("corelink CameraData", 3, 10s));
        session().notic->OnCameraNotic(1, false, 0, 0);
        EXPECT_EQ(journal.With("corelink CameraParam"), std::vector<std::string>{"corelink CameraParam 264 240 320"});
        const auto head = session().Sent([&] { return session().cameraHeads.back(); });
        EXPECT_EQ(HeadSize(head), std::make_pair(240, 320));
    }
}

TEST_F(CaptureTest, MicrophoneHeadsByTypeAndPassThroughPackets) {
    struct Case {
        capture::emCAPTURE_TYPE type;
        const char* head;
    };
    const Case cases[] = {
        {capture::CAPTURE_TYPE_OPUS, "corelink MicParam 1 48000 2"},
        {capture::CAPTURE_TYPE_AAC, "corelink MicParam 2 16000 2"},
        {capture::CAPTURE_TYPE_PCMA, "corelink MicParam 3 16000 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        journal.Clear();
        auto source = capture::CreateSyntheticMicrophone(c.type, 0, 16000, 2, 100);
        ASSERT_TRUE(source);
        ASSERT_EQ(phone->SetAudioCapture(source), 0);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(journal.Count("corelink Mic"), 0u);  // not open yet
        session().notic->OnMicNotic(true, 16000);
        ASSERT_TRUE(journal.Wait("corelink MicData 160", 3, 10s));
        session().notic->OnMicNotic(false, 16000);
        EXPECT_EQ(journal.With("corelink MicParam"), std::vector<std::string>{c.head});
        const size_t sent = journal.Count("corelink MicData");
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(journal.Count("corelink MicData"), sent);  // closed: the source was stopped
    }
}

TEST_F(CaptureTest, RawMicrophoneSoundIsEncodedAsOpusFramesOf20Ms) {
    struct Case {
        int format, rate, channels;
    };
    for (const auto& c : {Case{codec_interface::kSampleS16, 44100, 1}, Case{codec_interface::kSampleS32, 48000, 2}}) {
        SCOPED_TRACE(c.rate);
        journal.Clear();
        session().Sent([&] {
            session().micData.clear();
            return 0;
        });
        auto source = capture::CreateSyntheticMicrophone(capture::CAPTURE_TYPE_PCM, c.format, c.rate, c.channels, 50);
        ASSERT_TRUE(source);
        ASSERT_EQ(phone->SetAudioCapture(source), 0);
        session().notic->OnMicNotic(true, c.rate);
        ASSERT_TRUE(journal.Wait("corelink MicData", 5, 10s));
        session().notic->OnMicNotic(false, c.rate);
        EXPECT_EQ(journal.With("corelink MicParam"),
                  std::vector<std::string>{"corelink MicParam 1 48000 " + std::to_string(c.channels)});

        auto decoder = ICodecInterface::Create(codec_interface::kCodecAudioDecoder);
        codec_interface::CAudioCodecParam param;
        param.inSampleRate = param.outSampleRate = 48000;
        param.inChannels = param.outChannels = c.channels;
        ASSERT_EQ(decoder->init(codec_interface::kCodecAudioDecoder, &param), 0);
        const auto packets = session().Sent([&] { return session().micData; });
        ASSERT_GE(packets.size(), 5u);
        for (const auto& packet : packets) {
            codec_interface::CAudioDecodeOutParam out;
            ASSERT_GT(decoder->decode(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size()), &out), 0);
            int bytes = 0;
            for (int i = 0; i < out.count; ++i) bytes += out.blocks[i].size;
            EXPECT_EQ(bytes, 960 * c.channels * int(sizeof(float)));
        }
    }
}

TEST_F(CaptureTest, MicrophoneRateAndSampleCount) {
    session().notic->OnMicNotic(true, 0);
    session().notic->OnMicNotic(false, 0);
    EXPECT_EQ(journal.With("Mic "), (std::vector<std::string>{"Mic 1 8000", "Mic 0 0"}));
    EXPECT_EQ(handset::IHandset::GetMicCaptureSampleCount(capture::CAPTURE_TYPE_PCM, 48000), 960);
    EXPECT_EQ(handset::IHandset::GetMicCaptureSampleCount(capture::CAPTURE_TYPE_PCM, 44100), 882);
    EXPECT_EQ(handset::IHandset::GetMicCaptureSampleCount(capture::CAPTURE_TYPE_AAC, 8000), 1024);
}

}  // namespace
}  // namespace handset_test
