#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "phone_fixture.h"

namespace handset_test {
namespace {

using handset::QvDataParam;
using handset::QVOutParam;
using handset::QvVideoParam;

bool Logged(const LogCapture& log, const std::string& text, int level) {
    for (const auto& line : log.Lines())
        if (line.text == "[HANDSET]" + text && line.level == level) return true;
    return false;
}

TEST_F(PhoneTest, InitChecksAndCopiesTheRecords) {
    struct Case {
        const char* name;
        std::function<void(QvDataParam&, QvVideoParam&, QVOutParam&)> change;
        int corelinkInit;
        int result;
        const char* line;  // logged with its level
        int level;
    };
    const std::vector<Case> cases = {
        {"empty apiUrl", [](auto& d, auto&, auto&) { d.apiUrl[0] = 0; }, 0, -1, "Data param have empty value", 60},
        {"empty instanceNo", [](auto& d, auto&, auto&) { d.instanceNo[0] = 0; }, 0, -1, "Data param have empty value",
         60},
        {"width 99", [](auto&, auto& v, auto&) { v.width = 99; }, 0, -1, "Phone param err", 60},
        {"fps 0", [](auto&, auto& v, auto&) { v.fps = 0; }, 0, -1, "Phone param err", 60},
        {"width 100", [](auto&, auto& v, auto&) { v.width = 100; }, 0, 0, "QV Phone Init succ", 20},
        {"no hardware, decodeMode 1", [](auto&, auto&, auto& o) { o.decodeMode = 1; }, 0, -1,
         "Hardware decode not support", 60},
        {"no hardware, decodeMode 0", [](auto&, auto&, auto& o) { o.decodeMode = 0; }, 0, 0,
         "Hardware decode not support, use software decode", 40},
        {"session refuses", [](auto&, auto&, auto&) {}, 7, 7, "Init corelink failed", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        nextCorelinkInit = c.corelinkInit;
        phone = MakePhone();
        auto data = Data();
        QvVideoParam video;
        auto out = Out();
        c.change(data, video, out);
        const auto sys = Sys();
        EXPECT_EQ(phone->Init(notic, &data, &video, &sys, &out), c.result);
        EXPECT_EQ(phone->state(), c.result == 0 ? 2 : 0);
        EXPECT_TRUE(Logged(log, c.line, c.level));
        EXPECT_TRUE(
            Logged(log, c.result == 0 ? "QV Phone Init succ" : "QV Phone Init failed", c.result == 0 ? 20 : 60));
        phone->Uninit();
    }
}

TEST_F(PhoneTest, InitHandsTheSessionTheKeysTheSystemFieldsAndTheMappedInputMode) {
    auto data = Data();
    // A text that fills its whole array is cut to 255 characters, not read beyond.
    std::memset(data.userId, 'u', sizeof data.userId);
    const QvVideoParam video{265, 1080, 1920, 60, 4096};
    const auto sys = Sys();
    const auto out = Out();
    ASSERT_EQ(phone->Init(notic, &data, &video, &sys, &out), 0);
    const auto init = journal.With("corelink Init");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0], "corelink Init " + std::string(255, 'u') +
                           " ak-1 sk-1 inst-1 0 mode 0 http://127.0.0.1:1 video 265 1080 1920 60 4096 "
                           "sys 1 12000 3000 1 12000 12000");
    EXPECT_EQ(journal.Count("corelink SdkVersion 1.7.0"), 1u);
    EXPECT_EQ(phone->inputMode(), 2);
}

TEST_F(PhoneTest, NullRecordsTakeTheDefaultsSoThePictureIsDrawnAndStartOutIsRefused) {
    const auto data = Data();
    ASSERT_EQ(phone->Init(notic, &data, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(journal.With("corelink Init")[0].substr(journal.With("corelink Init")[0].find(" video")),
              " video 264 720 1280 30 2048 sys 1 5000 3000 1 5000 5000");
    ASSERT_EQ(phone->Start(), 0);
    Play();
    EXPECT_EQ(phone->StartOut(), -1);
    handset::RECT rect{0, 0, 360, 640};
    int window = 0;
    EXPECT_EQ(phone->StartShow(&window, &rect, 0), 0);
    // Null data is refused.
    auto other = MakePhone();
    EXPECT_EQ(other->Init(notic, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(PhoneTest, LifeCycleRefusals) {
    EXPECT_EQ(phone->Start(), -1);  // before Init
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(Init(), -1);  // a second Init leaves the first session running
    EXPECT_EQ(phone->state(), 2);
    EXPECT_EQ(journal.Count("corelink Init"), 1u);

    log.Clear();
    EXPECT_EQ(phone->StartOut(), -1);  // before the play answer
    EXPECT_EQ(phone->SetShowSize(360, 640), -1);
    EXPECT_EQ(log.Lines().size(), 0u);

    ASSERT_EQ(phone->Start(), 0);
    Play();
    EXPECT_EQ(phone->Start(), -1);  // it plays already
    handset::RECT rect{0, 0, 360, 640};
    int window = 0;
    log.Clear();
    EXPECT_EQ(phone->StartShow(&window, &rect, 0), -1);  // showMode 0
    EXPECT_FALSE(log.Contains("StartShow"));
    ASSERT_EQ(phone->StartOut(), 0);
    EXPECT_EQ(phone->StartOut(), -1);
    EXPECT_TRUE(Logged(log, "decode thread have started", 60));

    phone->Uninit();
    EXPECT_EQ(phone->state(), 0);
    EXPECT_EQ(journal.Count("corelink UnInit"), 1u);
    phone->Uninit();  // harmless
    EXPECT_EQ(journal.Count("corelink UnInit"), 1u);
    EXPECT_EQ(phone->StartOut(), -1);
    // The object may be used again.
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(journal.Count("corelink Init"), 2u);
}

TEST_F(PhoneTest, SecondStartShowChangesOnlyTheRectangleAndRotation) {
    auto out = Out();
    out.showMode = true;
    ASSERT_EQ(Init(out), 0);
    ASSERT_EQ(phone->Start(), 0);
    Play();
    int window = 0, otherWindow = 0;
    handset::RECT rect{0, 0, 360, 640};
    ASSERT_EQ(phone->StartShow(&window, &rect, 0), 0);
    Video(KeyPacket(720, 1280, 1));
    ASSERT_TRUE(journal.Wait("picture start 3 720 1280"));
    ASSERT_TRUE(journal.Wait("draw 1 4 0 0 360 640 0"));

    handset::RECT moved{10, 20, 370, 660};
    EXPECT_EQ(phone->StartShow(&otherWindow, &moved, 3), 0);
    Video(OtherPacket(2));
    ASSERT_TRUE(journal.Wait("draw 2 4 10 20 370 660 3"));
    EXPECT_EQ(journal.Count("picture start"), 1u);
    EXPECT_EQ(journal.Count("codec create"), 1u);  // one video decoder: no sound came
}

TEST_F(PhoneTest, UninitInsideAFrameCallbackReturnsAndTheThreadEnds) {
    Playing();
    std::atomic<bool> returned{false};
    notic->onVideoFrame = [&] {
        phone->Uninit();
        returned = true;
    };
    // The session may let go of its listener as soon as the first frame's Uninit runs; the
    // channel's next packet still comes through the listener it was given.
    const std::shared_ptr<corelink::ICorelinkNotic> upward = session().notic;
    const std::string key = KeyPacket(720, 1280, 1), other = OtherPacket(2);
    upward->OnVideoNotic(0, 0, key.data(), int(key.size()));
    upward->OnVideoNotic(0, 0, other.data(), int(other.size()));
    for (int i = 0; i < 250 && !(returned && log.Contains("DecodeThread Stop")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(returned);
    EXPECT_TRUE(log.Contains("QV Phone Uninit succ"));
    EXPECT_TRUE(log.Contains("DecodeThread Stop"));
    EXPECT_EQ(journal.Count("Frame"), 1u);  // nothing after Uninit
    EXPECT_EQ(phone->state(), 0);
}

TEST_F(PhoneTest, EventsReachTheProgramReorderedAndCopied) {
    ASSERT_EQ(Init(), 0);
    auto& up = *session().notic;
    up.OnScreenNotic(1, 30, 2048, 720, 1280);  // rotation, fps, bitrate, width, height
    EXPECT_EQ(journal.With("Screen"), std::vector<std::string>{"Screen 720 1280 2048 30 1"});
    // The rotation the phone reported goes with the play notice.
    ASSERT_EQ(phone->Start(), 0);
    Play();
    EXPECT_EQ(journal.With("Play"), std::vector<std::string>{"Play 0 0 48000 2 720 1280 2048 30 1"});

    const corelink::QvIspInfo lines[] = {{1, "电信"}, {2, "联通"}};
    up.OnIspListNotic(lines, 2);
    EXPECT_EQ(journal.With("Isp"), std::vector<std::string>{"Isp 2 1:电信 2:联通"});
    up.OnServerErrorNotic(60102029, "busy");
    EXPECT_EQ(journal.Count("ServerError 60102029 busy"), 1u);
    up.OnMicNotic(true, 0);
    EXPECT_EQ(journal.Count("Mic 1 8000"), 1u);
    up.OnAvConfResNotic(0, "ok", 20, 1024, 720, 1280);
    EXPECT_EQ(journal.Count("AvConf 0 20 1024 720 1280"), 1u);
    up.OnPlayResNotic(60101001, "refused", 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(journal.Count("Status 60101001 refused"), 1u);
}

TEST_F(PhoneTest, HardwareProbeRunsOncePerProcessAndNeverForSoftwareDecoding) {
    auto out = Out();
    out.decodeMode = 2;
    ASSERT_EQ(Init(out), 0);
    EXPECT_EQ(journal.Count("codec create 6"), 0u);
    phone->Uninit();

    lab.hardwarePictures = true;
    out.decodeMode = 1;
    std::vector<std::shared_ptr<handset::CQVPhoneControl>> phones;
    for (int i = 0; i < 8; ++i) phones.push_back(MakePhone());
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (auto& p : phones) {
        threads.emplace_back([&, p] {
            const auto data = Data();
            ok += p->Init(notic, &data, nullptr, nullptr, &out) == 0;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, 8);
    EXPECT_EQ(journal.Count("codec create 6"), 1u);
    EXPECT_EQ(lab.probeRuns, 1);
    for (auto& p : phones) p->Uninit();
}

TEST_F(PhoneTest, AHardwarePhoneDecodesInHardwareAndDrawsHardwarePictures) {
    lab.hardwarePictures = true;
    auto out = Out();
    out.showMode = true;
    out.decodeMode = 0;
    ASSERT_EQ(Init(out), 0);
    ASSERT_EQ(phone->Start(), 0);
    Play();
    int window = 0;
    handset::RECT rect{0, 0, 360, 640};
    ASSERT_EQ(phone->StartShow(&window, &rect, 0), 0);
    Video(KeyPacket(720, 1280, 1));
    EXPECT_TRUE(journal.Wait("codec init 6 7 0 0 1"));
    EXPECT_TRUE(journal.Wait("picture start 6 720 1280"));
}

}  // namespace
}  // namespace handset_test

namespace handset_test {
namespace {

TEST_F(PhoneTest, APhoneUsedAgainAfterUninitDrawsIntoTheNextWindow) {
    auto out = Out();
    out.showMode = true;
    int window = 0;
    handset::RECT rect{0, 0, 360, 640};
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Init(out), 0);
        ASSERT_EQ(phone->Start(), 0);
        Play();
        ASSERT_EQ(phone->StartShow(&window, &rect, 0), 0);
        Video(KeyPacket(720, 1280, uint8_t(round)));
        ASSERT_TRUE(journal.Wait("picture start", size_t(round)));
        ASSERT_TRUE(journal.Wait("draw " + std::to_string(round)));
        phone->Uninit();
    }
}

}  // namespace
}  // namespace handset_test
