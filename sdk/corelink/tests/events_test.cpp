#include <algorithm>
#include <functional>

#include "session_fixture.h"

namespace corelink_test {
namespace {

TEST_F(SessionTest, ConnectionStatesRaiseTheirCodesAndResendTheInputMode) {
    Connect();
    journal.Clear();
    for (int state : {1, 2, 0, 1, 2, 7}) {
        Fire([state](wirelane::IWirelaneNotic& n) { n.OnConnectStatus(state, nullptr); });
    }
    const std::vector<std::string> expected = {
        "collector Report 3 0 [60701003]", "up Status 60701003 web socket connecting",
        "lane SendInputModeReq 2",         "collector Report 3 1 []",
        "up Status 0 success",             "collector Report 6 0 [60701002]",
        "up Status 60701002 web socket disconnect", "collector Report 3 0 [60701003]",
        "up Status 60701003 web socket connecting", "lane SendInputModeReq 2",
        "collector Report 3 1 []",         "up Status 0 success",
    };
    EXPECT_EQ(journal.Lines(), expected);
    auto last = collector->Reports().back();
    EXPECT_EQ(last->reconnectCount, 2);
    EXPECT_EQ(last->connected, 1);
    EXPECT_GT(last->connectedTime, 0);
    EXPECT_GT(last->disconnectedTime, 0);
    EXPECT_GE(last->connectedTime, last->connectingTime);
}

TEST_F(SessionTest, InputModeAndTheConnectedStatusFollowAChannelThatPlaysBeforeItIsStored) {
    ASSERT_EQ(Init(), 0);
    managers.back()->connectDuringAdd = true;
    ASSERT_EQ(session->GetPhoneConnect(), 0);
    Deliver(0, 200, Answer());
    EXPECT_EQ(journal.With("lane SendInputModeReq"), std::vector<std::string>{"lane SendInputModeReq 2"});
    // A caller told "connected" may send at once: the status comes once the channel is stored.
    const std::vector<std::string> lines = journal.Lines();
    const auto stored = std::find(lines.begin(), lines.end(), "lane SendInputModeReq 2");
    const auto connected = std::find(lines.begin(), lines.end(), "up Status 0 success");
    EXPECT_EQ(journal.With("up Status 0"), std::vector<std::string>{"up Status 0 success"});
    EXPECT_LT(stored, connected) << "the connected status came before the channel could be used";
}

TEST_F(SessionTest, FirstPictureIsCountedOncePerConnection) {
    Connect();
    journal.Clear();
    auto frame = [](wirelane::IWirelaneNotic& n) { n.OnVideoData(5, 6, "abc", 3, nullptr); };
    Fire(frame);
    Fire(frame);
    Fire([](wirelane::IWirelaneNotic& n) { n.OnConnectStatus(0, nullptr); });
    Fire(frame);
    EXPECT_EQ(journal.With("collector Report 2"), std::vector<std::string>(2, "collector Report 2 1 []"));
    EXPECT_EQ(journal.With("up Video"), std::vector<std::string>(3, "up Video 5 6 3"));
    EXPECT_GT(collector->Reports().back()->firstFrameTime, 0);
}

TEST_F(SessionTest, PassThroughEventsGoUpUnchangedAndInOrder) {
    Connect();
    journal.Clear();
    Fire([](wirelane::IWirelaneNotic& n) {
        n.OnPlayRes(0, "play", 1, 2048, 30, 720, 1280, 2, 48000, 2, nullptr);
        n.OnMsgTransRes(0, "svc", "done", nullptr);
        n.OnOutSensor(3, true, nullptr);
        n.OnOutCopy("剪贴", nullptr);
        n.OnOutScreen(1, 30, 2048, 1280, 720, nullptr);
        n.OnAvPlayRes(0, "av", nullptr);
        n.OnOutMic(true, 960, nullptr);
        n.OnOutCamera(1, true, 640, 480, nullptr);
        n.OnDelay(42, nullptr);
        n.OnOfferRes(0, "o", "sdp", nullptr);
        n.OnAppEvent(1, true, nullptr);
        n.OnAudioData("xy", 2, nullptr);
        n.OnCursor(false, nullptr);
        n.OnSetRotationRes(0, nullptr);
    });
    const std::vector<std::string> expected = {
        "up PlayRes 0 play 1 2048 30 720 1280 2 48000 2",
        "up MsgTransRes 0 svc done",
        "up Sensor 3 1",
        "up Copy 剪贴",
        "up Screen 1 30 2048 1280 720",
        "up AvPlayRes 0 av",
        "up Mic 1 960",
        "up Camera 1 1 640 480",
        "up Delay 42",
        "up Audio 2",
        "up Cursor 0",
        "up SetRotationRes 0",
    };
    EXPECT_EQ(journal.With("up "), expected);
    EXPECT_EQ(journal.With("collector Report 1"), std::vector<std::string>{"collector Report 1 1 []"});
    EXPECT_GT(collector->Reports().back()->playTime, 0);
}

TEST_F(SessionTest, PhoneRequestIsAnsweredWithZero) {
    Connect();
    journal.Clear();
    Fire([](wirelane::IWirelaneNotic& n) { n.OnMsgTransReq("svc.a", "hello", nullptr); });
    const std::vector<std::string> expected = {"up MsgTransReq svc.a hello", "lane SendMsgTransRes svc.a 0"};
    EXPECT_EQ(journal.Lines(), expected);
}

TEST_F(SessionTest, AcceptedVideoSettingsAreAskedForOnTheNextChannel) {
    Connect();
    Fire([](wirelane::IWirelaneNotic& n) { n.OnAvConfRes(1, "refused", 10, 512, 360, 640, nullptr); });
    ASSERT_EQ(session->ChangeIsp(1), 0);
    EXPECT_EQ(managers.back()->lastVideo.fps, 30);
    EXPECT_EQ(managers.back()->lastVideo.bitrate, 2048);

    Fire([](wirelane::IWirelaneNotic& n) { n.OnAvConfRes(0, "ok", 15, 1024, 576, 1024, nullptr); });
    EXPECT_EQ(journal.With("up AvConfRes"),
              (std::vector<std::string>{"up AvConfRes 1 refused 10 512 360 640", "up AvConfRes 0 ok 15 1024 576 1024"}));
    ASSERT_EQ(session->ChangeIsp(corelink::QV_ISP_DEFAULT), 0);
    const auto& video = managers.back()->lastVideo;
    EXPECT_EQ(video.fps, 15);
    EXPECT_EQ(video.bitrate, 1024);
    EXPECT_EQ(video.width, 576);
    EXPECT_EQ(video.height, 1024);
}

TEST_F(SessionTest, ChannelErrors) {
    Connect();
    journal.Clear();
    Fire([](wirelane::IWirelaneNotic& n) { n.OnError(60102029, "kicked", nullptr); });
    Fire([](wirelane::IWirelaneNotic& n) { n.OnError(60309014, "no phone", nullptr); });
    const std::vector<std::string> expected = {
        "collector Report 5 0 [60102029]", "up ServerError 60102029 kicked",
        "collector Report 5 0 [60309014]", "up Status 60309014 no phone"};
    EXPECT_EQ(journal.Lines(), expected);
    EXPECT_TRUE(log.Contains("[CORELINK][inst-1] Get error code [60309014]"));
}

TEST_F(SessionTest, SendersPassThroughAndRefuseBadInput) {
    ASSERT_EQ(Init(), 0);
    int xs[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    int ys[11] = {};
    EXPECT_EQ(session->SendInKeyReq(true, 4), -1);  // before GetPhoneConnect
    EXPECT_EQ(session->SendInTouchReq(0, xs, ys, 1), -1);
    ASSERT_EQ(session->GetPhoneConnect(), 0);
    EXPECT_EQ(session->SendInKeyReq(true, 4), -1);  // no channel yet
    Deliver(0, 200, Answer());
    journal.Clear();

    // Refused without reaching the channel.
    EXPECT_EQ(session->SendInTouchReq(0, xs, ys, 0), -1);
    EXPECT_EQ(session->SendInTouchReq(0, xs, ys, 11), -1);
    EXPECT_EQ(session->SendInTouchReq(0, nullptr, ys, 1), -1);
    EXPECT_EQ(session->SendInTouchReq(0, xs, nullptr, 1), -1);
    EXPECT_EQ(session->SendMsgTransReq(nullptr, "m"), -1);
    EXPECT_EQ(session->SendMsgTransReq("s", nullptr), -1);
    EXPECT_EQ(session->SendCopyStringReq(nullptr), -1);
    EXPECT_EQ(session->SendInputStringReq(nullptr), -1);
    EXPECT_EQ(session->SendInMicDataReq(nullptr, 4), -1);
    EXPECT_EQ(session->SendInMicDataReq("abcd", 0), -1);
    EXPECT_EQ(session->SendInCameraDataReq(nullptr, 4), -1);
    EXPECT_EQ(session->SendInCameraDataReq("abcd", 0), -1);
    EXPECT_EQ(session->SendInCameraParamReq(265, 640, 480, nullptr, 0), -1);
    EXPECT_TRUE(log.Contains("[CORELINK]Camera do not support H265"));
    EXPECT_TRUE(journal.Lines().empty());

    // Passed through unchanged.
    EXPECT_EQ(session->SendInTouchReq(1, xs, ys, 10), 0);
    EXPECT_EQ(session->SendInKeyReq(false, 66), 0);
    EXPECT_EQ(session->SendInLocationReq(1, 2, 3, 4, 5, 6, 7, 8), 0);
    EXPECT_EQ(session->SendInSensorReq(4, 0.5f, 0, 0), 0);
    EXPECT_EQ(session->SendMsgTransReq("s", "m"), 0);
    EXPECT_EQ(session->SendCopyStringReq("copy"), 0);
    EXPECT_EQ(session->SendInputStringReq("你好"), 0);
    EXPECT_EQ(session->SendPlayControlReq(true, false), 0);
    EXPECT_EQ(session->SendSetVideoParamReq(20, 4096, 720, 1280), 0);
    EXPECT_EQ(session->SendInMicParamReq(1, 48000, 2), 0);
    EXPECT_EQ(session->SendInMicDataReq("abcd", 4), 0);
    EXPECT_EQ(session->SendInCameraParamReq(264, 640, 480, "cfg", 3), 0);
    EXPECT_EQ(session->SendInCameraDataReq("abcde", 5), 0);
    EXPECT_EQ(session->SendSetRotationReq(1, 0), 0);
    EXPECT_EQ(session->SendInputModeReq(1), 0);
    EXPECT_EQ(std::dynamic_pointer_cast<corelink::IQVDataDummyReqInterface>(session)->SendDummyReq(), 0);
    const std::vector<std::string> expected = {
        "lane SendInTouchReq 1 1,0 2,0 3,0 4,0 5,0 6,0 7,0 8,0 9,0 10,0",
        "lane SendInKeyReq 0 66",
        "lane SendInLocationReq 1 8",
        "lane SendInSensorReq 4",
        "lane SendMsgTransReq s m",
        "lane SendCopyStringReq copy",
        "lane SendInputStringReq 你好",
        "lane SendPlayControlReq 1 0",
        "lane SendSetVideoParamReq 20 4096 720 1280",
        "lane SendInMicParamReq 1 48000 2",
        "lane SendInMicDataReq 4",
        "lane SendInCameraParamReq 264",
        "lane SendInCameraDataReq 5",
        "lane SendSetRotationReq 1 0",
        "lane SendInputModeReq 1",
        "lane SendDummyReq",
    };
    EXPECT_EQ(journal.Lines(), expected);
    EXPECT_TRUE(log.Contains("[CORELINK]SendInMicParamReq[1] [48000] [2]"));
    EXPECT_TRUE(log.Contains("[CORELINK]SendInCameraParamReq[264] [640] [480]"));
}

}  // namespace
}  // namespace corelink_test
