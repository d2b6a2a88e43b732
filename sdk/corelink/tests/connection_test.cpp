#include <cstring>
#include <functional>

#include "session_fixture.h"

namespace corelink_test {
namespace {

struct AnswerCase {
    const char* name;
    int result;
    int httpCode;
    std::function<void(gatepost::PhoneConnectRsp&)> change;  // null: no record at all
    std::vector<std::string> upward;
    const char* report;  // the collector's report line
    const char* logLine;
    bool channel;
};

TEST_F(SessionTest, PhoneConnectOutcomes) {
    auto keep = [](gatepost::PhoneConnectRsp&) {};
    const AnswerCase cases[] = {
        {"transfer failed", -2, 0, keep, {"up Status 60702001 Http Req for phone-connect failed"},
         "collector Report 0 0 [60702001]", "[CORELINK][inst-1]GetPhoneConnect failed; Error code [60702001]", false},
        {"no record", 0, 200, nullptr, {"up Status 60702001 Http Req for phone-connect failed"},
         "collector Report 0 0 [60702001]", "GetPhoneConnect failed; Error code [60702001]", false},
        {"HTTP 502", 0, 502, keep, {"up Status 60702002 Http Req for phone-connect can not get 200"},
         "collector Report 0 0 [60702002]",
         "[CORELINK][inst-1]GetPhoneConnect get http code [502]; Error code[60702002]", false},
        {"service code", 0, 200,
         [](auto& r) {
             r.code = 60103013;
             r.msg = "session expired";
         },
         {"up Status 60103013 session expired"}, "collector Report 5 0 [60103013]",
         "[CORELINK][inst-1]GetPhoneConnect get http code [60103013][session expired]", false},
        {"code 0 without session", 0, 200, [](auto& r) { r.sessionId.clear(); },
         {"up Status 60702001 Http Req for phone-connect failed"}, "collector Report 0 0 [60702001]",
         "Error code [60702001]", false},
        {"code 0 without stream", 0, 200, [](auto& r) { r.streamInfo = {}; },
         {"up Status 60702001 Http Req for phone-connect failed"}, "collector Report 0 0 [60702001]",
         "Error code [60702001]", false},
        {"domain with a path", 0, 200, [](auto& r) { r.streamInfo.webSocketDomain = "evil.example/x"; },
         {"up Status 60701001 web socket init failed", "up IspList 3 1:电信 2:联通 2:联通二"},
         "collector Report 0 0 [60701001]", "[CORELINK][inst-1]Init WS failed;Error code [60701001]", false},
        {"domain with a user", 0, 200, [](auto& r) { r.streamInfo.webSocketDomain = "a@b"; },
         {"up Status 60701001 web socket init failed", "up IspList 3 1:电信 2:联通 2:联通二"},
         "collector Report 0 0 [60701001]", "Init WS failed", false},
        {"port 0", 0, 200, [](auto& r) { r.streamInfo.webSocketPort = 0; },
         {"up Status 60701001 web socket init failed", "up IspList 3 1:电信 2:联通 2:联通二"},
         "collector Report 0 0 [60701001]", "Init WS failed", false},
        {"port 65536", 0, 200, [](auto& r) { r.streamInfo.webSocketPort = 65536; },
         {"up Status 60701001 web socket init failed", "up IspList 3 1:电信 2:联通 2:联通二"},
         "collector Report 0 0 [60701001]", "Init WS failed", false},
        {"success", 0, 200, keep, {"up IspList 3 1:电信 2:联通 2:联通二"}, nullptr, nullptr, true},
        {"success without lines", 0, 200, [](auto& r) { r.subStreamInfoList.clear(); }, {"up IspList 0"}, nullptr,
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Init(), 0);
        ASSERT_EQ(session->GetPhoneConnect(), 0);
        EXPECT_EQ(session->GetPhoneConnect(), -1);  // once per Init
        std::shared_ptr<gatepost::PhoneConnectRsp> rsp;
        if (c.change) {
            rsp = Answer();
            c.change(*rsp);
        }
        journal.Clear();
        log.Clear();
        Deliver(c.result, c.httpCode, rsp);
        EXPECT_EQ(journal.With("up "), c.upward);
        if (c.report) {
            EXPECT_EQ(journal.With("collector Report"), std::vector<std::string>{c.report});
        }
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine));
        }
        EXPECT_EQ(journal.With("manager AddWirelane wss://127.0.0.1:9001").size(), c.channel ? 1u : 0u);
        EXPECT_EQ(session->SendInKeyReq(true, 4) == 0, c.channel);
        if (c.channel) {
            EXPECT_EQ(journal.With("collector Insert"),
                      std::vector<std::string>{"collector Insert inst-1 s-1 1 websocket"});
        }
        ASSERT_EQ(session->UnInit(), 0);
    }
}

TEST_F(SessionTest, ChannelRecordsFromTheAnswerAndTheParameters) {
    corelink::QvVideoParam video{265, 1080, 1920, 25, 4096};
    corelink::QvDataSystemParam system;
    system.secure = 0;
    system.reconnectIntervalMs = 2000;
    ASSERT_EQ(session->Init("user-1", "ak", "sk", "inst-1", 5, notic, &video, &system, 2, "http://127.0.0.1:1"), 0);
    ASSERT_EQ(session->GetPhoneConnect(), 0);
    EXPECT_EQ(journal.With("gatepost GetPhoneConnect"), std::vector<std::string>{"gatepost GetPhoneConnect inst-1 [][]"});
    Deliver(0, 200, Answer());
    EXPECT_EQ(journal.With("manager AddWirelane"), std::vector<std::string>{"manager AddWirelane ws://127.0.0.1:9001"});
    auto& m = *managers.back();
    EXPECT_EQ(m.lastUser, "user-1");
    EXPECT_STREQ(m.lastSession.sessionId, "s-1");
    EXPECT_STREQ(m.lastSession.instanceNo, "inst-1");
    EXPECT_STREQ(m.lastSession.sdkVersion, "1.7.0");
    EXPECT_EQ(m.lastSession.clientType, 3);
    EXPECT_EQ(m.lastSession.reserved, 5);
    EXPECT_EQ(m.lastSession.connectType, 2);
    EXPECT_EQ(m.lastVideo.format, 265);
    EXPECT_EQ(m.lastVideo.width, 1080);
    EXPECT_EQ(m.lastVideo.height, 1920);
    EXPECT_EQ(m.lastVideo.fps, 25);
    EXPECT_EQ(m.lastVideo.bitrate, 4096);
    EXPECT_EQ(m.lastAudio.format, 1);
    EXPECT_EQ(m.lastAudio.sampleRate, 48000);
    EXPECT_EQ(m.lastAudio.channels, 2);
    EXPECT_EQ(m.lastSystem.reconnect, 1);
    EXPECT_EQ(m.lastSystem.wsConnectTimeoutMs, 5000);
    EXPECT_EQ(m.lastSystem.reconnectIntervalMs, 2000);
    EXPECT_EQ(m.lastSystem.secure, 0);
    // Reserved 5: the record's reserved flag is 0.
    EXPECT_EQ(journal.With("collector Insert"), std::vector<std::string>{"collector Insert inst-1 s-1 0 websocket"});
}

TEST_F(SessionTest, ChangeIspMovesTheChannel) {
    struct Step {
        int isp;
        int result;
        std::vector<std::string> channel;  // manager lines this step writes
        const char* logLine;
    };
    const Step steps[] = {
        {corelink::QV_ISP_DEFAULT, 0, {}, nullptr},  // the current line
        {1, 0, {"manager DelWirelane wss://127.0.0.1:9001", "manager AddWirelane wss://10.0.0.1:9101"},
         "[CORELINK]Change Isp [1][电信]"},
        {1, 0, {}, nullptr},
        {2, 0, {"manager DelWirelane wss://10.0.0.1:9101", "manager AddWirelane wss://10.0.0.3:9103"},
         "[CORELINK]Change Isp [2][联通二]"},  // the last match wins
        {7, -1, {}, "[CORELINK]Can not find ispInfo with IspCode[7]"},
        {corelink::QV_ISP_DEFAULT, 0,
         {"manager DelWirelane wss://10.0.0.3:9103", "manager AddWirelane wss://127.0.0.1:9001"},
         "[CORELINK]Change Isp [65536][DEFAULT]"},
    };
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(session->ChangeIsp(1), -1);  // not started
    ASSERT_EQ(session->GetPhoneConnect(), 0);
    Deliver(0, 200, Answer());
    for (const auto& s : steps) {
        SCOPED_TRACE(s.isp);
        journal.Clear();
        log.Clear();
        EXPECT_EQ(session->ChangeIsp(s.isp), s.result);
        EXPECT_EQ(journal.With("manager"), s.channel);
        if (s.logLine) {
            EXPECT_TRUE(log.Contains(s.logLine));
        }
        EXPECT_EQ(session->SendInKeyReq(true, 4), 0);  // a channel is open after every step
        EXPECT_STREQ(managers.back()->lastSession.sessionId, "s-1");
    }
}

TEST_F(SessionTest, ChangeIspToALineThatCannotOpenLeavesNoChannel) {
    Connect();
    managers.back()->refuseAdd = true;
    journal.Clear();
    EXPECT_EQ(session->ChangeIsp(1), -1);
    EXPECT_EQ(journal.With("up "), std::vector<std::string>{"up Status 60701001 web socket init failed"});
    EXPECT_EQ(session->SendInKeyReq(true, 4), -1);
    EXPECT_EQ(session->ChangeIsp(1), 0);  // the line stays as chosen
}

TEST_F(SessionTest, ServiceCodeInAnAnswerClosesAnOpenChannel) {
    Connect();
    journal.Clear();
    // A second answer (the test plays it; a session asks only once per Init).
    auto rsp = Answer();
    rsp->code = 60309014;
    rsp->msg = "busy";
    Deliver(0, 200, rsp);
    EXPECT_EQ(journal.With("manager"), std::vector<std::string>{"manager DelWirelane wss://127.0.0.1:9001"});
    EXPECT_EQ(journal.With("up "), std::vector<std::string>{"up Status 60309014 busy"});
    EXPECT_EQ(session->SendInKeyReq(true, 4), -1);
}

TEST_F(SessionTest, ASecondSuccessfulAnswerKeepsTheChannelAndUpdatesTheCollector) {
    Connect();
    journal.Clear();
    auto rsp = Answer();
    rsp->sessionId = "s-2";
    Deliver(0, 200, rsp);
    EXPECT_TRUE(journal.With("manager").empty());
    EXPECT_EQ(journal.With("collector Update"), std::vector<std::string>{"collector Update 7 s-2"});
    EXPECT_TRUE(journal.With("collector Insert").empty());
}

struct RefreshCase {
    const char* name;
    int result;
    int httpCode;
    int code;
    const char* sessionId;
    std::vector<std::string> upward;
    const char* logLine;
    bool closes;
};

TEST_F(SessionTest, ExpiredSessionIsRefreshed) {
    const RefreshCase cases[] = {
        {"refreshed", 0, 200, 0, "s-2", {}, nullptr, false},
        {"transfer failed", -2, 0, -1, "", {"up Status 60702003 Http Req for refresh-session failed"},
         "[CORELINK][inst-1]OnRefreshSessionRsp failed; Error code [60702003]", true},
        {"HTTP 500", 0, 500, -1, "", {"up Status 60702004 Http Req for refresh-session can not get 200"},
         "[CORELINK][inst-1]OnRefreshSessionRsp get http code [500]; Error code [60702004]", true},
        {"service code", 0, 200, 60103012, "", {"up Status 60103012 unknown session"},
         "[CORELINK][inst-1]OnRefreshSessionRsp get http code [60103012][unknown session]", true},
        {"code 0 without session", 0, 200, 0, "", {"up Status 60702003 Http Req for refresh-session failed"},
         "Error code [60702003]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connect();
        journal.Clear();
        log.Clear();
        Fire([](wirelane::IWirelaneNotic& n) { n.OnError(60103013, "session expired", nullptr); });
        EXPECT_EQ(journal.With("gatepost RefreshSession"), std::vector<std::string>{"gatepost RefreshSession s-1 []"});
        EXPECT_TRUE(journal.With("up ").empty());
        EXPECT_TRUE(journal.With("collector Report").empty());

        auto rsp = std::make_shared<gatepost::RefreshSessionRsp>();
        rsp->requestPath = "/sdk/instance/refresh-session";
        rsp->code = c.code;
        rsp->msg = "unknown session";
        rsp->sessionId = c.sessionId;
        gateposts.back()->Answer(
            [&](gatepost::IGatepostNotic& n) { n.OnRefreshSessionRsp(c.result, c.httpCode, rsp, "", nullptr); });
        EXPECT_EQ(journal.With("up "), c.upward);
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine));
        }
        EXPECT_EQ(journal.With("manager DelWirelane").size(), c.closes ? 1u : 0u);
        if (!c.closes) {
            EXPECT_EQ(journal.With("lane UpdateSessionId"), std::vector<std::string>{"lane UpdateSessionId s-2"});
            // The next refresh asks with the new id.
            Fire([](wirelane::IWirelaneNotic& n) { n.OnError(60103013, "session expired", nullptr); });
            EXPECT_EQ(journal.With("gatepost RefreshSession").back(), "gatepost RefreshSession s-2 []");
        }
        ASSERT_EQ(session->UnInit(), 0);
    }
}

}  // namespace
}  // namespace corelink_test
