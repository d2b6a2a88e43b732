// Every wirelane sender's message reaches the emulated phone with its fields, and changes what
// the phone shows or answers.
#include <gtest/gtest.h>

#include "phone_client.h"

namespace devservice::phone_test {
namespace {

using Ints = std::vector<int64_t>;
using Strings = std::vector<std::string>;
using Floats = std::vector<float>;

TEST_F(PhoneTest, InputArrivesWithItsFieldsAndChangesThePhone) {
    Channel c = OpenPlaying();
    wirelane::IWirelane& lane = *c.lane;
    int xs[] = {10, 20}, ys[] = {30, 40};
    const std::string text = "héllo 世界";
    const char config[] = {0, 1, 2};
    const char mic[] = "pcm";

    struct Case {
        const char* name;
        std::function<int()> send;
        uint32_t type;
        std::function<void(const PhoneInput&)> check;
    };
    const std::vector<Case> cases = {
        {"touch down", [&] { return lane.SendInTouchReq(0, xs, ys, 2); }, 3007,
         [](const PhoneInput& in) {
             EXPECT_EQ(in.ints, Ints{0});
             EXPECT_EQ(in.points, (std::vector<std::pair<int, int>>{{10, 30}, {20, 40}}));
         }},
        {"touch up without points", [&] { return lane.SendInTouchReq(1, nullptr, nullptr, 0); }, 3007,
         [](const PhoneInput& in) {
             EXPECT_EQ(in.ints, Ints{1});
             EXPECT_TRUE(in.points.empty());
         }},
        {"key release", [&] { return lane.SendInKeyReq(false, 200); }, 3003,
         [](const PhoneInput& in) { EXPECT_EQ(in.ints, (Ints{200, 0})); }},
        {"input string", [&] { return lane.SendInputStringReq(text.c_str()); }, 3000,
         [&](const PhoneInput& in) { EXPECT_EQ(in.strings, Strings{text}); }},
        {"copy", [&] { return lane.SendCopyStringReq("clip board"); }, 3002,
         [](const PhoneInput& in) { EXPECT_EQ(in.strings, Strings{"clip board"}); }},
        {"sensor", [&] { return lane.SendInSensorReq(3, 1.5f, -2.0f, 0.0f); }, 3008,
         [](const PhoneInput& in) {
             EXPECT_EQ(in.ints, Ints{3});
             EXPECT_EQ(in.floats, (Floats{1.5f, -2.0f, 0.0f}));
         }},
        {"location", [&] { return lane.SendInLocationReq(1, 2, 3, 4, 5, 6, 7, 8); }, 3009,
         [](const PhoneInput& in) { EXPECT_EQ(in.floats, (Floats{1, 2, 3, 4, 5, 6, 7, 8})); }},
        {"pass-through request", [&] { return lane.SendMsgTransReq("svc", "hello"); }, 2007,
         [&](const PhoneInput& in) {
             EXPECT_EQ(in.strings, (Strings{"hello", "svc"}));
             EXPECT_EQ(in.session_id, c.session_id);
         }},
        {"pass-through answer", [&] { return lane.SendMsgTransRes("svc", 7); }, 2008,
         [](const PhoneInput& in) {
             EXPECT_EQ(in.ints, Ints{7});
             EXPECT_EQ(in.strings, (Strings{"svc", ""}));
         }},
        {"play control", [&] { return lane.SendPlayControlReq(false, false); }, 2004,
         [](const PhoneInput& in) { EXPECT_EQ(in.ints, (Ints{0, 0})); }},
        {"video parameters", [&] { return lane.SendSetVideoParamReq(15, 300, 160, 288); }, 2002,
         [](const PhoneInput& in) { EXPECT_EQ(in.ints, (Ints{15, 300, 160, 288})); }},
        {"microphone head", [&] { return lane.SendInMicParamReq(1, 16000, 1); }, 3010,
         [](const PhoneInput& in) { EXPECT_EQ(in.ints, (Ints{1, 16000, 1})); }},
        {"microphone data", [&] { return lane.SendInMicDataReq(mic, 3); }, 3011,
         [](const PhoneInput& in) { EXPECT_EQ(in.bytes, "pcm"); }},
        {"camera head", [&] { return lane.SendInCameraParamReq(264, 640, 480, config, 3); }, 3012,
         [](const PhoneInput& in) {
             EXPECT_EQ(in.ints, (Ints{264, 640, 480}));
             EXPECT_EQ(in.bytes, std::string("\0\1\2", 3));
         }},
        {"camera data", [&] { return lane.SendInCameraDataReq(mic, 2); }, 3013,
         [](const PhoneInput& in) { EXPECT_EQ(in.bytes, "pc"); }},
        {"rotation", [&] { return lane.SendSetRotationReq(1, 9); }, 2012,
         [](const PhoneInput& in) { EXPECT_EQ(in.ints, (Ints{1, 9})); }},
        {"input mode", [&] { return lane.SendInputModeReq(2); }, 2014,
         [&](const PhoneInput& in) {
             EXPECT_EQ(in.ints, Ints{2});
             EXPECT_EQ(in.session_id, c.session_id);
         }},
        {"keep-alive", [&] { return lane.SendDummyReq(); }, 3999, [](const PhoneInput& in) { EXPECT_EQ(in.bytes, "1"); }},
    };
    std::map<uint32_t, int> seen;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ASSERT_EQ(tc.send(), 0);
        auto in = phone().WaitInput(tc.type, ++seen[tc.type]);
        ASSERT_TRUE(in);
        EXPECT_EQ(in->instance_no, instance_);
        EXPECT_EQ(in->connection, 1);
        tc.check(*in);
    }

    // The phone answered what asks for an answer.
    EXPECT_TRUE(c.recorder->Wait("msgtrans_res 0 svc []"));
    EXPECT_TRUE(c.recorder->Wait("avplay 0 success"));
    EXPECT_TRUE(c.recorder->Wait("avconf 0 success 15 300 160 288"));
    EXPECT_TRUE(c.recorder->Wait("rotation_res 0"));
    EXPECT_TRUE(c.recorder->Wait("screen 1 15 300 160 288"));

    auto screen = phone().screen(instance_);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->touch_x, 10);
    EXPECT_EQ(screen->touch_y, 30);
    EXPECT_EQ(screen->touch_action, 1);
    EXPECT_EQ(screen->last_key, 200);
    EXPECT_FALSE(screen->last_key_down);
    EXPECT_EQ(screen->text, text);
    EXPECT_EQ(screen->clipboard, "clip board");
    EXPECT_EQ(screen->rotation, 1);
    EXPECT_EQ(screen->input_mode, 2);
    EXPECT_FALSE(screen->audio_on);
    EXPECT_FALSE(screen->video_on);
    EXPECT_EQ(screen->video.width, 160);
    EXPECT_EQ(screen->video.height, 288);
    EXPECT_EQ(screen->video.fps, 15);
    EXPECT_EQ(screen->video.bitrate, 300);
    ASSERT_EQ(screen->sensors.count(3), 1u);
    EXPECT_EQ(screen->sensors.at(3)[0], 1.5f);
    EXPECT_EQ(screen->location[7], 8.0f);
}

// The phone's keys are Linux input codes: Backspace (14) takes the whole last character and
// Enter (28) breaks the line, each on its press; F8 (66) and F9 (67) type nothing.
TEST_F(PhoneTest, EnterAndBackspaceKeysEditTheTypedText) {
    Channel c = OpenPlaying();
    ASSERT_EQ(c.lane->SendInputStringReq("ab界"), 0);
    const std::pair<int, bool> keys[] = {{66, true}, {66, false}, {67, true},  {67, false},
                                         {14, true}, {14, false}, {28, false}, {28, true}};
    for (const auto& [code, down] : keys) ASSERT_EQ(c.lane->SendInKeyReq(down, code), 0);
    ASSERT_EQ(c.lane->SendInputStringReq("c"), 0);
    ASSERT_TRUE(phone().WaitInput(3000, 2));
    EXPECT_EQ(phone().screen(instance_)->text, "ab\nc");
}

// The touch marker is where the finger was last; a cancel, whatever point it carries, and a
// lift without a place leave it where it was, and on a phone nobody touched there is none.
TEST_F(PhoneTest, ACancelPlacesNoTouchMarker) {
    Channel c = OpenPlaying();
    const struct {
        int action;
        int x, y;
        std::pair<int, int> marker;
    } steps[] = {
        {3, 0, 0, {-1, -1}},        // a cancel on an untouched phone
        {0, 100, 200, {100, 200}},  // down
        {2, 110, 220, {110, 220}},  // move
        {1, 120, 230, {120, 230}},  // up where the finger left
        {3, 0, 0, {120, 230}},      // cancel at the corner
        {1, -1, -1, {120, 230}},    // up without a place
    };
    int sent = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        int xs[] = {step.x}, ys[] = {step.y};
        ASSERT_EQ(c.lane->SendInTouchReq(step.action, xs, ys, 1), 0);
        ASSERT_TRUE(phone().WaitInput(3007, ++sent));
        const auto screen = phone().screen(instance_);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->touch_action, step.action);
        EXPECT_EQ(std::make_pair(screen->marker_x, screen->marker_y), step.marker);
    }
}

TEST_F(PhoneTest, RefusesVideoParametersItCannotStream) {
    Channel c = OpenPlaying(144, 256, 30);
    ASSERT_EQ(c.lane->SendSetVideoParamReq(0, 300, 160, 288), 0);
    EXPECT_EQ(c.recorder->Wait("avconf ").value_or(""), "avconf 60102001 视频参数无效 30 512 144 256");
    EXPECT_EQ(phone().screen(instance_)->video.width, 144);
}

}  // namespace
}  // namespace devservice::phone_test
