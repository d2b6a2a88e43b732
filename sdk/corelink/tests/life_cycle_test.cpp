#include <functional>

#include "session_fixture.h"

namespace corelink_test {
namespace {

using corelink::QvDataSystemParam;
using corelink::QvVideoParam;

struct InitCase {
    const char* name;
    std::function<void(QvVideoParam&, QvDataSystemParam&)> change;
    int result;
    const char* line;  // the log line of a refusal
};

TEST_F(SessionTest, InitChecksItsParametersWithTheirLines) {
    const InitCase cases[] = {
        {"fps 60", [](auto& v, auto&) { v.fps = 60; }, 0, nullptr},
        {"fps 61", [](auto& v, auto&) { v.fps = 61; }, -1, "[CORELINK]video param is illegal"},
        {"width 99", [](auto& v, auto&) { v.width = 99; }, -1, "[CORELINK]video param is illegal"},
        {"width 100", [](auto& v, auto&) { v.width = 100; }, 0, nullptr},
        {"width 4096", [](auto& v, auto&) { v.width = 4096; }, 0, nullptr},
        {"width 4097", [](auto& v, auto&) { v.width = 4097; }, -1, "[CORELINK]video param is illegal"},
        {"height 4097", [](auto& v, auto&) { v.height = 4097; }, -1, "[CORELINK]video param is illegal"},
        {"format 265", [](auto& v, auto&) { v.format = 265; }, 0, nullptr},
        {"format 266", [](auto& v, auto&) { v.format = 266; }, -1,
         "[CORELINK]video format only support QV_VIDEO_FORMAT_H264/QV_VIDEO_FORMAT_H265"},
        {"ws time-out 999", [](auto&, auto& s) { s.wsConnectTimeoutMs = 999; }, -1, "[CORELINK]system param is illegal"},
        {"HTTP connect 30001", [](auto&, auto& s) { s.httpConnectTimeoutMs = 30001; }, -1,
         "[CORELINK]system param is illegal"},
        {"HTTP total 60000", [](auto&, auto& s) { s.httpTimeoutMs = 60000; }, 0, nullptr},
        {"HTTP total 60001", [](auto&, auto& s) { s.httpTimeoutMs = 60001; }, -1, "[CORELINK]system param is illegal"},
        {"reconnect interval 999", [](auto&, auto& s) { s.reconnectIntervalMs = 999; }, -1,
         "[CORELINK]system param is illegal"},
        {"reconnect off, interval 0",
         [](auto&, auto& s) {
             s.reconnect = 0;
             s.reconnectIntervalMs = 0;
         },
         0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvVideoParam video;
        QvDataSystemParam system;
        c.change(video, system);
        log.Clear();
        journal.Clear();
        EXPECT_EQ(Init(video, &system), c.result);
        if (c.result == 0) {
            EXPECT_EQ(session->UnInit(), 0);
            continue;
        }
        EXPECT_TRUE(log.Contains(c.line));
        // Nothing was started, and the object is idle: a sound Init works at once.
        EXPECT_TRUE(journal.With("gatepost Init").empty());
        EXPECT_EQ(Init(), 0);
        EXPECT_EQ(session->UnInit(), 0);
    }
}

TEST_F(SessionTest, InitRefusesMissingArguments) {
    QvVideoParam video;
    EXPECT_EQ(session->Init(nullptr, "ak", "sk", "inst", 0, notic, &video, nullptr, 1, "http://h"), -1);
    EXPECT_EQ(session->Init("u", "", "sk", "inst", 0, notic, &video, nullptr, 1, "http://h"), -1);
    EXPECT_EQ(session->Init("u", "ak", "sk", "inst", 0, nullptr, &video, nullptr, 1, "http://h"), -1);
    EXPECT_EQ(session->Init("u", "ak", "sk", "inst", 0, notic, nullptr, nullptr, 1, "http://h"), -1);
    // No address given and the library setting empty.
    EXPECT_EQ(session->Init("u", "ak", "sk", "inst", 0, notic, &video, nullptr, 1, nullptr), -1);
    EXPECT_TRUE(gateposts.empty());

    corelink::ICorelink::SetApiBaseUrl("http://127.0.0.1:2");
    EXPECT_EQ(session->Init("u", "ak", "sk", "inst", 0, notic, &video, nullptr, 1, nullptr), 0);
    corelink::ICorelink::SetApiBaseUrl(nullptr);
    ASSERT_EQ(gateposts.size(), 1u);
    EXPECT_EQ(gateposts[0]->initApiUrl, "http://127.0.0.1:2");
    // Absent system parameters take the defaults.
    EXPECT_EQ(gateposts[0]->initConnectTimeout, 5000);
    EXPECT_EQ(gateposts[0]->initTimeout, 5000);
}

TEST_F(SessionTest, LifeCycleTransitions) {
    EXPECT_EQ(session->UnInit(), -1);  // idle: nothing to do
    EXPECT_TRUE(journal.Lines().empty());
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(Init(), -1);  // a second Init changes nothing
    EXPECT_EQ(gateposts.size(), 1u);
    EXPECT_EQ(journal.With("manager Start"), std::vector<std::string>{"manager Start 10"});
    EXPECT_EQ(journal.With("gatepost Init"), std::vector<std::string>{"gatepost Init user-1 1.7.0"});
    EXPECT_EQ(session->UnInit(), 0);
    EXPECT_EQ(session->UnInit(), -1);
    // Init -> UnInit -> Init: fresh lower objects.
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(gateposts.size(), 2u);
    EXPECT_EQ(managers.size(), 2u);
}

TEST_F(SessionTest, FailedStartLeavesNothingHalfStarted) {
    nextManagerStart = -1;
    EXPECT_EQ(Init(), -1);
    EXPECT_EQ(journal.With("gatepost UnInit").size(), 1u);
    nextManagerStart = 0;
    EXPECT_EQ(Init(), 0);  // the refused manager was dropped: a new one starts
    EXPECT_EQ(managers.size(), 2u);
    EXPECT_EQ(session->UnInit(), 0);

    gateposts.clear();
    journal.Clear();
    session = corelink::IQVInternalCorelink::CreateInternalCorelink();
    nextGatepostInit = -1;
    EXPECT_EQ(Init(), -1);
    EXPECT_TRUE(journal.With("manager Start").empty());
}

TEST_F(SessionTest, UnInitOrderAndSilenceAfterIt) {
    Connect();
    auto lane = managers.back()->KeptNotic();
    ASSERT_TRUE(lane);
    journal.Clear();
    ASSERT_EQ(session->UnInit(), 0);
    const std::vector<std::string> expected = {
        "collector Report 4 1 []",
        "manager DelWirelane wss://127.0.0.1:9001",
        "manager Stop",
        "gatepost UnInit",
        "collector Delete 7",
    };
    EXPECT_EQ(journal.Lines(), expected);
    EXPECT_EQ(collector->Reports().back()->endTime > 0, true);

    // A late event or answer raises nothing.
    journal.Clear();
    OnOwnThread([&] {
        lane->OnConnectStatus(0, nullptr);
        lane->OnError(60102029, "late", nullptr);
        lane->OnVideoData(1, 2, "x", 1, nullptr);
        static_cast<gatepost::IGatepostNotic&>(*std::dynamic_pointer_cast<gatepost::IGatepostNotic>(lane))
            .OnPhoneConnectRsp(0, 200, Answer(), "", nullptr);
    });
    EXPECT_TRUE(journal.Lines().empty());
    EXPECT_EQ(session->SendInKeyReq(true, 4), -1);
}

TEST_F(SessionTest, UnInitFromInsideACallbackReturns) {
    Connect();
    notic->onStatus = [this] { EXPECT_EQ(session->UnInit(), 0); };
    Fire([](wirelane::IWirelaneNotic& n) { n.OnConnectStatus(1, nullptr); });
    EXPECT_EQ(journal.With("gatepost UnInit").size(), 1u);

    // From inside an answer on the HTTP thread.
    journal.Clear();
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(session->GetPhoneConnect(), 0);
    notic->onStatus = [this] { EXPECT_EQ(session->UnInit(), 0); };
    Deliver(-2, 0, nullptr);
    EXPECT_EQ(journal.With("gatepost UnInit").size(), 1u);
}

TEST_F(SessionTest, DroppingTheLastReferenceEndsTheSession) {
    Connect();
    std::weak_ptr<wirelane::IWirelaneNotic> held = managers.back()->KeptNotic();
    session.reset();
    EXPECT_EQ(journal.With("gatepost UnInit").size(), 1u);
    EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace corelink_test
