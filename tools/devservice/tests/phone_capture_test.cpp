// The client's camera and microphone as the emulated phone decodes them: streams made by the
// codec layer's encoders, sent through wirelane as the SDK sends them.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "codec/codec_interface.h"
#include "phone_client.h"

namespace devservice::phone_test {
namespace {

using namespace codec_interface;

// Polls the phone's record of the instance's capture until pred holds.
bool WaitCapture(PhoneServer& phone, const std::string& instance,
                 const std::function<bool(const PhoneCapture&)>& pred) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
        if (pred(phone.capture(instance))) return true;
        std::this_thread::sleep_for(10ms);
    }
    return pred(phone.capture(instance));
}

// A 1280 x 720 NV12 camera picture, dark with a bright top-left quarter.
std::vector<uint8_t> CameraPicture() {
    const int w = 1280, h = 720;
    std::vector<uint8_t> p(size_t(w) * h * 3 / 2, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = (x < 360 && y < 360) ? 235 : 16;
    return p;
}

// The bytes from the first NAL unit to the key picture's: the stream head.
std::string HeadOf(const CEncodeOutParam::Packet& p) {
    for (int i = 0; i + 4 < p.size; ++i)
        if (p.data[i] == 0 && p.data[i + 1] == 0 && p.data[i + 2] == 1 && (p.data[i + 3] & 0x1F) == 5)
            return std::string(reinterpret_cast<const char*>(p.data), size_t(i > 0 && p.data[i - 1] == 0 ? i - 1 : i));
    return {};
}

TEST_F(PhoneTest, DecodesTheCameraOfEachOpeningWithItsHead) {
    Channel c = OpenPlaying();
    auto encoder = ICodecInterface::Create(kCodecH264Encoder);
    CVideoEncodeParam param;
    param.inPixelFormat = kPixelNV12;
    param.outWidth = 480;
    param.outHeight = 640;
    param.bitrate = 1048576;
    param.frameRate = param.keyInterval = 25;
    param.inWidth = 1280;
    param.inHeight = 720;
    std::snprintf(param.filter, sizeof param.filter, "transpose=3,crop=720:960:0:160");
    const std::vector<uint8_t> picture = CameraPicture();

    // Sends a head from the first picture and `pictures` pictures in all.
    auto sendOpening = [&](int pictures) {
        ASSERT_EQ(encoder->init(kCodecH264Encoder, &param), 0);
        for (int i = 0; i < pictures; ++i) {
            CEncodeOutParam out;
            ASSERT_EQ(encoder->encode(picture.data(), int(picture.size()), &out), 1);
            if (i == 0) {
                const std::string head = HeadOf(out.packets[0]);
                ASSERT_FALSE(head.empty());
                ASSERT_EQ(c.lane->SendInCameraParamReq(264, 480, 640, head.data(), int(head.size())), 0);
            }
            ASSERT_EQ(c.lane->SendInCameraDataReq(reinterpret_cast<const char*>(out.packets[0].data),
                                                  size_t(out.packets[0].size)),
                      0);
        }
    };

    phone().SendOutCamera(instance_, 0, true, 480, 640);
    sendOpening(3);
    ASSERT_TRUE(WaitCapture(phone(), instance_, [](const PhoneCapture& r) { return r.camera.pictures == 3; }));
    PhoneCameraCapture cam = phone().capture(instance_).camera;
    EXPECT_EQ(cam.heads_per_opening, std::vector<int>{1});
    EXPECT_EQ(cam.head_codec, 264);
    EXPECT_EQ(cam.head_width, 480);
    EXPECT_EQ(cam.head_height, 640);
    EXPECT_EQ(cam.width, 480);
    EXPECT_EQ(cam.height, 640);
    EXPECT_EQ(cam.corners, "...X") << "the marker where the transpose puts it";
    EXPECT_EQ(cam.undecodable, 0);

    // Closed, then a size of 0 (no opening), then opened again with a new head.
    phone().SendOutCamera(instance_, 0, false, 480, 640);
    phone().SendOutCamera(instance_, 0, true, 0, 0);
    ASSERT_EQ(c.lane->SendInCameraDataReq("\0\0\0\1\x65", 5), 0);
    ASSERT_TRUE(WaitCapture(phone(), instance_, [](const PhoneCapture& r) { return r.camera.data_while_closed == 1; }));
    phone().SendOutCamera(instance_, 0, true, 480, 640);
    sendOpening(2);
    ASSERT_TRUE(WaitCapture(phone(), instance_, [](const PhoneCapture& r) { return r.camera.pictures == 5; }));
    cam = phone().capture(instance_).camera;
    EXPECT_EQ(cam.openings, 2);
    EXPECT_EQ(cam.heads_per_opening, (std::vector<int>{1, 1}));
    EXPECT_EQ(cam.data_while_closed, 1);
    EXPECT_EQ(cam.heads_while_closed, 0);
}

TEST_F(PhoneTest, DecodesTheMicrophoneAsOpusAfterItsHead) {
    Channel c = OpenPlaying();
    phone().SendOutMic(instance_, true, 44100);
    auto encoder = ICodecInterface::Create(kCodecAudioEncoder);
    const CAudioCodecParam param{44100, 48000, 1, 1, 16, 64000, kSampleS16, -1};
    ASSERT_EQ(encoder->init(kCodecAudioEncoder, &param), 0);
    ASSERT_EQ(c.lane->SendInMicParamReq(1, 48000, 1), 0);
    int sent = 0;
    for (int n = 0; n < 20; ++n) {
        std::vector<int16_t> sound(882);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = int16_t(12000 * std::sin(2 * M_PI * 440 * double(n * 882 + int(i)) / 44100));
        CEncodeOutParam out;
        ASSERT_GE(encoder->encode(reinterpret_cast<const uint8_t*>(sound.data()), int(sound.size() * 2), &out), 0);
        for (const auto& p : out.packets) {
            ASSERT_EQ(c.lane->SendInMicDataReq(reinterpret_cast<const char*>(p.data), size_t(p.size)), 0);
            ++sent;
        }
    }
    ASSERT_GE(sent, 15);
    ASSERT_TRUE(WaitCapture(phone(), instance_, [&](const PhoneCapture& r) { return r.mic.packets == sent; }));
    PhoneMicCapture mic = phone().capture(instance_).mic;
    EXPECT_EQ(mic.heads_per_opening, std::vector<int>{1});
    EXPECT_EQ(mic.head_format, 1);
    EXPECT_EQ(mic.head_rate, 48000);
    EXPECT_EQ(mic.rate, 48000);
    EXPECT_EQ(mic.channels, 1);
    EXPECT_EQ(mic.samples, 960) << "20 ms packets";
    EXPECT_EQ(mic.undecodable, 0);

    // After the close, data and a head of a format this phone does not decode are counted only.
    phone().SendOutMic(instance_, false, 0);
    ASSERT_EQ(c.lane->SendInMicParamReq(2, 44100, 2), 0);
    ASSERT_EQ(c.lane->SendInMicDataReq("\x01\x02", 2), 0);
    ASSERT_TRUE(WaitCapture(phone(), instance_, [](const PhoneCapture& r) { return r.mic.undecodable == 1; }));
    mic = phone().capture(instance_).mic;
    EXPECT_EQ(mic.heads_while_closed, 1);
    EXPECT_EQ(mic.data_while_closed, 1);
    EXPECT_EQ(mic.head_channels, 2);
}

}  // namespace
}  // namespace devservice::phone_test
