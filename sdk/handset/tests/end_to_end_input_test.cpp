// Input, play control and capture as the emulated phone receives them.
#include <algorithm>
#include <utility>

#include "capture/synthetic_source.h"
#include "end_to_end_fixture.h"
#include "sinks/framesink.h"

namespace handset_test {
namespace {

namespace msg = devservice::phone::msg;

// A window's frame target that counts what is drawn for it.
class CountingTarget final : public framesink::IFrameTarget {
public:
    int PixelFormat() const override { return codec_interface::kPixelBGRA; }
    void OnFrame(const framesink::FramePicture&, const framesink::RECT&) override { ++pictures; }
    std::atomic<int> pictures{0};
};

class EndToEndInputTest : public PhoneEndToEndTest {
protected:
    devservice::PhoneScreen Screen() { return main().screen(instance).value_or(devservice::PhoneScreen{}); }

    // Polls until what the phone holds satisfies pred.
    template <typename Pred>
    bool Eventually(Pred pred, std::chrono::milliseconds timeout = 30s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    devservice::PhoneCapture Capture() { return main().capture(instance); }
};

TEST_F(EndToEndInputTest, TouchesThroughTheViewKeysTextAndClipboardArriveAsThePhoneRecordsThem) {
    const int windowObject = 0;
    auto target = std::make_shared<CountingTarget>();
    framesink::RegisterFrameTarget(&windowObject, target);
    Playing(264, true, true);
    const handset::RECT view{0, 0, 360, 640};
    ASSERT_EQ(phone->StartShow(&windowObject, &view, 0), 0);
    ASSERT_TRUE(Eventually([&] { return target->pictures.load() > 0; }));

    int x = 90, y = 160;
    ASSERT_EQ(phone->SendTouch(0, &x, &y, 1), 0);
    auto touch = main().WaitInput(msg::kInTouchReq, 2);  // the first is the play answer's cancel
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->ints, std::vector<int64_t>{0});
    EXPECT_EQ(touch->points, (std::vector<std::pair<int, int>>{{180, 320}}));
    ASSERT_EQ(phone->SendTouch(1, &x, &y, 1), 0);
    ASSERT_TRUE(Eventually([&] { return Screen().touch_action == 1; }));
    EXPECT_EQ(Screen().touch_x, -1);

    ASSERT_EQ(phone->SendKey(true, 0x41), 0);
    ASSERT_EQ(phone->SendKey(false, 0x41), 0);
    auto key = main().WaitInput(msg::kInKeyboardReq, 2);
    ASSERT_TRUE(key);
    EXPECT_EQ(main().WaitInput(msg::kInKeyboardReq, 1)->ints, (std::vector<int64_t>{30, 1}));
    EXPECT_EQ(key->ints, (std::vector<int64_t>{30, 0}));

    ASSERT_EQ(phone->SendInputString("hi 中文"), 0);
    ASSERT_EQ(phone->SendCopyString("剪贴板"), 0);
    ASSERT_TRUE(Eventually([&] { return Screen().clipboard == "剪贴板"; }));
    EXPECT_EQ(Screen().text, "hi 中文");
    main().SendClipboard(instance, "来自手机");
    ASSERT_TRUE(journal.Wait("Copy 来自手机"));

    main().ClearInputs();
    ASSERT_EQ(phone->SendControlKey(1), 0);
    ASSERT_EQ(phone->SendVolume(false), 0);
    ASSERT_TRUE(main().WaitInput(msg::kInKeyboardReq, 4));
    std::vector<std::vector<int64_t>> keys;
    for (const auto& in : main().inputs())
        if (in.type == msg::kInKeyboardReq) keys.push_back(in.ints);
    EXPECT_EQ(keys, (std::vector<std::vector<int64_t>>{{158, 1}, {158, 0}, {114, 1}, {114, 0}}));

    // Arrows still held: Uninit lets every one of them go before the channel closes.
    main().ClearInputs();
    for (int arrow : {0x27, 0x25, 0x26}) ASSERT_EQ(phone->SendKey(true, arrow), 0);
    ASSERT_TRUE(main().WaitInput(msg::kInKeyboardReq, 3));
    phone->Uninit();
    main().WaitInput(msg::kInKeyboardReq, 6);  // the last release, or what came meanwhile
    keys.clear();
    for (const auto& in : main().inputs())
        if (in.type == msg::kInKeyboardReq) keys.push_back(in.ints);
    ASSERT_GE(keys.size(), 3u);
    std::sort(keys.begin() + 3, keys.end());
    EXPECT_EQ(keys, (std::vector<std::vector<int64_t>>{{106, 1}, {105, 1}, {103, 1}, {103, 0}, {105, 0}, {106, 0}}));
    framesink::RegisterFrameTarget(&windowObject, nullptr);
}

TEST_F(EndToEndInputTest, PausingPutsPlayControlOnTheWireAndLetsTheSoundSinkGo) {
    Playing(264, false);
    ASSERT_EQ(phone->SendPlayControl(true, true), 0);  // it plays already: nothing sent
    std::shared_ptr<soundsink::SoundSink> sink;
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(mu);
        if (!soundSinks.empty()) sink = soundSinks[0];
        return sink && sink->played() > 3;
    }));
    EXPECT_EQ(main().CountInputs(msg::kPlayControlReq), 0);

    ASSERT_EQ(phone->SendPlayControl(false, false), 0);
    auto control = main().WaitInput(msg::kPlayControlReq);
    ASSERT_TRUE(control);
    EXPECT_FALSE(Screen().video_on);
    {
        std::lock_guard lock(mu);
        soundSinks.clear();
    }
    // Only this test still holds the sink once the phone has let it go.
    EXPECT_TRUE(Eventually([&] { return sink.use_count() == 1; }, 1s));

    ASSERT_EQ(phone->SendPlayControl(true, true), 0);
    EXPECT_TRUE(main().WaitInput(msg::kPlayControlReq, 2));
    EXPECT_TRUE(Eventually([&] {
        std::lock_guard lock(mu);
        return !soundSinks.empty() && soundSinks[0]->played() > 0;
    }));
}

TEST_F(EndToEndInputTest, CameraAndMicrophoneStreamsPerOpening) {
    Playing();
    // Sources set before the phone asks: nothing goes out until it opens the stream.
    ASSERT_EQ(phone->SetVideoCapture(capture::CreateSyntheticCamera(capture::CAPTURE_TYPE_NV12, 640, 480, 25), nullptr),
              0);
    ASSERT_EQ(phone->SetAudioCapture(
                  capture::CreateSyntheticMicrophone(capture::CAPTURE_TYPE_PCM, codec_interface::kSampleS16, 44100, 2)),
              0);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(main().CountInputs(msg::kInCameraData) + main().CountInputs(msg::kInMicData), 0);

    main().SendOutCamera(instance, 0, true, 480, 640);
    main().SendOutMic(instance, true, 48000);
    ASSERT_TRUE(Eventually([&] {
        const auto c = Capture();
        return c.camera.pictures >= 5 && c.mic.packets >= 5;
    }));
    auto c = Capture();
    EXPECT_EQ(c.camera.heads_per_opening, std::vector<int>{1});
    EXPECT_EQ(std::make_tuple(c.camera.head_codec, c.camera.head_width, c.camera.head_height),
              std::make_tuple(264, 480, 640));
    EXPECT_EQ(std::make_pair(c.camera.width, c.camera.height), std::make_pair(480, 640));
    EXPECT_EQ(c.camera.undecodable, 0);
    // The back camera of an upright phone turns the picture a quarter to the left: the
    // source's top-left marker shows at the bottom left.
    EXPECT_EQ(c.camera.corners, "..X.");
    EXPECT_EQ(c.mic.heads_per_opening, std::vector<int>{1});
    EXPECT_EQ(std::make_tuple(c.mic.head_format, c.mic.head_rate, c.mic.head_channels), std::make_tuple(1, 48000, 2));
    EXPECT_EQ(std::make_tuple(c.mic.rate, c.mic.channels, c.mic.samples), std::make_tuple(48000, 2, 960));
    EXPECT_EQ(c.mic.undecodable, 0);

    main().SendOutCamera(instance, 0, false, 0, 0);
    main().SendOutMic(instance, false, 0);
    // Once the client has taken the close, nothing more comes (a busy machine may take a
    // while to deliver it).
    auto sent = [&] { return main().CountInputs(msg::kInCameraData) + main().CountInputs(msg::kInMicData); };
    int last = sent();
    EXPECT_TRUE(Eventually([&] {
        std::this_thread::sleep_for(500ms);
        const int now = sent();
        return std::exchange(last, now) == now;
    }));

    // Opened again with a source given again: a new head first.
    ASSERT_EQ(phone->SetVideoCapture(capture::CreateSyntheticCamera(capture::CAPTURE_TYPE_NV12, 640, 480, 25), nullptr),
              0);
    main().SendOutCamera(instance, 0, true, 480, 640);
    const int before = Capture().camera.pictures;
    ASSERT_TRUE(Eventually([&] { return Capture().camera.pictures >= before + 3; }));
    c = Capture();
    EXPECT_EQ(c.camera.heads_per_opening, (std::vector<int>{1, 1}));
    // (Data may cross the close on the wire; a head never comes outside an opening.)
    EXPECT_EQ(c.camera.heads_while_closed + c.mic.heads_while_closed, 0);
    EXPECT_EQ(c.camera.undecodable, 0);
}

}  // namespace
}  // namespace handset_test
