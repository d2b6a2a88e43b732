#include <unistd.h>

#include "session_fixture.h"
#include "stat_client.h"

namespace corelink_test {
namespace {

TEST_F(SessionTest, ReportsAreCopiesOfTheRecordAtThatMoment) {
    const corelink::QvVideoParam video;
    ASSERT_EQ(session->Init("user-1", "ak", "sk-secret", "inst-1", 0, notic, &video, nullptr, 2, "http://127.0.0.1:1"),
              0);
    ASSERT_EQ(session->SetSdkVersion("2.0.1"), 0);
    ASSERT_EQ(session->ReportStat(false, 0, 60701002, "t1", "t2"), 0);
    ASSERT_EQ(session->GetPhoneConnect(), 0);
    Deliver(0, 200, Answer());
    ASSERT_EQ(session->ReportStat(true, 1, 0, "", ""), 0);

    auto reports = collector->Reports();
    ASSERT_EQ(reports.size(), 2u);
    const auto& before = *reports[0];
    EXPECT_EQ(before.result, 0);
    EXPECT_EQ(before.collectType, 0);
    EXPECT_EQ(before.errorCode, "60701002");
    EXPECT_EQ(before.text1, "t1");
    EXPECT_EQ(before.text2, "t2");
    EXPECT_EQ(before.sessionId, "");  // the answer came later
    EXPECT_EQ(before.instanceNo, "inst-1");
    EXPECT_EQ(before.protocol, "websocket");
    EXPECT_EQ(before.reservedFlag, 1);
    EXPECT_EQ(before.sdkVersion, "2.0.1");
    EXPECT_EQ(before.libVersion, "1.7.0");
    EXPECT_EQ(before.appName, "corelink_tests");
    EXPECT_GT(before.reportTime, 0);

    const auto& after = *reports[1];
    EXPECT_EQ(after.result, 1);
    EXPECT_EQ(after.errorCode, "");
    EXPECT_EQ(after.sessionId, "s-1");
    EXPECT_EQ(after.wsDomain, "127.0.0.1");
    EXPECT_EQ(after.wsPort, "9001");
    // No key material anywhere in a report.
    for (const auto& r : reports) {
        for (const std::string* text : {&r->sessionId, &r->text1, &r->text2, &r->appName, &r->unused1, &r->unused2})
            EXPECT_EQ(text->find("sk-secret"), std::string::npos);
    }
}

TEST_F(SessionTest, CollectorFailuresAreLogged) {
    collector->insertResult = -1;
    Connect();
    EXPECT_TRUE(log.Contains("[CORELINK]InsertInstanceInfo failed"));
    ASSERT_EQ(session->UnInit(), 0);
    EXPECT_TRUE(journal.With("collector Delete").empty());  // nothing was held

    collector->insertResult = 0;
    collector->updateResult = -1;
    collector->deleteResult = -1;
    Connect();
    auto rsp = Answer();
    rsp->sessionId = "s-2";
    Deliver(0, 200, rsp);
    EXPECT_TRUE(log.Contains("[CORELINK]UpdataInstanceSessionId failed"));
    ASSERT_EQ(session->UnInit(), 0);
    EXPECT_TRUE(log.Contains("[CORELINK]DeleteInstanceInfo failed"));
    EXPECT_EQ(journal.With("collector Delete"), std::vector<std::string>{"collector Delete 7"});
}

TEST_F(SessionTest, WithoutACollectorNothingIsCalled) {
    tallybox::ITallybox::SetCollectInstanceForTesting(nullptr);
    Connect();
    Fire([](wirelane::IWirelaneNotic& n) { n.OnConnectStatus(2, nullptr); });
    EXPECT_EQ(session->ReportStat(true, 1, 0, "", ""), -1);
    ASSERT_EQ(session->UnInit(), 0);
    EXPECT_TRUE(journal.With("collector").empty());
    EXPECT_EQ(journal.With("up Status"), std::vector<std::string>{"up Status 0 success"});
}

TEST(StatClient, ReportsWaitBoundedForTheKeyPairAndGoAFewAtATime) {
    Journal journal;
    LogCapture log;
    auto gatepost = std::make_shared<FakeGatepost>(journal);
    // The fake refuses every message while the key pair is missing, and only then.
    auto client = std::make_shared<corelink::StatClient>(gatepost, [&gatepost] { return gatepost->statResult == 0; });
    ASSERT_EQ(client->Start("http://127.0.0.1:1", "u", "ak", "sk"), 0);
    EXPECT_EQ(journal.With("gatepost GetStatMessageSecurityToken").size(), 1u);
    for (int i = 1; i <= 70; ++i) {
        gatepost::MessageCollect m;
        m.collectTime = i;
        client->Deliver(m);
    }
    EXPECT_TRUE(journal.With("gatepost StatMessageCollect").empty());
    EXPECT_TRUE(log.Contains("[CORELINK]stat report dropped"));

    gatepost->statResult = 0;
    auto rsp = std::make_shared<gatepost::SecurityTokenRsp>();
    rsp->code = 0;
    gatepost->Answer([&](gatepost::IGatepostNotic& n) { n.OnSecurityTokenRsp(0, 200, rsp, "", nullptr); });
    // A few at a time: each answer, one the service refused too, lets the next go.
    EXPECT_EQ(journal.With("gatepost StatMessageCollect").size(), std::size_t{corelink::StatClient::kInFlight});
    auto answer = [&](int result, int httpCode = 200) {
        gatepost->Answer([&](gatepost::IGatepostNotic& n) {
            n.OnMessageCollectRsp(result, httpCode, nullptr, "", gatepost->TakeStatUser());
        });
    };
    for (int i = 0; i < 64; ++i) {
        answer(0, i % 2 == 0 ? 200 : 500);
        EXPECT_EQ(journal.With("gatepost StatMessageCollect").size(),
                  std::min<std::size_t>(64, corelink::StatClient::kInFlight + i + 1));
    }
    const auto sent = journal.With("gatepost StatMessageCollect");
    ASSERT_EQ(sent.size(), 64u);  // the six oldest were dropped
    EXPECT_EQ(sent.front(), "gatepost StatMessageCollect 7");
    EXPECT_EQ(sent.back(), "gatepost StatMessageCollect 70");
    EXPECT_TRUE(client->Drain(std::chrono::milliseconds(0)));

    gatepost::MessageCollect later;
    later.collectTime = 71;
    client->Deliver(later);  // straight out now
    EXPECT_EQ(journal.With("gatepost StatMessageCollect").back(), "gatepost StatMessageCollect 71");
    // Many at once (the sessions one outage ended): the ones beyond the places wait their turn.
    for (int i = 72; i < 82; ++i) {
        gatepost::MessageCollect m;
        m.collectTime = i;
        client->Deliver(m);
    }
    EXPECT_EQ(journal.With("gatepost StatMessageCollect").back(), "gatepost StatMessageCollect 72");
    EXPECT_FALSE(client->Drain(std::chrono::milliseconds(0)));
    for (int i = 0; i < 11; ++i) answer(0);
    EXPECT_EQ(journal.With("gatepost StatMessageCollect").back(), "gatepost StatMessageCollect 81");
    EXPECT_TRUE(client->Drain(std::chrono::milliseconds(0)));
    client->Stop();
}

// A message that got no answer (the service is down) is kept and nothing more is sent until
// the service answers a request again; then the messages go in their order.
TEST(StatClient, NothingIsSentWhileTheServiceDoesNotAnswer) {
    Journal journal;
    auto gatepost = std::make_shared<FakeGatepost>(journal);
    gatepost->statResult = 0;
    auto client = std::make_shared<corelink::StatClient>(gatepost, [] { return true; });
    ASSERT_EQ(client->Start("http://127.0.0.1:1", "u", "ak", "sk"), 0);
    auto deliver = [&](int64_t time) {
        gatepost::MessageCollect m;
        m.collectTime = time;
        client->Deliver(m);
    };
    auto answer = [&](int result) {
        gatepost->Answer([&](gatepost::IGatepostNotic& n) {
            n.OnMessageCollectRsp(result, result == 0 ? 200 : 0, nullptr, "", gatepost->TakeStatUser());
        });
    };
    for (int i = 1; i <= 3; ++i) deliver(i);
    answer(-2);  // 1 got no answer; 2 is still out
    deliver(4);
    EXPECT_EQ(journal.With("gatepost StatMessageCollect"),
              (std::vector<std::string>{"gatepost StatMessageCollect 1", "gatepost StatMessageCollect 2"}));
    answer(-2);  // 2 neither
    EXPECT_FALSE(client->Drain(std::chrono::milliseconds(0)));
    client->ServiceAnswered();
    for (int i = 0; i < 4; ++i) answer(0);
    const auto sent = journal.With("gatepost StatMessageCollect");
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
              (std::vector<std::string>{"gatepost StatMessageCollect 1", "gatepost StatMessageCollect 2",
                                        "gatepost StatMessageCollect 3", "gatepost StatMessageCollect 4"}));
    EXPECT_TRUE(client->Drain(std::chrono::milliseconds(0)));
    client->Stop();
}

TEST(StatMessage, ReportBecomesAMessageCollectInItsOrder) {
    tallybox::CollectInfo info;
    info.result = 1;
    info.reportTime = 11;
    info.sessionId = "s";
    info.instanceNo = "i";
    info.protocol = "websocket";
    info.wsDomain = "d";
    info.wsPort = "9";
    info.errorCode = "";
    info.sdkVersion = "v1";
    info.libVersion = "v2";
    info.playTime = 1;
    info.firstFrameTime = 2;
    info.endTime = 3;
    info.reconnectCount = 4;
    info.connectingTime = 5;
    info.disconnectedTime = 6;
    info.connectedTime = 7;
    info.connected = 1;
    info.text1 = "a";
    info.text2 = "b";
    info.appName = "app";
    const gatepost::CollectType types[] = {
        gatepost::CollectType::SDK_ERROR, gatepost::CollectType::START_PLAY, gatepost::CollectType::FIRST_FRAME,
        gatepost::CollectType::RECONNECT, gatepost::CollectType::END_PLAY,   gatepost::CollectType::API_ERROR,
        gatepost::CollectType::CONNECT_ERROR};
    for (int type = 0; type <= 6; ++type) {
        info.collectType = type;
        EXPECT_EQ(corelink::ToMessageCollect(info, "palmkit").collectType, types[type]);
    }
    auto m = corelink::ToMessageCollect(info, "palmkit");
    EXPECT_EQ(m.metricType, gatepost::MetricType::STAT_INFO);
    EXPECT_EQ(m.businessType, gatepost::BusinessType::CLOUD_PHONE);
    EXPECT_EQ(m.collectTime, 11);
    EXPECT_EQ(m.sessionId + m.instanceNo + m.protocolType + m.controlIp + m.port, "siwebsocketd9");
    EXPECT_EQ(m.sdkType, "palmkit");
    EXPECT_EQ(m.sdkVersion1 + m.sdkVersion2, "v1v2");
    EXPECT_EQ(m.startPlayTime + 10 * m.firstFrameTime + 100 * m.endPlayTime, 321);
    EXPECT_EQ(m.reconnectCount, 4);
    EXPECT_EQ(m.reconnectStartTime + 10 * m.reconnectFailTime + 100 * m.reconnectSuccessTime, 765);
    EXPECT_EQ(m.reconnectResult, 1);
    EXPECT_EQ(m.requestUrl + m.responseBody + m.appName, "abapp");
    info.result = 0;
    EXPECT_EQ(corelink::ToMessageCollect(info, "").metricType, gatepost::MetricType::ERROR_INFO);
}

TEST(ApplicationName, IsTheFileNameAlone) {
    EXPECT_EQ(corelink::FileNameOf("/usr/local/bin/skylet"), "skylet");
    EXPECT_EQ(corelink::FileNameOf("C:\\Program Files\\Skylet\\Skylet.exe"), "Skylet.exe");
    EXPECT_EQ(corelink::FileNameOf("mixed/dir\\name"), "name");
    EXPECT_EQ(corelink::FileNameOf("plain"), "plain");
    EXPECT_EQ(corelink::ApplicationName(), "corelink_tests");
}

}  // namespace
}  // namespace corelink_test
