#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "fake_phone.h"
#include "pad/connect_pacer.h"
#include "pad/pad_control_ic.h"
#include "pad_recorders.h"
#include "streaming/sw_test_controller.h"
#include "ui/base/task_clock.h"
#include "ui/base/task_threads.h"

namespace {

// A display that counts the pictures handed to it.
struct FrameCounter : VideoFrameRender {
    void onFrame(int width, int, const uint32_t*, int, int direction) override {
        lastWidth = width;
        lastDirection = direction;
        ++frames;
    }
    std::atomic<int> frames{0};
    int lastWidth = 0;
    int lastDirection = -1;
};

class PadControlICTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pace of starts is lifted for the tests of other behaviour; those of the pace
        // set the program's.
        ConnectPacer::Get().SetPace(1000, 1000);
        savedSettings = UserSettings::GetInstance();
        pad->instanceCode = "IC1";
        pad->uuid = "uuid-1";
        pad->ak = "ak-1";
        pad->sk = "sk-1";
        pad->supplierKind = kSupplierIntelligent;
        tile.display = &tileView;
        window.display = &windowView;
        session = std::make_shared<PadControlIC>(pad, [this] {
            phones.push_back(std::make_shared<FakePhone>());
            phones.back()->initResult = nextInitResult;
            return phones.back();
        });
        session->SetPreviewItem(&tile);
    }
    void TearDown() override {
        session.reset();
        UserSettings::GetInstance() = savedSettings;
        SWTestController::Get().ReleaseTime();
        ConnectPacer::Get().SetPace(ConnectPacer::kStartsPerSecond, ConnectPacer::kStartBurst);
    }
    FakePhone& phone() { return *phones.back(); }
    // Calls the listener the SDK holds, from a thread of its own, then lets the misc thread
    // run the policy.
    void FromSdk(const std::function<void(handset::IQVPhoneNotic&)>& call) {
        auto listener = phone().listener;
        ASSERT_NE(listener, nullptr);
        std::thread sdk([&] { call(*listener); });
        sdk.join();
        ASSERT_TRUE(threads.Settle());
    }
    // Lets the moment of a first restart after a picture come.
    static void PassFirstRestart(nbase::TestClock& clock) {
        ASSERT_TRUE(nbase::TaskThreads::FastForwardBy(
            clock, std::chrono::milliseconds(ConnectPacer::kFirstRestartSpreadUs / 1000 + 1)));
    }
    void Play() {
        session->Start(false);
        FromSdk([](handset::IQVPhoneNotic& l) { l.OnPlayNotic(0, 0, 0, 0, 0, 0, 0, 0, 0); });
    }

    SessionThreads threads;
    UserSettings savedSettings;
    std::shared_ptr<PadInfo> pad = std::make_shared<PadInfo>();
    FrameCounter tileView;
    FrameCounter windowView;
    RecordingTile tile;
    RecordingWindow window;
    std::vector<std::shared_ptr<FakePhone>> phones;
    int nextInitResult = 0;
    std::shared_ptr<PadControlIC> session;
};

TEST_F(PadControlICTest, StartInitialisesThePhoneWithTheFourRecords) {
    UserSettings::GetInstance().hideKeyboard = true;
    session->SetQualityLevel(3);
    tileView.SetDstSize(PackDstSize(10, 20));
    session->Start(false);
    ASSERT_EQ(phones.size(), 1u);
    EXPECT_EQ(phone().Calls(), (std::vector<std::string>{"Init", "Start"}));
    const auto& d = phone().data;
    EXPECT_EQ(std::string(d.apiUrl), PadControlIC::ApiBaseUrl(ConfigManager::GetInstance()));
    EXPECT_STREQ(d.userId, "uuid-1");
    EXPECT_STREQ(d.accessKey, "ak-1");
    EXPECT_STREQ(d.accessSecretKey, "sk-1");
    EXPECT_STREQ(d.instanceNo, "IC1");
    EXPECT_EQ(d.reserved, 0);
    EXPECT_EQ(d.streamMode, 1);
    const auto& v = phone().video;
    EXPECT_EQ(v.format, handset::QV_VIDEO_FORMAT_H264);
    EXPECT_EQ(v.width, 576);
    EXPECT_EQ(v.height, 1024);
    EXPECT_EQ(v.fps, 15);
    EXPECT_EQ(v.bitrate, 2048);
    const auto& s = phone().sys;
    EXPECT_TRUE(s.reconnect && s.secure);
    EXPECT_EQ(s.wsTimeoutMs, 12000);
    EXPECT_EQ(s.reconnectIntervalMs, 3000);
    EXPECT_EQ(s.httpTimeoutA, 12000);
    EXPECT_EQ(s.httpTimeoutB, 12000);
    const auto& o = phone().out;
    EXPECT_FALSE(o.showMode);
    EXPECT_EQ(o.decodeMode, 2);
    EXPECT_EQ(o.outPixelFormat, 1);
    EXPECT_TRUE(o.playAudio);
    EXPECT_EQ(o.audioPlayArg1, 16);
    EXPECT_EQ(o.audioPlayArg2, 8);
    EXPECT_TRUE(o.audioOff);
    // The display expects the level's size and asks for its own again.
    EXPECT_EQ(tileView.RemoteWidth(), 576);
    EXPECT_EQ(tileView.GetDstSize(), 0u);
    EXPECT_EQ(tileView.touchEvent(), session.get());

    // A second start before the play notice keeps the phone and starts it again.
    session->Start(false);
    EXPECT_EQ(phones.size(), 1u);
    EXPECT_EQ(phone().Calls(), (std::vector<std::string>{"Init", "Start", "Start"}));
}

TEST_F(PadControlICTest, ServiceAddressIsTheSettingElseTheServer) {
    const auto dir = std::filesystem::temp_directory_path() / ("pad_ic_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const struct {
        const char* ini;
        const char* expected;
    } cases[] = {
        {"[CONFIG]\nSERVER_URL=http://127.0.0.1:8123\n", "http://127.0.0.1:8123"},
        {"[CONFIG]\nSERVER_URL=http://127.0.0.1:8123\napiBaseUrl=http://127.0.0.1:9000/sdk\n",
         "http://127.0.0.1:9000/sdk"},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / "config.ini") << c.ini;
        ConfigManager config(dir, {});
        EXPECT_EQ(PadControlIC::ApiBaseUrl(config), c.expected);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(PadControlICTest, FailedInitLeavesTheSessionStoppedAndTheNextStartRetries) {
    nextInitResult = 60300001;
    const UserRecord savedUser = ConfigManager::GetInstance().GetUserRecord();
    UserRecord user = savedUser;
    user.uuid = "user-uuid";
    ConfigManager::GetInstance().SetUserRecord(user);
    pad->uuid.clear();  // the signed-in user's id is taken instead
    session->Start(false);
    EXPECT_FALSE(session->IsActive());
    EXPECT_NE(session->GetState() & kPadStopped, 0u);
    ASSERT_EQ(phones.size(), 1u);
    EXPECT_EQ(phone().Calls(), std::vector<std::string>{"Init"});
    EXPECT_STREQ(phone().data.userId, "user-uuid");
    nextInitResult = 0;
    session->Start(false);
    ConfigManager::GetInstance().SetUserRecord(savedUser);
    ASSERT_EQ(phones.size(), 2u);
    EXPECT_EQ(phone().Calls(), (std::vector<std::string>{"Init", "Start"}));
}

// A phone listed without what the SDK needs to reach it makes no phone object at any start
// and holds no connection turn; once the list brings what was missing, the next start makes one.
TEST_F(PadControlICTest, APhoneListedWithoutItsKeysOrUserMakesNoPhone) {
    const UserRecord savedUser = ConfigManager::GetInstance().GetUserRecord();
    const struct {
        const char* missing;
        void (*clear)(PadInfo&, UserRecord&);
    } cases[] = {
        {"access key", [](PadInfo& p, UserRecord&) { p.ak.clear(); }},
        {"secret key", [](PadInfo& p, UserRecord&) { p.sk.clear(); }},
        {"user id of the phone and of the user",
         [](PadInfo& p, UserRecord& u) {
             p.uuid.clear();
             u.uuid.clear();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        UserRecord user = savedUser;
        c.clear(*pad, user);
        ConfigManager::GetInstance().SetUserRecord(user);
        for (int start = 0; start < 2; ++start) session->Start(false);
        EXPECT_TRUE(phones.empty());
        EXPECT_FALSE(session->IsActive());
        EXPECT_NE(session->GetState() & kPadStopped, 0u);
        EXPECT_EQ(ConnectPacer::Get().InFlight(), 0);
        pad->uuid = "uuid-1";
        pad->ak = "ak-1";
        pad->sk = "sk-1";
    }
    ConfigManager::GetInstance().SetUserRecord(savedUser);
    session->Start(false);
    ASSERT_EQ(phones.size(), 1u);
    EXPECT_EQ(phone().Calls(), (std::vector<std::string>{"Init", "Start"}));
}

TEST_F(PadControlICTest, PlayNoticeCountsOncePerConnectionAndNeverBeforeTheFirstStart) {
    session->OnPlay();  // before any start
    session->SetAudioEnabled(true);
    Play();
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnPlayNotic(0, 0, 0, 0, 0, 0, 0, 0, 0); });
    EXPECT_EQ(phone().Calls(), (std::vector<std::string>{"Init", "Start", "SendPlayControl 1,1", "StartOut"}));
    EXPECT_TRUE(session->IsActive());
    session->PauseVideo();
    session->ResumeVideo(false);
    session->Stop(kPadStopped);
    EXPECT_EQ(phones[0]->Calls().back(), "Uninit");
    Play();
    EXPECT_EQ(phone().Calls(), (std::vector<std::string>{"Init", "Start", "SendPlayControl 1,1", "StartOut"}));
    EXPECT_EQ(phones[0]->Calls(), (std::vector<std::string>{"Init", "Start", "SendPlayControl 1,1", "StartOut",
                                                            "SendPlayControl 0,0", "SendPlayControl 1,1", "Uninit"}));
}

TEST_F(PadControlICTest, StatusCodesFollowTheirPolicy) {
    nbase::TestClock clock;
    const struct {
        const char* name;
        bool window;
        bool statusText;
        bool restartAsked;  // a reboot's request sent, its answer not yet come
        int code;           // 0: the server error
        int phonesAfter;
        bool stopped;
        bool errorShown;
    } cases[] = {
        {"ok", false, false, false, 1, 1, false, false},
        {"connecting", false, false, false, 60701003, 1, false, false},
        {"audio failed", false, false, false, 60706001, 1, false, false},
        {"ws lost", false, false, false, 60701002, 2, false, false},
        {"session gone", false, false, false, 60309014, 2, false, false},
        {"connect failed", false, false, false, 60702001, 2, false, false},
        {"other", false, false, false, 60703001, 1, true, false},
        {"server error", false, false, false, 0, 1, true, false},
        {"window", true, false, false, 60701002, 1, true, true},
        {"window with status text", true, true, false, 60701002, 2, false, false},
        {"window while a restart is asked for", true, false, true, 60701002, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        phones.clear();
        RecordingWindow w;
        w.display = &windowView;
        Play();
        if (c.window) session->AttachForm(&w);
        if (c.statusText) session->SetStatusText(true, L"维护中");
        session->SetRestartAsked(c.restartAsked);
        const int code = c.code == 1 ? 0 : c.code;
        if (c.code == 0) {
            FromSdk([](handset::IQVPhoneNotic& l) { l.OnServerErrorNotic(5, "x", nullptr); });
        } else {
            FromSdk([&](handset::IQVPhoneNotic& l) { l.OnStatusNotic(code, nullptr); });
        }
        PassFirstRestart(clock);  // a restart comes within a quarter second
        EXPECT_EQ(phones.size(), static_cast<std::size_t>(c.phonesAfter));
        EXPECT_EQ((session->GetState() & kPadStopped) != 0, c.stopped);
        EXPECT_EQ(w.calls(), c.errorShown ? std::vector<std::string>{"error " + std::to_string(code)}
                                          : std::vector<std::string>{});
        session->AttachForm(nullptr);
        session->SetStatusText(false, L"");
        session->SetRestartAsked(false);
        session->Stop(kPadStopped);
    }
}

// While starts keep failing (the service is away) a preview waits before each new one: 1 s,
// doubling up to 30 s, each spread by up to a quarter either way. After a picture the next
// restart comes within a quarter second, at a moment drawn at random, so the sessions one
// outage cut do not all come back at one instant; a stop drops a restart that waits.
TEST_F(PadControlICTest, FailingRestartsBackOff) {
    nbase::TestClock clock;
    ConnectPacer::Get().Seed(7);
    ConnectPacer::Get().SetPace(ConnectPacer::kStartsPerSecond, ConnectPacer::kStartBurst);
    auto fail = [&] { FromSdk([](handset::IQVPhoneNotic& l) { l.OnStatusNotic(60702001, nullptr); }); };
    auto wait = [&](int ms) { return nbase::TaskThreads::FastForwardBy(clock, std::chrono::milliseconds(ms)); };
    std::vector<int> quarters(10, 0);
    for (int i = 0; i < 100; ++i) {
        const std::int64_t us = ConnectPacer::Get().RestartWaitUs(0);
        ASSERT_GE(us, 0);
        ASSERT_LE(us, ConnectPacer::kFirstRestartSpreadUs);
        ++quarters[std::min<std::int64_t>(us * 10 / ConnectPacer::kFirstRestartSpreadUs, 9)];
    }
    EXPECT_EQ(std::count(quarters.begin(), quarters.end(), 0), 0) << ::testing::PrintToString(quarters);

    Play();
    fail();
    EXPECT_EQ(phones.size(), 1u);  // not at the instant of the loss
    ASSERT_TRUE(wait(ConnectPacer::kFirstRestartSpreadUs / 1000 + 1));
    ASSERT_EQ(phones.size(), 2u);
    for (int waitMs : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
        SCOPED_TRACE(waitMs);
        const std::size_t before = phones.size();
        fail();
        EXPECT_NE(session->GetState() & kPadStopped, 0u);
        // Not before the window opens, and once within it.
        const int earliest = waitMs - waitMs / 4;
        ASSERT_TRUE(wait(earliest - 1));
        EXPECT_EQ(phones.size(), before);
        ASSERT_TRUE(wait(waitMs / 2 + 1));
        ASSERT_EQ(phones.size(), before + 1);
        EXPECT_EQ(session->GetState() & kPadStopped, 0u);
    }
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnPlayNotic(0, 0, 0, 0, 0, 0, 0, 0, 0); });
    std::size_t count = phones.size();
    fail();
    ASSERT_TRUE(wait(ConnectPacer::kFirstRestartSpreadUs / 1000 + 1));
    EXPECT_EQ(phones.size(), count + 1);

    count = phones.size();
    fail();
    session->Stop(kPadStopped);
    ASSERT_TRUE(wait(60000));
    EXPECT_EQ(phones.size(), count);
    EXPECT_NE(session->GetState() & kPadStopped, 0u);
}

// Many sessions starting together (a sign-in), an outage failing them together, and the
// service coming back: the attempts never come faster than the pacer's rate in any second,
// also when the service refuses them at once and so frees their places at once; no more
// than the pacer's bound are in flight; the sessions on show go first; and once a phone
// answers again, the sessions waiting out long back-offs come back within seconds.
TEST_F(PadControlICTest, SessionsStartingAndFailingTogetherArePacedAndTheShownGoFirst) {
    nbase::TestClock clock;
    ConnectPacer::Get().Seed(47);
    ConnectPacer::Get().SetPace(ConnectPacer::kStartsPerSecond, ConnectPacer::kStartBurst);
    constexpr int kSessions = 100;
    constexpr int kShown = 12;  // the last to ask: they go first all the same
    std::vector<std::vector<std::shared_ptr<FakePhone>>> made(kSessions);
    std::vector<std::size_t> seen(kSessions, 0);
    std::vector<std::shared_ptr<PadControlIC>> all;
    for (int i = 0; i < kSessions; ++i) {
        auto info = std::make_shared<PadInfo>(*pad);
        info->instanceCode = "IC" + std::to_string(i);
        all.push_back(std::make_shared<PadControlIC>(info, [&made, i] {
            made[i].push_back(std::make_shared<FakePhone>());
            return made[i].back();
        }));
        all.back()->SetShownOnPage(i >= kSessions - kShown);
    }
    auto isShown = [&](int i) { return i >= kSessions - kShown; };
    struct Attempt {
        std::int64_t ms;
        int session;
    };
    std::vector<Attempt> attempts;
    std::int64_t nowMs = 0;
    // The sessions whose newest phone is new since the last look, noted as attempts now.
    auto fresh = [&] {
        std::vector<int> out;
        for (int i = 0; i < kSessions; ++i) {
            for (std::size_t k = seen[i]; k < made[i].size(); ++k) attempts.push_back({nowMs, i});
            if (made[i].size() > seen[i]) out.push_back(i);
            seen[i] = made[i].size();
        }
        return out;
    };
    auto report = [&](int i, int code) {
        auto listener = made[i].back()->listener;
        ASSERT_NE(listener, nullptr);
        if (code == 0) {
            listener->OnPlayNotic(0, 0, 0, 0, 0, 0, 0, 0, 0);
        } else {
            listener->OnStatusNotic(code, nullptr);
        }
    };
    // Answers every new attempt at once with `code` (0: a picture, -1: no answer), until no
    // new one comes at this time.
    auto answerNow = [&](int code) {
        for (;;) {
            // The turns posted at this time run first, so each attempt is noted at its time.
            ASSERT_TRUE(threads.Settle());
            const std::vector<int> batch = fresh();
            if (batch.empty()) return;
            if (code >= 0)
                for (int i : batch) report(i, code);
        }
    };
    // Lets `ms` of the clock go by in steps of 20 ms, answering as answerNow does.
    auto run = [&](std::int64_t ms, int code) {
        for (std::int64_t t = 0; t < ms; t += 20) {
            ASSERT_TRUE(nbase::TaskThreads::FastForwardBy(clock, std::chrono::milliseconds(20)));
            nowMs += 20;
            answerNow(code);
        }
    };
    // The most attempts in any second from `fromMs` on.
    auto busiestSecond = [&](std::int64_t fromMs) {
        int most = 0;
        for (std::size_t a = 0; a < attempts.size(); ++a) {
            if (attempts[a].ms < fromMs) continue;
            int in = 0;
            for (std::size_t b = a; b < attempts.size() && attempts[b].ms < attempts[a].ms + 1000; ++b) ++in;
            most = std::max(most, in);
        }
        return most;
    };
    auto playing = [&] { return std::count_if(all.begin(), all.end(), [](const auto& s) { return s->IsActive(); }); };

    // The sign-in: every tile starts at once. Attempts nobody answers hold their places.
    for (auto& s : all) s->Start(false);
    answerNow(-1);
    run(2000, -1);
    EXPECT_EQ(attempts.size(), std::size_t{ConnectPacer::kInFlight});
    EXPECT_EQ(ConnectPacer::Get().InFlight(), ConnectPacer::kInFlight);
    for (int i : fresh()) ADD_FAILURE() << i;
    // Their phones answer: the others follow at the rate.
    for (const Attempt& a : attempts) report(a.session, 0);
    answerNow(0);
    run(100'000 / ConnectPacer::kStartsPerSecond / 100 * 100 + 1000, 0);
    EXPECT_EQ(playing(), kSessions);
    EXPECT_EQ(attempts.size(), std::size_t{kSessions});
    EXPECT_LE(busiestSecond(2000), ConnectPacer::kMostStartsInASecond);
    {
        // After the first ones, who found the credit at once, the shown went before the rest.
        std::vector<int> order;
        for (const Attempt& a : attempts) order.push_back(a.session);
        SCOPED_TRACE(::testing::PrintToString(order));
        const auto firstHidden =
            std::find_if(order.begin() + ConnectPacer::kStartBurst, order.end(), [&](int i) { return !isShown(i); });
        EXPECT_EQ(std::count_if(firstHidden, order.end(), isShown), 0);
    }

    // The service goes: every phone reports its loss, in session order; it refuses every
    // attempt at once, so each place comes free at once.
    const std::int64_t outageMs = nowMs;
    const std::size_t beforeOutage = attempts.size();
    for (int i = 0; i < kSessions; ++i) report(i, 60701002);
    answerNow(60702001);
    run(60'000, 60702001);
    EXPECT_LE(busiestSecond(outageMs), ConnectPacer::kMostStartsInASecond);
    {
        // Each first restart waits a spread of up to a quarter second, so they did not all
        // ask together; those that came before the rest had asked took the credit there was,
        // and then the shown went first.
        std::vector<int> firstAfter;
        std::vector<bool> restarted(kSessions, false);
        for (std::size_t a = beforeOutage; a < attempts.size(); ++a) {
            if (restarted[attempts[a].session]) continue;
            restarted[attempts[a].session] = true;
            firstAfter.push_back(attempts[a].session);
        }
        ASSERT_EQ(firstAfter.size(), std::size_t{kSessions});
        SCOPED_TRACE(::testing::PrintToString(firstAfter));
        const int early = ConnectPacer::kStartBurst + ConnectPacer::kStartsPerSecond / 4 + 1;
        EXPECT_EQ(std::count_if(firstAfter.begin(), firstAfter.begin() + early + kShown, isShown), kShown);
    }
    EXPECT_EQ(playing(), 0);

    // The service is back. Sessions wait out back-offs of up to 37.5 s; the first picture
    // wakes them all, and they come back at the rate.
    const std::size_t beforeReturn = attempts.size();
    std::int64_t firstPictureMs = -1;
    for (std::int64_t t = 0; t < 40'000 && playing() < kSessions; t += 20) {
        run(20, 0);
        if (firstPictureMs < 0 && attempts.size() > beforeReturn) firstPictureMs = nowMs;
    }
    ASSERT_GE(firstPictureMs, 0);
    EXPECT_EQ(playing(), kSessions);
    EXPECT_LE(nowMs - firstPictureMs, 100'000 / ConnectPacer::kStartsPerSecond / 100 * 100 + 1000);
    EXPECT_LE(busiestSecond(outageMs), ConnectPacer::kMostStartsInASecond);
    EXPECT_EQ(ConnectPacer::Get().Resting(), 0);

    for (auto& s : all) s->Stop(kPadStopped);
    EXPECT_EQ(ConnectPacer::Get().InFlight(), 0);
    EXPECT_EQ(ConnectPacer::Get().Waiting(), 0);
}

// The timer that hands out the next turn runs on the misc thread: when that thread goes
// with the timer pending and a new one comes (a program that begins again in its process),
// forgetting the starts arms the timer anew, so a start that waits for its turn gets it.
TEST(ConnectPacerTest, AStartWaitingForItsTurnGetsItOnAMiscThreadThatCameAfterward) {
    nbase::TestClock clock;
    ConnectPacer& pacer = ConnectPacer::Get();
    pacer.SetPace(ConnectPacer::kStartsPerSecond, ConnectPacer::kStartBurst);
    const int earlier[2] = {};
    {
        SessionThreads gone;
        // The burst's one start goes; the next waits for the credit, on a timer of this thread.
        ASSERT_TRUE(pacer.Enter(&earlier[0], {}, [] {}));
        ASSERT_FALSE(pacer.Enter(&earlier[1], {}, [] {}));
        pacer.Leave(&earlier[0]);
        pacer.Leave(&earlier[1]);
    }
    SessionThreads threads;
    pacer.ForgetStarts();
    const int later[2] = {};
    std::atomic<bool> turn{false};
    ASSERT_TRUE(pacer.Enter(&later[0], {}, [] {}));
    ASSERT_FALSE(pacer.Enter(&later[1], {}, [&turn] { turn.store(true); }));
    ASSERT_TRUE(nbase::TaskThreads::FastForwardBy(clock, std::chrono::seconds(1)));
    EXPECT_TRUE(turn.load());
    EXPECT_EQ(pacer.Waiting(), 0);
    pacer.Leave(&later[0]);
    pacer.Leave(&later[1]);
    EXPECT_EQ(pacer.InFlight(), 0);
}

// A window's session that an error stopped stays stopped under the error box: a page change
// of the main window, a resume or a restart that was waiting start nothing until the box is
// answered and the window lets the session go; then it plays again as a preview.
TEST_F(PadControlICTest, AnErrorBoxHoldsItsSessionUntilTheWindowLetsItGo) {
    nbase::TestClock clock;
    Play();
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnStatusNotic(60702001, nullptr); });
    PassFirstRestart(clock);
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnStatusNotic(60702001, nullptr); });  // a restart waits
    const std::size_t count = phones.size();
    session->AttachForm(&window);
    session->SetWindowOpenFlag(1);
    session->Start(false);  // the window opens
    ASSERT_EQ(phones.size(), count + 1);
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnStatusNotic(60701002, nullptr); });
    EXPECT_EQ(window.calls(), std::vector<std::string>{"error 60701002"});
    EXPECT_TRUE(session->HeldByErrorBox());
    session->Start(false);  // a page change with the phone on the page
    session->Start(true);   // a page change starting it for a later page
    session->ResumeVideo(false);
    ASSERT_TRUE(nbase::TaskThreads::FastForwardBy(clock, std::chrono::seconds(60)));
    EXPECT_EQ(phones.size(), count + 1);
    EXPECT_NE(session->GetState() & kPadStopped, 0u);
    EXPECT_FALSE(session->IsActive());

    // The box is answered and the window closes: the preview starts again.
    session->SetWindowOpenFlag(0);
    session->AttachForm(nullptr);
    EXPECT_FALSE(session->HeldByErrorBox());
    session->Start(true);
    EXPECT_EQ(phones.size(), count + 2);
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnPlayNotic(0, 0, 0, 0, 0, 0, 0, 0, 0); });
    EXPECT_TRUE(session->IsActive());
}

// A phone on its way out can still report errors, as a channel that closes after the error
// that stopped it does; they come after the session let that phone go and change nothing.
TEST_F(PadControlICTest, ErrorsOfAPhoneLetGoAreDropped) {
    nbase::TestClock clock;
    const struct {
        const char* name;
        std::function<void()> letGo;
        std::size_t phonesAfter;
        bool stopped;
    } cases[] = {
        {"restarted for its own error",
         [&] {
             FromSdk([](handset::IQVPhoneNotic& l) { l.OnStatusNotic(60309014, nullptr); });
             PassFirstRestart(clock);
         },
         2, false},
        {"stopped", [&] { session->Stop(kPadStopped); }, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        phones.clear();
        Play();
        const auto gone = phone().listener;
        c.letGo();
        std::thread sdk([&] {
            gone->OnStatusNotic(60701002, nullptr);
            gone->OnServerErrorNotic(5, "x", nullptr);
        });
        sdk.join();
        ASSERT_TRUE(threads.Settle());
        EXPECT_EQ(phones.size(), c.phonesAfter);
        EXPECT_EQ((session->GetState() & kPadStopped) != 0, c.stopped);
        EXPECT_EQ(phone().Calls().back(), c.stopped ? "Uninit" : "Start");
        session->Stop(kPadStopped);
    }
}

TEST_F(PadControlICTest, KeysGoByTheirCode) {
    Play();
    phone().ClearCalls();
    const struct {
        int action, code, virtualKey;
        std::vector<std::string> calls;
    } cases[] = {
        // The phone's own buttons take a whole press: on the key-down (or a press the tool
        // bar sends as one), never again on its release.
        {1, 114, 0xAE, {"SendVolume down"}},
        {2, 114, 0xAE, {}},
        {3, 115, 0xAF, {"SendVolume up"}},
        {2, 115, 0xAF, {}},
        {3, 139, 0x5D, {"SendControlKey 2"}},
        {2, 139, 0x5D, {}},
        {1, 158, 0xA6, {"SendControlKey 1"}},
        {2, 158, 0xA6, {}},
        {1, 172, 0xAC, {"SendControlKey 0"}},
        {2, 172, 0xAC, {}},
        {1, 30, 0x41, {"SendKey 1,65"}},
        {2, 30, 0x141, {"SendKey 0,65"}},  // only the low byte goes
        {3, 28, 0x0D, {"SendKey 1,13", "SendKey 0,13"}},
        {0, 28, 0x0D, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        session->SendKey(c.action, c.code, c.virtualKey);
        EXPECT_EQ(phone().Calls(), c.calls);
        phone().ClearCalls();
    }
}

TEST_F(PadControlICTest, PicturesGoToTheDisplayCurrentAfterASwap) {
    Play();
    const std::vector<uint32_t> picture(4, 0xFF000000u);
    const auto frame = [&](int width) {
        FromSdk([&](handset::IQVPhoneNotic& l) {
            l.OnVideoFrameNotic(width, 1, reinterpret_cast<const char*>(picture.data()), 16);
        });
    };
    frame(1);
    window.orientation = 0;
    session->AttachForm(&window);
    frame(2);
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnAvConfResNotic(7, "", 30, 64, 400, 800); });
    session->AttachForm(nullptr);
    frame(3);
    EXPECT_EQ(tileView.frames, 2);
    EXPECT_EQ(tileView.lastWidth, 3);
    EXPECT_EQ(tileView.lastDirection, 1);
    EXPECT_EQ(windowView.frames, 1);
    EXPECT_EQ(windowView.lastDirection, 0);
    EXPECT_EQ(windowView.RemoteWidth(), 400);
    EXPECT_EQ(windowView.touchEvent(), nullptr);  // the tile's view takes the touches again
    EXPECT_EQ(tileView.touchEvent(), session.get());

    // Touches through the view reach the phone in remote pixels.
    int x = 5, y = 6;
    float pressure = 0;
    tileView.OnTouchEvent(0, 1, &x, &y, &pressure);
    const float xs[1] = {0.5f};
    const float ys[1] = {0.5f};
    session->SendTouch(1, 1, xs, ys);
    const auto calls = phone().Calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"SendTouch 0,5,6", "SendTouch 1,144,256"}));
}

TEST_F(PadControlICTest, RotationRelaysOnceAndTheClipboardWaitsOutOurOwnCopy) {
    Play();
    session->AttachForm(&window);
    for (int rotation : {1, 1, 3}) {
        FromSdk([&](handset::IQVPhoneNotic& l) { l.OnScreenNotic(0, 0, 0, 0, rotation); });
    }
    EXPECT_EQ(session->GetScreenRotation(), 3);
    SWTestController::Get().SetTimeMs(50000);
    session->CopyToRemote("mine");
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnCopyNotic("echo"); });
    SWTestController::Get().SetTimeMs(54001);
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnCopyNotic(""); });
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnCopyNotic("\xC0\xAF"); });  // overlong: not text
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnCopyNotic("剪贴板"); });
    FromSdk([](handset::IQVPhoneNotic& l) { l.OnDelayNotic(37); });
    EXPECT_EQ(window.calls(), (std::vector<std::string>{"rotation 1", "rotation 3", "clipboard 剪贴板", "delay 37"}));
    session->AttachForm(nullptr);
}

}  // namespace

// A session may end on a network thread while its tile's view is being torn down on the UI
// thread, too late for the tile to tell it: ending after its view went, it does not touch it.
TEST_F(PadControlICTest, ASessionEndingAfterItsViewWentLeavesTheViewAlone) {
    auto view = std::make_unique<FrameCounter>();
    RecordingTile other;
    other.display = view.get();
    session->SetPreviewItem(&other);
    EXPECT_EQ(view->touchEvent(), session.get());
    view.reset();
    session.reset();  // the address sanitizer reports any read of the view gone
}
