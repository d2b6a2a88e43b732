// What the emulated phone does to its media on demand, decoded by the codec layer the SDK
// uses, with every picture matched to its packet by its frame mark.
#include <gtest/gtest.h>
#include <httplib.h>

#include "codec/codec_interface.h"
#include "devservice/phone_picture.h"
#include "phone_client.h"

namespace devservice::phone_test {
namespace {

using namespace codec_interface;

int FirstNalType(int codec, const std::string& packet) {
    const size_t at = packet.compare(0, 4, std::string("\0\0\0\1", 4)) == 0 ? 4 : 3;
    if (packet.size() <= at) return -1;
    const auto header = static_cast<uint8_t>(packet[at]);
    return codec == 265 ? header >> 1 & 0x3F : header & 0x1F;
}

// Decodes packets in order to BGRA and reads each picture's frame mark.
class MarkReader {
public:
    explicit MarkReader(int codec) : decoder_(ICodecInterface::Create(codec == 265 ? kCodecH265Decoder : kCodecH264Decoder)) {
        const CVideoCodecParam param{kPixelBGRA, 0, 0, 1};
        EXPECT_EQ(decoder_->init(0, &param), 0);
    }
    struct Picture {
        int mark = -1;
        int width = 0;
        int height = 0;
    };
    std::optional<Picture> Read(const std::string& packet) {
        CVideoDecodeOutParam out;
        if (decoder_->decode(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size()), &out) != 1)
            return std::nullopt;
        bgra_.resize(size_t(ICodecInterface::ImageGetBufferSize(kPixelBGRA, out.width, out.height)));
        if (ICodecInterface::ImageCopyToBuffer(bgra_.data(), int(bgra_.size()), &out, 0) != int(bgra_.size()))
            return std::nullopt;
        Picture p{0, out.width, out.height};
        p.mark = phone::ReadFrameMark(out.width, phone::kFrameMarkRows,
                                      [&](int x, int y) { return bgra_[(size_t(y) * out.width + x) * 4 + 1]; });
        return p;
    }

private:
    std::shared_ptr<ICodecInterface> decoder_;
    std::vector<uint8_t> bgra_;
};

TEST_F(PhoneTest, StreamsH265WhenPlayAsksForItAndEveryPictureCarriesItsNumber) {
    for (int codec : {264, 265}) {
        SCOPED_TRACE(codec);
        Channel c = OpenPlaying(320, 576, 30, codec);
        EXPECT_TRUE(c.recorder->Wait("play 0 success " + std::to_string(codec) + " "));
        ASSERT_TRUE(c.recorder->WaitVideo([](const auto& v) { return v.size() >= 8; }, 10s));
        const auto video = c.recorder->video();
        EXPECT_EQ(FirstNalType(codec, video[0].data), codec == 265 ? 32 : 7) << "parameter sets first";
        MarkReader reader(codec);
        for (size_t i = 0; i < 8; ++i) {
            const auto picture = reader.Read(video[i].data);
            ASSERT_TRUE(picture) << i;
            EXPECT_EQ(picture->mark, video[i].second % 65536) << i;
            EXPECT_EQ(picture->width, 320);
            EXPECT_EQ(picture->height, 576);
        }
        c.lane.reset();
    }
}

TEST_F(PhoneTest, ChangesSizeOnDemandWithTheParameterSetsFirst) {
    Channel c = OpenPlaying(160, 288, 30);
    ASSERT_TRUE(c.recorder->WaitVideo([](const auto& v) { return v.size() >= 2; }));
    EXPECT_FALSE(phone().ChangeVideoSize("no-such-instance", 240, 432));
    EXPECT_FALSE(phone().ChangeVideoSize(instance_, 8, 432));
    ASSERT_TRUE(phone().ChangeVideoSize(instance_, 240, 432));

    auto isNew = [](const std::string& packet) {
        CSeqParameterSet sps;
        return FirstNalType(264, packet) == 7 &&
               ICodecInterface::H264DecodeSeqParameterSet(reinterpret_cast<const uint8_t*>(packet.data()),
                                                          int(packet.size()), &sps) &&
               sps.width == 240 && sps.height == 432;
    };
    ASSERT_TRUE(c.recorder->WaitVideo(
        [&](const auto& v) {
            for (const auto& f : v)
                if (isNew(f.data)) return true;
            return false;
        },
        5s));
    const auto video = c.recorder->video();
    MarkReader reader(264);
    bool changed = false;
    for (const auto& f : video) {
        changed = changed || isNew(f.data);
        const auto picture = reader.Read(f.data);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->mark, f.second % 65536);
        // Every picture from the new parameter sets on is of the new size, none before.
        EXPECT_EQ(picture->width, changed ? 240 : 160);
    }
    EXPECT_EQ(phone().screen(instance_)->video.width, 240);
}

TEST_F(PhoneTest, SendsEmptyVideoFramesOnDemand) {
    Channel c = OpenPlaying(160, 288, 30);
    ASSERT_TRUE(c.recorder->WaitVideo([](const auto& v) { return v.size() >= 2; }));
    EXPECT_FALSE(phone().SendEmptyVideoFrames(instance_, 0));
    ASSERT_TRUE(phone().SendEmptyVideoFrames(instance_, 3));
    auto empties = [](const auto& v) {
        return std::count_if(v.begin(), v.end(), [](const auto& f) { return f.data.empty(); });
    };
    ASSERT_TRUE(c.recorder->WaitVideo([&](const auto& v) { return empties(v) == 3 && !v.back().data.empty(); }));
    MarkReader reader(264);
    for (const auto& f : c.recorder->video()) {
        if (f.data.empty()) {
            EXPECT_EQ(f.second, -1);
            continue;
        }
        const auto picture = reader.Read(f.data);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->mark, f.second % 65536);
    }
}

TEST_F(PhoneTest, TurnsItselfOnDemand) {
    Channel c = OpenPlaying(160, 288, 30);
    ASSERT_TRUE(c.recorder->WaitVideo([](const auto& v) { return v.size() >= 2; }));
    EXPECT_FALSE(phone().TurnScreen("no-such-instance", 1));
    EXPECT_FALSE(phone().TurnScreen(instance_, 4));
    ASSERT_TRUE(phone().TurnScreen(instance_, 1));
    EXPECT_TRUE(c.recorder->Wait("screen 1 30 "));
    EXPECT_EQ(phone().screen(instance_)->rotation, 1);
    // The frame keeps its size: the picture is turned within it.
    EXPECT_EQ(phone().screen(instance_)->video.width, 160);
    ASSERT_TRUE(phone().TurnScreen(instance_, 0));
    EXPECT_TRUE(c.recorder->Wait("screen 0 30 "));

    // The same by hand, through the stand-in's own route.
    httplib::Client http("127.0.0.1", service_->port());
    auto turn = [&](const std::string& instance, const std::string& rotation) {
        auto res = http.Post("/devservice/phone/turn?instance=" + instance + "&rotation=" + rotation);
        return res ? res->status : 0;
    };
    EXPECT_EQ(turn(instance_, "3"), 200);
    EXPECT_TRUE(c.recorder->Wait("screen 3 30 "));
    EXPECT_EQ(turn(instance_, "4"), 404);
    EXPECT_EQ(turn(instance_, ""), 404);
    EXPECT_EQ(turn("no-such-instance", "1"), 404);
    EXPECT_EQ(phone().screen(instance_)->rotation, 3);

    // An error reported on demand reaches the instance's client.
    auto error = [&](const std::string& query) {
        auto res = http.Post("/devservice/phone/error?" + query);
        return res ? res->status : 0;
    };
    EXPECT_EQ(error("instance=" + instance_ + "&code=x"), 404);
    EXPECT_EQ(error("instance=no-such-instance&code=196614"), 404);
    EXPECT_EQ(error("instance=" + instance_ + "&code=196614&text=gone"), 200);
    EXPECT_EQ(c.recorder->Wait("error ").value_or(""), "error 196614 gone");
}

TEST(PhoneFrameMark, ReadsBackAndRefusesAPictureWithoutOne) {
    phone::Picture p;
    p.Resize(100, 40);
    for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{0x8001}, int64_t{65535}, int64_t{65536 + 7}}) {
        phone::DrawFrameMark(p, n);
        EXPECT_EQ(phone::ReadFrameMark(100, phone::kFrameMarkRows, [&](int x, int y) { return p.y[y * 100 + x]; }),
                  n % 65536);
    }
    // The grey of a picture without a mark.
    EXPECT_EQ(phone::ReadFrameMark(100, phone::kFrameMarkRows, [](int, int) { return 128; }), -1);
}

}  // namespace
}  // namespace devservice::phone_test
