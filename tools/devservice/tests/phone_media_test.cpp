// The emulated phone's video and sound, decoded as a client would.
#include <gtest/gtest.h>

#include <cstdlib>

#include "devservice/phone_picture.h"
#include "phone_client.h"

namespace devservice::phone_test {
namespace {

// Decodes the received video in order and waits for a picture that satisfies pred.
class PictureWatcher {
public:
    explicit PictureWatcher(Recorder& recorder) : recorder_(recorder) {}

    std::optional<DecodedPicture> Wait(const std::function<bool(const DecodedPicture&)>& pred,
                                       std::chrono::milliseconds timeout = 3s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto video = recorder_.video();
            for (; next_ < video.size(); ++next_) {
                auto picture = decoder_.Decode(video[next_].data);
                if (picture && pred(*picture)) {
                    ++next_;
                    return picture;
                }
            }
            const size_t seen = next_;
            recorder_.WaitVideo([seen](const auto& v) { return v.size() > seen; }, 200ms);
        }
        return std::nullopt;
    }

private:
    Recorder& recorder_;
    H264Decoder decoder_;
    size_t next_ = 0;
};

bool Near(const std::optional<std::pair<int, int>>& marker, int x, int y) {
    return marker && std::abs(marker->first - x) <= 3 && std::abs(marker->second - y) <= 3;
}

TEST_F(PhoneTest, StreamsH264ThatShowsTheTouchPointAndTypedText) {
    Channel c = OpenPlaying(144, 256, 30);
    ASSERT_TRUE(c.recorder->WaitVideo([](const auto& v) { return v.size() >= 3; }));
    const auto first = c.recorder->video();
    // The stream starts at a key frame with its parameter sets, so a client can decode it.
    ASSERT_GE(first[0].data.size(), 5u);
    EXPECT_EQ(first[0].data.substr(0, 4), std::string("\0\0\0\1", 4));
    EXPECT_EQ(first[0].data[4] & 0x1f, 7);
    // The two values: capture time and a sequence number.
    EXPECT_GT(first[0].first, 1'600'000'000'000);
    EXPECT_EQ(first[1].second, first[0].second + 1);
    EXPECT_EQ(first[2].second, first[1].second + 1);

    PictureWatcher pictures(*c.recorder);
    auto picture = pictures.Wait([](const DecodedPicture&) { return true; });
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 144);
    EXPECT_EQ(picture->height, 256);
    EXPECT_FALSE(picture->Marker());
    // The text rows (below the frame mark and the status line) are empty before anything is typed.
    constexpr int kText = phone::kFrameMarkRows + 11;
    EXPECT_EQ(picture->BrightPixels(0, kText, 144, kText + 29, 200), 0);

    int xs[] = {30}, ys[] = {60};
    ASSERT_EQ(c.lane->SendInTouchReq(0, xs, ys, 1), 0);
    EXPECT_TRUE(pictures.Wait([](const DecodedPicture& p) { return Near(p.Marker(), 30, 60); }));
    xs[0] = 110;
    ys[0] = 200;
    ASSERT_EQ(c.lane->SendInTouchReq(2, xs, ys, 1), 0);
    EXPECT_TRUE(pictures.Wait([](const DecodedPicture& p) { return Near(p.Marker(), 110, 200); }));

    ASSERT_EQ(c.lane->SendInputStringReq("HELLO"), 0);
    EXPECT_TRUE(pictures.Wait([](const DecodedPicture& p) { return p.BrightPixels(0, kText, 144, kText + 29, 200) > 20; }));
}

// A cancelled touch (action 3) puts no finger on the screen: the marker stays where it was,
// or away. Each picture that shows text typed after the cancel was drawn after it. Without
// the frame mark, as the run command streams, the top corner is in sight.
TEST_F(PhoneTest, ACancelledTouchMovesNoMarker) {
    PhoneOptions unmarked;
    unmarked.frame_mark = false;
    StartService(unmarked);
    Channel c = OpenPlaying(144, 256, 30);
    PictureWatcher pictures(*c.recorder);
    constexpr int kText = phone::kFrameMarkRows + 11;
    auto typed = [&](const char* text, int bright) {
        EXPECT_EQ(c.lane->SendInputStringReq(text), 0);
        return pictures.Wait(
            [&](const DecodedPicture& p) { return p.BrightPixels(0, kText, 144, kText + 29, 200) > bright; });
    };
    int xs[] = {0}, ys[] = {0};
    ASSERT_EQ(c.lane->SendInTouchReq(3, xs, ys, 1), 0);
    auto picture = typed("A", 0);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->Marker()) << picture->Marker()->first << "," << picture->Marker()->second;
    const int after_one = picture->BrightPixels(0, kText, 144, kText + 29, 200);

    xs[0] = 100;
    ys[0] = 180;
    ASSERT_EQ(c.lane->SendInTouchReq(0, xs, ys, 1), 0);
    ASSERT_EQ(c.lane->SendInTouchReq(1, xs, ys, 1), 0);
    xs[0] = ys[0] = 0;
    ASSERT_EQ(c.lane->SendInTouchReq(3, xs, ys, 1), 0);
    picture = typed("BB", after_one);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(Near(picture->Marker(), 100, 180));
}

TEST_F(PhoneTest, StreamsAtTheRequestedFrameRate) {
    Channel c = OpenPlaying(144, 256, 10);
    ASSERT_TRUE(c.recorder->WaitVideo([](const auto& v) { return v.size() >= 6; }));
    const auto video = c.recorder->video();
    const double interval = double(video[5].first - video[0].first) / 5;
    EXPECT_GT(interval, 80);
    EXPECT_LT(interval, 150);
}

TEST_F(PhoneTest, NewVideoParametersChangeThePictureSize) {
    Channel c = OpenPlaying(144, 256, 30);
    PictureWatcher pictures(*c.recorder);
    ASSERT_TRUE(pictures.Wait([](const DecodedPicture& p) { return p.width == 144; }));
    ASSERT_EQ(c.lane->SendSetVideoParamReq(20, 400, 160, 288), 0);
    EXPECT_TRUE(c.recorder->Wait("avconf 0 success 20 400 160 288"));
    EXPECT_TRUE(pictures.Wait([](const DecodedPicture& p) { return p.width == 160 && p.height == 288; }));
}

TEST_F(PhoneTest, PlayControlPausesTheVideo) {
    Channel c = OpenPlaying(144, 256, 30);
    ASSERT_TRUE(c.recorder->WaitVideo([](const auto& v) { return !v.empty(); }));
    ASSERT_EQ(c.lane->SendPlayControlReq(false, true), 0);
    ASSERT_TRUE(c.recorder->Wait("avplay 0 success"));
    const size_t paused_at = c.recorder->video().size();
    // At 30 frames a second a running stream would send several pictures meanwhile.
    EXPECT_FALSE(c.recorder->WaitVideo([&](const auto& v) { return v.size() > paused_at + 1; }, 300ms));

    const size_t before = c.recorder->video().size();
    ASSERT_EQ(c.lane->SendPlayControlReq(true, true), 0);
    ASSERT_TRUE(c.recorder->WaitVideo([&](const auto& v) { return v.size() > before + 1; }));
    // It resumes at a key frame.
    PictureWatcher pictures(*c.recorder);
    EXPECT_TRUE(pictures.Wait([](const DecodedPicture& p) { return p.width == 144; }));
}

// A pause is the connection's: the next one that plays the phone gets its pictures, as a
// fresh stream plays until told otherwise.
TEST_F(PhoneTest, ANewChannelPlaysAPhoneAnEarlierOnePaused) {
    {
        Channel c = OpenPlaying(144, 256, 30);
        ASSERT_TRUE(c.recorder->WaitVideo([](const auto& v) { return !v.empty(); }));
        ASSERT_EQ(c.lane->SendPlayControlReq(false, false), 0);
        ASSERT_TRUE(c.recorder->Wait("avplay 0 success"));
    }
    Channel next = OpenPlaying(144, 256, 30);
    PictureWatcher pictures(*next.recorder);
    EXPECT_TRUE(pictures.Wait([](const DecodedPicture& p) { return p.width == 144; }));
    const auto screen = phone().screen(instance_);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->video_on);
    EXPECT_TRUE(screen->audio_on);
}

TEST_F(PhoneTest, StreamsOpusSound) {
    Channel c = OpenPlaying();
    ASSERT_TRUE(c.recorder->WaitAudio(3));
    for (const std::string& packet : c.recorder->audio()) {
        auto decoded = DecodeOpus(packet, 48000, 2);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->first, 960);  // 20 ms at 48 kHz
        EXPECT_EQ(decoded->second, 2);
    }
}

}  // namespace
}  // namespace devservice::phone_test
