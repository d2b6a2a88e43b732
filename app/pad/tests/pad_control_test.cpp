#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pad/connect_pacer.h"
#include "pad/pad_control.h"
#include "pad_recorders.h"
#include "streaming/sw_data_source.h"
#include "streaming/sw_listener.h"
#include "streaming/sw_test_controller.h"
#include "streaming/sw_types.h"
#include "ui/base/task_clock.h"
#include "ui/base/task_threads.h"

namespace {

using Thread = SWTestController::Thread;

class PadControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pace of starts is lifted for the tests of other behaviour; those of the pace
        // set the program's.
        ConnectPacer::Get().SetPace(1000, 1000);
        controller.SetScripted(true);
        savedSettings = UserSettings::GetInstance();
        UserSettings::GetInstance().qualityLevel = 0;
        UserSettings::GetInstance().hideKeyboard = false;
        pad->instanceCode = "CODE1";
        pad->sessionId = "sess";
        pad->controlIp = "10.0.0.1";
        pad->ctLine = "ct.example";
        pad->cuLine = "cu.example";
        pad->cmccLine = "cm.example";
        pad->controlPort = 9000;
        pad->userId = 0x100000007LL;
        tile.display = &tileView;
        window.display = &windowView;
    }
    void TearDown() override {
        session.reset();
        UserSettings::GetInstance() = savedSettings;
        controller.ReleaseTime();
        ConnectPacer::Get().SetPace(ConnectPacer::kStartsPerSecond, ConnectPacer::kStartBurst);
        controller.SetScripted(false);
    }

    std::shared_ptr<PadControl> MakeSession() {
        session = std::make_shared<PadControl>(pad);
        session->SetPreviewItem(&tile);
        return session;
    }
    int PlayerId() { return controller.PlayerIdOf(pad->instanceCode); }
    std::vector<std::string> Log() { return controller.CallLog(pad->instanceCode); }
    // The calls after the start's own ones.
    std::vector<std::string> LogAfterStart() {
        auto log = Log();
        const auto start = std::find(log.begin(), log.end(), "start()");
        return start == log.end() ? log : std::vector<std::string>(start + 1, log.end());
    }
    void Raise(const std::function<void(SWDataSourceListener&)>& callback) {
        ASSERT_TRUE(controller.Raise(PlayerId(), callback, Thread::kLibrary));
        ASSERT_TRUE(threads.Settle());
    }

    SWTestController& controller = SWTestController::Get();
    SessionThreads threads;
    UserSettings savedSettings;
    std::shared_ptr<PadInfo> pad = std::make_shared<PadInfo>();
    VideoFrameRender tileView;
    VideoFrameRender windowView;
    RecordingTile tile;
    RecordingWindow window;
    std::shared_ptr<PadControl> session;
};

TEST_F(PadControlTest, StartSendsItsStepsInOrder) {
    const struct {
        int line;
        int level;
        int qualitySetting;
        bool hideKeyboard;
        std::string host;
    } cases[] = {
        {0, 5, 0, false, "10.0.0.1"},  {1, 1, 2, false, "ct.example"}, {2, 3, 0, true, "cu.example"},
        {3, 4, 1, true, "cm.example"}, {7, 2, 0, false, "10.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        controller.SetScripted(true);
        UserSettings::GetInstance().qualityLevel = c.qualitySetting;
        UserSettings::GetInstance().hideKeyboard = c.hideKeyboard;
        auto s = MakeSession();
        s->SetLine(c.line);
        s->SetQualityLevel(c.level);
        s->Start(false);
        const VideoLevelPreset row = VideoLevelPresets()[static_cast<std::size_t>(c.level - 1)];
        std::vector<std::string> expected = {
            "setLoginParams(" + c.host + ",9000,7,sess,CODE1,0)",
            "setPlayParams(\"\",-1,0,0,0,0,0,0,-1,-1,0,2,0)",
            "setVideoLevel(2,0," + std::to_string(row.width) + "," + std::to_string(row.height) + ",0," +
                std::to_string(row.bitrate) + "," + std::to_string(row.fps) + ")",
            "setBusinessType(0)",
            "setReconnectable(1)",
        };
        if (c.qualitySetting != 0) expected.push_back("setAutoControlVideoQuality(0)");
        if (c.hideKeyboard) expected.push_back("setKeyboardParams(4,0)");
        expected.push_back("start()");
        EXPECT_EQ(Log(), expected);
        // Neither starting nor playing until the library reports the play.
        EXPECT_EQ(s->GetState() & (kPadStopped | kPadStarting | kPadPlaying), 0u);
    }
}

TEST_F(PadControlTest, StartDoesNothingWithoutSessionIdOrWhileActive) {
    pad->sessionId.clear();
    auto s = MakeSession();
    s->Start(false);
    EXPECT_EQ(controller.Starts(), 0);
    EXPECT_FALSE(s->IsActive());
    pad->sessionId = "sess";
    s->Start(false);
    Raise([](SWDataSourceListener& l) { l.onPlayStarted(); });
    s->Start(false);
    EXPECT_EQ(controller.Starts(), 1);
    EXPECT_EQ(controller.SourcesCreated(), 1);
}

TEST_F(PadControlTest, ErrorsFollowTheirPolicyOffTheLibrarysThread) {
    nbase::TestClock clock;
    const struct {
        const char* name;
        bool window;
        bool paused;
        bool closing;
        int code;
        bool restarted;
        const char* windowCall;
        bool mayStartAgain;  // only a refusal its window showed holds the preview back
    } cases[] = {
        {"closing", false, false, true, kSWErrorConnectionLost, false, nullptr, true},
        {"preview lost", false, true, false, kSWErrorConnectionLost, true, nullptr, true},
        {"preview other", false, false, false, kSWErrorLoginFailed, false, nullptr, true},
        {"window", true, false, false, kSWErrorKicked, false, "error 196626", false},
        {"window lost", true, false, false, kSWErrorConnectionLost, false, "error 196614", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.SetScripted(true);
        RecordingWindow freshWindow;
        freshWindow.display = &windowView;
        auto s = MakeSession();
        s->Start(false);
        if (c.paused) s->PauseVideo();
        if (c.window) s->AttachForm(&freshWindow);
        Raise([](SWDataSourceListener& l) { l.onPlayStarted(); });
        const int id = PlayerId();
        if (c.closing) {
            // The final stop of a phone that left the list; a late error from the old source.
            s->Stop(kPadStopped | kPadClosing);
            s->onError(c.code, "late");
        } else {
            Raise([&](SWDataSourceListener& l) { l.onError(c.code, "text"); });
        }
        ASSERT_TRUE(threads.Settle());
        // A restart comes within a quarter second.
        ASSERT_TRUE(nbase::TaskThreads::FastForwardBy(
            clock, std::chrono::milliseconds(ConnectPacer::kFirstRestartSpreadUs / 1000 + 1)));
        EXPECT_EQ(controller.Starts(), c.restarted ? 2 : 1);
        EXPECT_EQ(s->IsPaused(), c.paused);
        EXPECT_EQ((s->GetState() & kPadStopped) != 0, !c.restarted);
        if (c.closing) {
            EXPECT_NE(s->GetState() & kPadClosing, 0u);
        }
        const auto calls = freshWindow.calls();
        if (c.windowCall) {
            EXPECT_EQ(calls, std::vector<std::string>{c.windowCall});
        } else {
            EXPECT_TRUE(calls.empty());
        }
        if (c.restarted) {
            EXPECT_NE(PlayerId(), id);  // a new player
        }
        EXPECT_EQ(controller.RuleBreaks(), 0);
        EXPECT_EQ(s->MayStartAfterItsError(), c.mayStartAgain);
        s->AttachForm(nullptr);
        if (!c.closing) {
            // The user opens the phone again: that start clears the refusal.
            s->Start(true);
            EXPECT_TRUE(s->MayStartAfterItsError());
        }
    }
}

// A lost connection restarts a preview as the in-house sessions' do: within a quarter
// second after a picture, then after 1 s doubling, spread by up to a quarter either way, while the starts
// keep failing, so a service that is away is not hammered.
TEST_F(PadControlTest, LostConnectionsRestartWithTheBackOff) {
    nbase::TestClock clock;
    ConnectPacer::Get().Seed(11);
    ConnectPacer::Get().SetPace(ConnectPacer::kStartsPerSecond, ConnectPacer::kStartBurst);
    auto wait = [&](int ms) { return nbase::TaskThreads::FastForwardBy(clock, std::chrono::milliseconds(ms)); };
    auto lose = [&] { Raise([](SWDataSourceListener& l) { l.onError(kSWErrorConnectionLost, "lost"); }); };
    auto s = MakeSession();
    s->Start(false);
    Raise([](SWDataSourceListener& l) { l.onPlayStarted(); });
    lose();
    EXPECT_EQ(controller.Starts(), 1);  // not at the instant of the loss: within a quarter second
    ASSERT_TRUE(wait(ConnectPacer::kFirstRestartSpreadUs / 1000 + 1));
    EXPECT_EQ(controller.Starts(), 2);
    for (int waitMs : {1000, 2000, 4000, 8000}) {
        SCOPED_TRACE(waitMs);
        const int before = controller.Starts();
        lose();
        ASSERT_TRUE(wait(waitMs - waitMs / 4 - 1));
        EXPECT_EQ(controller.Starts(), before);
        ASSERT_TRUE(wait(waitMs / 2 + 1));
        EXPECT_EQ(controller.Starts(), before + 1);
    }
    Raise([](SWDataSourceListener& l) { l.onPlayStarted(); });
    const int before = controller.Starts();
    lose();
    ASSERT_TRUE(wait(ConnectPacer::kFirstRestartSpreadUs / 1000 + 1));
    EXPECT_EQ(controller.Starts(), before + 1);
    EXPECT_EQ(controller.RuleBreaks(), 0);
}

// A window's session that lost its connection stays stopped under the error box: a page
// change or a resume starts nothing until the window lets it go.
TEST_F(PadControlTest, AnErrorBoxHoldsItsSessionUntilTheWindowLetsItGo) {
    auto s = MakeSession();
    s->Start(false);
    Raise([](SWDataSourceListener& l) { l.onPlayStarted(); });
    s->AttachForm(&window);
    Raise([](SWDataSourceListener& l) { l.onError(kSWErrorConnectionLost, "lost"); });
    EXPECT_EQ(window.calls(), std::vector<std::string>{"error 196614"});
    EXPECT_TRUE(s->HeldByErrorBox());
    s->Start(false);
    s->Start(true);
    s->ResumeVideo(false);
    EXPECT_EQ(controller.Starts(), 1);
    EXPECT_FALSE(s->IsActive());
    s->AttachForm(nullptr);
    s->Start(true);
    EXPECT_EQ(controller.Starts(), 2);
}

TEST_F(PadControlTest, PauseResumeAndSoundSwitchTheCast) {
    auto s = MakeSession();
    s->Start(false);
    Raise([](SWDataSourceListener& l) { l.onPlayStarted(); });
    s->SetAudioEnabled(true);
    s->PauseVideo();
    s->PauseVideo();  // already paused
    s->ResumeVideo(false);
    s->ResumeVideo(false);  // not paused
    s->AttachForm(&window);
    s->PauseVideo();  // a window keeps the pictures on
    s->SetAudioEnabled(false);
    EXPECT_EQ(LogAfterStart(), (std::vector<std::string>{"screenCast(1)", "screenCast(3)", "screenCast(0)",
                                                         "screenCast(3)", "screenCast(1)"}));
    EXPECT_FALSE(s->IsPaused());
}

TEST_F(PadControlTest, ResumeOfAStoppedPausedSessionStartsItPaused) {
    auto s = MakeSession();
    s->Start(false);
    Raise([](SWDataSourceListener& l) { l.onPlayStarted(); });
    s->PauseVideo();
    s->Stop(kPadStopped | kPadPaused);
    s->ResumeVideo(false);
    EXPECT_EQ(controller.Starts(), 2);
    Raise([](SWDataSourceListener& l) { l.onPlayStarted(); });
    EXPECT_EQ(LogAfterStart(), std::vector<std::string>{"screenCast(1)"});
}

TEST_F(PadControlTest, TouchesScaleToTheRemotePicture) {
    auto s = MakeSession();
    s->Start(false);
    const float xs[2] = {0.5f, 0.999f};
    const float ys[2] = {0.25f, 1.0f};
    s->SendTouch(0, 1, xs, ys);  // no remote size yet: 0
    tileView.SetRemoteSize(720, 1280);
    s->SendTouch(0, 1, xs, ys);
    s->SendTouch(2, 2, xs, ys);
    s->SendTouch(1, 2, xs, ys);
    EXPECT_EQ(LogAfterStart(), (std::vector<std::string>{
                                   "sendTouchEvent(0,1,0,0,0)",
                                   "sendTouchEvent(0,1,360,320,0)",
                                   "sendTouchEvent(2,2,360,320,0,719,1280,0)",
                                   "sendTouchEvent(1,2,-1,-1,0,-1,-1,0)",
                               }));
}

TEST_F(PadControlTest, LevelReportsSizeTheDisplayAndStatisticsReachTheWindow) {
    auto s = MakeSession();
    s->Start(false);
    controller.SetVideoLevelResult(PlayerId(), 0, VideoLevel{2, 288, 512, 1, 64});
    Raise([](SWDataSourceListener& l) { l.onVideoLevelChanged(); });
    EXPECT_EQ(tileView.RemoteWidth(), 288);
    EXPECT_EQ(tileView.RemoteHeight(), 512);
    Raise([](SWDataSourceListener& l) { l.onStatisticsJson("{\"delayTime\":42}"); });  // no window: nothing
    s->AttachForm(&window);
    Raise([](SWDataSourceListener& l) { l.onStatisticsJson("{\"delayTime\":43}"); });
    Raise([](SWDataSourceListener& l) { l.onStatisticsJson("not json"); });
    EXPECT_EQ(window.calls(), std::vector<std::string>{"delay 43"});
    s->AttachForm(nullptr);
}

TEST_F(PadControlTest, PhoneClipboardIsTakenOnlyAsValidTextAndNotRightAfterOurCopy) {
    auto s = MakeSession();
    s->Start(false);
    s->AttachForm(&window);
    controller.SetTimeMs(100000);
    s->CopyToRemote("mine");
    const auto message = [](const std::string& op, const std::string& content) {
        return "{\"opType\":\"" + op + "\",\"content\":\"" + content + "\"}";
    };
    const struct {
        int64_t atMs;
        std::string json;
        bool taken;
    } cases[] = {
        {104000, message("clipboardChanged", "echo"), false},
        {104001, message("CLIPBOARDchanged", "你好"), true},
        {104001, message("clipboardChanged", ""), false},
        {104001, message("clipboardChanged", "\\udc00x"), false},  // a lone surrogate is no text
        {104001, message("other", "x"), false},
        {104001, "{\"opType\":", false},
    };
    for (const auto& c : cases) {
        controller.SetTimeMs(c.atMs);
        const std::string json = c.json;
        Raise([&](SWDataSourceListener& l) { l.onRemoteMessage(json.c_str()); });
    }
    EXPECT_EQ(window.calls(), std::vector<std::string>{"clipboard 你好"});
    s->AttachForm(nullptr);
}

TEST_F(PadControlTest, ShakeSendsThreeGrowingPairs) {
    auto s = MakeSession();
    s->Start(false);
    s->SeedShake(77);
    std::minstd_rand engine(77);
    const int step = static_cast<int>(engine() % 21) + 10;
    s->Shake();
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    ASSERT_TRUE(threads.Settle());
    std::vector<std::string> expected;
    for (int n = 1; n <= 3; ++n) {
        const std::string v = std::to_string(step * n);
        expected.push_back("sendInputGyro(" + v + ",0,0)");
        expected.push_back("sendInputAccelerometer(" + v + ",0,0)");
    }
    EXPECT_EQ(LogAfterStart(), expected);
}

TEST_F(PadControlTest, AttachFormMovesPicturesWithoutANewPlayer) {
    struct CountingView : VideoFrameRender {
        std::atomic<int> pictures{0};
        void onRenderer() override { ++pictures; }
    } tileCounting, windowCounting;
    tile.display = &tileCounting;
    window.display = &windowCounting;
    auto s = MakeSession();
    s->Start(false);
    const int id = PlayerId();
    EXPECT_TRUE(controller.DeliverPicture(id, 2, 2, 0xFF000000u));
    s->AttachForm(&window);
    EXPECT_TRUE(controller.DeliverPicture(id, 2, 2, 0xFF000000u));
    EXPECT_EQ(s->GetViewDirection(), 1);
    EXPECT_EQ(s->GetFormWindow(), window.GetWindowHandle());
    s->AttachForm(nullptr);
    EXPECT_TRUE(controller.DeliverPicture(id, 2, 2, 0xFF000000u));
    EXPECT_EQ(tileCounting.pictures, 2);
    EXPECT_EQ(windowCounting.pictures, 1);
    EXPECT_EQ(controller.SourcesCreated(), 1);
    EXPECT_EQ(controller.Starts(), 1);
    // The tile goes with its view: the output leaves it.
    s->SetPreviewItem(nullptr);
    EXPECT_FALSE(controller.DeliverPicture(id, 2, 2, 0xFF000000u));
    EXPECT_EQ(tileCounting.pictures, 2);
}

TEST_F(PadControlTest, StopTwiceIsHarmlessAndEndsEverything) {
    auto s = MakeSession();
    s->Start(false);
    const int id = PlayerId();
    s->Stop(kPadStopped);
    s->Stop(kPadStopped);
    EXPECT_EQ(s->GetDataSource(), nullptr);
    EXPECT_FALSE(controller.Raise(id, [](SWDataSourceListener& l) { l.onPlayStarted(); }));
    EXPECT_FALSE(s->IsActive());
    s->SendKey(1, 30, 0x41);  // no source: skipped
    EXPECT_EQ(Log().back(), "stop()");
}

}  // namespace
