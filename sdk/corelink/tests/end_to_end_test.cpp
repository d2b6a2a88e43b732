// The session over the real gatepost and wirelane against the local service stand-in: the SDK
// service, one emulated phone on the main address and one per carrier line, and the
// statistics service.
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corelink/corelink.h"
#include "devservice/line_phones.h"
#include "devservice/service.h"
#include "fakes.h"
#include "log_capture.h"
#include "stat_client.h"
#include "testsupport/test_pki.h"
#include "wirelane/ws_manager.h"

namespace corelink_test {
namespace {

using namespace std::chrono_literals;
using devservice::PhoneInput;

constexpr uint32_t kAuthReq = 1000;
constexpr uint32_t kPlayReq = 1002;
constexpr uint32_t kMsgTransRes = 2008;
constexpr uint32_t kInputModeReq = 2014;

// A loopback peer on a given port that takes every connection and closes it at once, as a
// service that is down refuses it, and counts them.
class ClosingPeer {
public:
    explicit ClosingPeer(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        // The port's last connections may take a moment to be let go.
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!(listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        listening_ = listening_ && ::listen(fd_, 64) == 0;
        if (listening_) thread_ = std::thread([this] { Serve(); });
    }
    ~ClosingPeer() {
        ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    bool listening() const { return listening_; }
    int taken() const { return taken_; }
    // Waits until no connection came for `quiet`, at most `limit`.
    void WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        int seen = taken_;
        auto since = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
            if (taken_ != seen) {
                seen = taken_;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= quiet) {
                return;
            }
        }
    }

private:
    void Serve() {
        for (;;) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            ++taken_;
            ::close(c);
        }
    }

    int fd_ = -1;
    bool listening_ = false;
    std::atomic<int> taken_{0};
    std::thread thread_;
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests in one process share its statistics client and key pair: each begins as a
        // fresh process, whatever ran before it.
        corelink::ResetStatClientForTesting();
        Start({});
    }

    void TearDown() override {
        if (session) session->UnInit();
        session.reset();
        // The process's statistics client reports to this test's stand-in: it ends with it (and
        // drops the connection it keeps there, which the stand-in would wait for).
        corelink::StopStatClient();
        lines.Stop();
        service.reset();
        wirelane::IWSManagerInterface::SetCaPath(nullptr);
    }

    void Start(devservice::PhoneOptions phone) {
        devservice::Options options;
        options.phone = phone;
        service = std::make_unique<devservice::Service>(options);
        ASSERT_TRUE(service->Start());
        account = service->sdk().account_keys().at(0);
        instance = service->sdk().instances_of(account.access_key).at(0);
        ASSERT_TRUE(lines.Start(service->sdk(), instance, {0, 0, 0}, phone));
        ASSERT_EQ(lines.lines().size(), 3u);
        notic = std::make_shared<RecordingNotic>(journal);
        session = corelink::IQVInternalCorelink::CreateInternalCorelink();
    }

    devservice::PhoneServer& main() { return *service->phone(); }

    // The phone of one carrier line, in the data's order.
    devservice::PhoneServer& line(size_t i) { return lines.server(i); }

    int Init(uint8_t secure = 0, int reconnectIntervalMs = 1000) {
        corelink::QvVideoParam video;
        corelink::QvDataSystemParam system;
        system.secure = secure;
        system.reconnectIntervalMs = reconnectIntervalMs;
        system.wsConnectTimeoutMs = 3000;
        return session->Init("u-10001", account.access_key.c_str(), account.secret.c_str(), instance.c_str(), 0,
                             notic, &video, &system, 2, service->base_url().c_str());
    }

    // Init, phone-connect and the channel playing on the main address.
    void Connect(uint8_t secure = 0) {
        ASSERT_EQ(Init(secure), 0);
        ASSERT_EQ(session->GetPhoneConnect(), 0);
        ASSERT_TRUE(journal.Wait("up Status 0 success"));
    }

    std::vector<std::string> Statuses() { return journal.With("up Status"); }

    devservice::SdkService::KeyPair account;
    std::string instance;
    std::unique_ptr<devservice::Service> service;
    devservice::LinePhones lines;
    Journal journal;
    std::shared_ptr<RecordingNotic> notic;

    std::shared_ptr<corelink::IQVInternalCorelink> session;
};

// Waits until the server has this many connections open.
bool WaitOpen(devservice::PhoneServer& phone, int count, std::chrono::milliseconds timeout = 5s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (phone.connections_open() != count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST_F(EndToEndTest, CarrierLinesOnTheirOwnPorts) {
    Connect();
    ASSERT_TRUE(journal.Wait("up IspList"));
    EXPECT_EQ(journal.With("up IspList"), std::vector<std::string>{"up IspList 3 0:移动 1:电信 2:联通"});
    auto auth = main().WaitInput(kAuthReq);
    ASSERT_TRUE(auth);
    const std::string sessionId = auth->session_id;
    EXPECT_FALSE(sessionId.empty());
    auto mode = main().WaitInput(kInputModeReq);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->ints, std::vector<int64_t>{2});

    // To the telecom line: authenticates there with the same session, the old socket closes.
    ASSERT_EQ(session->ChangeIsp(1), 0);
    auto lineAuth = line(1).WaitInput(kAuthReq);
    ASSERT_TRUE(lineAuth);
    EXPECT_EQ(lineAuth->session_id, sessionId);
    EXPECT_TRUE(WaitOpen(main(), 0));
    ASSERT_TRUE(journal.Wait("up Status 0 success", 2));
    EXPECT_TRUE(line(1).WaitInput(kInputModeReq));
    EXPECT_EQ(line(0).connections_accepted() + line(2).connections_accepted(), 0);

    // An unknown code keeps the channel.
    EXPECT_EQ(session->ChangeIsp(9), -1);
    EXPECT_EQ(line(1).connections_open(), 1);

    // Back to the main stream.
    ASSERT_EQ(session->ChangeIsp(corelink::QV_ISP_DEFAULT), 0);
    auto again = main().WaitInput(kAuthReq, 2);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->session_id, sessionId);
    EXPECT_TRUE(WaitOpen(line(1), 0));
}

TEST_F(EndToEndTest, DropReconnectsWithTheInputModeAfterEachConnect) {
    Connect();
    ASSERT_TRUE(main().WaitInput(kInputModeReq));  // on its way when the status came
    main().DropConnections();
    ASSERT_TRUE(journal.Wait("up Status 0 success", 2));
    const std::vector<std::string> expected = {"up Status 0 success", "up Status 60701002 web socket disconnect",
                                               "up Status 60701003 web socket connecting", "up Status 0 success"};
    EXPECT_EQ(Statuses(), expected);
    EXPECT_TRUE(main().WaitInput(kInputModeReq, 2));
}

TEST_F(EndToEndTest, ExpiredSessionIsRefreshedOnceAndTheNextAuthCarriesTheNewId) {
    Connect();
    const std::string old = main().WaitInput(kAuthReq)->session_id;
    service->sdk().ExpireSession(old);
    main().DropConnections();
    auto renewed = main().WaitInput(kAuthReq, 3, 10s);
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed->session_id, old);
    EXPECT_FALSE(renewed->session_id.empty());
    ASSERT_TRUE(journal.Wait("up Status 0 success", 2));
    EXPECT_EQ(service->requests_to("/sdk/instance/refresh-session").size(), 1u);
    for (const auto& status : Statuses()) EXPECT_EQ(status.find("60103013"), std::string::npos) << status;
}

TEST_F(EndToEndTest, RefreshAnswered500ClosesTheChannel) {
    Connect();
    service->InjectFailure("/sdk/instance/refresh-session", devservice::Failure::HttpStatus(500));
    service->sdk().ExpireSession(main().WaitInput(kAuthReq)->session_id);
    main().DropConnections();
    ASSERT_TRUE(journal.Wait("up Status 60702004 Http Req for refresh-session can not get 200"));
    EXPECT_TRUE(WaitOpen(main(), 0));
    const int accepted = main().connections_accepted();
    std::this_thread::sleep_for(1500ms);  // longer than the reconnect interval
    EXPECT_EQ(main().connections_accepted(), accepted);
    EXPECT_EQ(session->SendInKeyReq(true, 4), -1);
}

TEST_F(EndToEndTest, PassThroughEventsArriveUnchangedAndInOrder) {
    Connect();
    devservice::PhoneVideo screen{1280, 720, 25, 1024};
    main().SendOutScreen(instance, 1, screen);
    main().SendOutSensor(instance, 3, true);
    main().SendOutMic(instance, true, 960);
    main().SendOutCamera(instance, 1, true, 640, 480);
    main().SendCursor(instance, false);
    main().SendClipboard(instance, "剪贴板");
    main().SendMsgTransReq(instance, "svc.demo", "你好");
    ASSERT_TRUE(journal.Wait("up MsgTransReq"));
    std::vector<std::string> events;
    for (const auto& line : journal.With("up "))
        if (line.rfind("up Video", 0) != 0 && line.rfind("up Audio", 0) != 0 && line.rfind("up Status", 0) != 0 &&
            line.rfind("up PlayRes", 0) != 0 && line.rfind("up IspList", 0) != 0 && line.rfind("up Delay", 0) != 0)
            events.push_back(line);
    const std::vector<std::string> expected = {
        "up Screen 1 25 1024 1280 720", "up Sensor 3 1",       "up Mic 1 960",
        "up Camera 1 1 640 480",        "up Cursor 0",         "up Copy 剪贴板",
        "up MsgTransReq svc.demo 你好",
    };
    EXPECT_EQ(events, expected);
    auto answer = main().WaitInput(kMsgTransRes);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->ints, std::vector<int64_t>{0});
    EXPECT_EQ(answer->strings.at(0), "svc.demo");
}

TEST_F(EndToEndTest, AcceptedVideoSettingsChangeTheNextPlayRequest) {
    Connect();
    ASSERT_EQ(session->SendSetVideoParamReq(15, 1024, 576, 1024), 0);
    ASSERT_TRUE(journal.Wait("up AvConfRes 0"));
    ASSERT_EQ(session->ChangeIsp(2), 0);
    auto play = line(2).WaitInput(kPlayReq, 1, 10s);
    ASSERT_TRUE(play);
    // vCodec, bitrate, fps, width, height, ...
    EXPECT_EQ(play->ints.at(1), 1024);
    EXPECT_EQ(play->ints.at(2), 15);
    EXPECT_EQ(play->ints.at(3), 576);
    EXPECT_EQ(play->ints.at(4), 1024);
}

// The statistics client belongs to the process and starts with its first Init: the one an
// earlier test of this process started reports to that test's stand-in, so it goes first.
TEST_F(EndToEndTest, StatisticsReachTheService) {
    corelink::StopStatClient();
    Connect();
    ASSERT_TRUE(journal.Wait("up Video"));
    main().DropConnections();
    ASSERT_TRUE(journal.Wait("up Status 0 success", 2));
    const std::string sessionId = main().WaitInput(kAuthReq)->session_id;
    ASSERT_EQ(session->UnInit(), 0);

    auto collected = [&](const std::string& type) {
        for (const auto& m : service->sdk().collected_messages())
            if (m["collectType"].asString() == type) return m;
        return Json::Value();
    };
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (collected("END_PLAY").isNull() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    for (const char* type : {"START_PLAY", "FIRST_FRAME", "RECONNECT", "END_PLAY"}) {
        SCOPED_TRACE(type);
        const Json::Value m = collected(type);
        ASSERT_FALSE(m.isNull());
        EXPECT_EQ(m["businessType"].asString(), "CLOUD_PHONE");
        EXPECT_EQ(m["metricType"].asString(), "STAT_INFO");
        const Json::Value& data = m["data"];
        EXPECT_EQ(data["sessionId"].asString(), sessionId);
        EXPECT_EQ(data["instanceNo"].asString(), instance);
        EXPECT_EQ(data["controlIp"].asString(), "127.0.0.1");
        EXPECT_EQ(data["port"].asString(), std::to_string(main().port()));
        EXPECT_EQ(data["appName"].asString(), "corelink_tests");
        EXPECT_EQ(data["sdkType"].asString(), "depotkit");
    }
    // The statistics key pair is asked for once a process (an earlier test may have asked):
    // a client started after a stop keeps it and reports at once.
    const size_t asked = service->requests_to("/stat/message/security-token").size();
    EXPECT_LE(asked, 1u);
    corelink::StopStatClient();
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(session->ReportStat(false, 0, 60701002, "after restart", ""), 0);
    const auto again = std::chrono::steady_clock::now() + 10s;
    while (collected("SDK_ERROR").isNull() && std::chrono::steady_clock::now() < again)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(collected("SDK_ERROR")["data"]["requestUrl"].asString(), "after restart");
    EXPECT_EQ(service->requests_to("/stat/message/security-token").size(), asked);
}

// Sessions of two accounts one after the other in one process: each account's statistics go
// out signed with the key pair its own client asked for (the stand-in hands out a new pair to
// each ask), none with the other's.
TEST_F(EndToEndTest, EachAccountsStatisticsCarryTheKeyPairOfItsOwnClient) {
    corelink::StopStatClient();
    const auto first = service->sdk().account_keys().at(0);
    const auto second = service->sdk().account_keys().at(1);
    ASSERT_NE(first.access_key, second.access_key);
    const corelink::QvVideoParam video;
    auto reportAs = [&](const std::string& user, const devservice::SdkService::KeyPair& keys, const char* text) {
        const std::string phone = service->sdk().instances_of(keys.access_key).at(0);
        ASSERT_EQ(session->Init(user.c_str(), keys.access_key.c_str(), keys.secret.c_str(), phone.c_str(), 0, notic,
                                &video, nullptr, 2, service->base_url().c_str()),
                  0);
        ASSERT_EQ(session->ReportStat(false, 0, 60701002, text, ""), 0);
        ASSERT_EQ(session->UnInit(), 0);
    };
    // The key each report with this text was signed with ("" before it arrived).
    auto keyOf = [&](const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            for (const auto& r : service->requests_to("/stat/message/collect")) {
                Json::Value body;
                Json::Reader().parse(r.body, body);
                if (body["data"]["requestUrl"].asString() == text) return r.Header("Platform-Access-Key");
            }
            if (std::chrono::steady_clock::now() > until) return std::string();
            std::this_thread::sleep_for(20ms);
        }
    };
    reportAs("u-10001", first, "first account");
    const std::string firstKey = keyOf("first account");
    reportAs("u-20002", second, "second account");
    const std::string secondKey = keyOf("second account");
    ASSERT_FALSE(firstKey.empty());
    ASSERT_FALSE(secondKey.empty());
    EXPECT_NE(firstKey, secondKey);
    EXPECT_GE(service->requests_to("/stat/message/security-token").size(), 2u);
    // The same account again keeps its client and its pair.
    reportAs("u-20002", second, "second account again");
    EXPECT_EQ(keyOf("second account again"), secondKey);
}

// The texts of the statistics messages a service received, in their order.
std::vector<std::string> CollectedTexts(devservice::Service& service) {
    std::vector<std::string> texts;
    for (const auto& m : service.sdk().collected_messages()) texts.push_back(m["data"]["requestUrl"].asString());
    return texts;
}

bool WaitCollected(devservice::Service& service, const std::string& text, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto texts = CollectedTexts(service);
        if (std::find(texts.begin(), texts.end(), text) != texts.end()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// A client stopped and started again for the same account, but for another service, asks that
// service for its own statistics key pair rather than signing with the one the first handed out.
TEST_F(EndToEndTest, AStartForAnotherServiceAsksItForAKeyPairOfItsOwn) {
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(session->ReportStat(false, 0, 60701002, "on the first service", ""), 0);
    ASSERT_TRUE(WaitCollected(*service, "on the first service"));
    ASSERT_EQ(session->UnInit(), 0);
    corelink::StopStatClient();

    devservice::Service other;
    ASSERT_TRUE(other.Start());
    ASSERT_NE(other.base_url(), service->base_url());
    const corelink::QvVideoParam video;
    ASSERT_EQ(session->Init("u-10001", account.access_key.c_str(), account.secret.c_str(), instance.c_str(), 0, notic,
                            &video, nullptr, 2, other.base_url().c_str()),
              0);
    ASSERT_EQ(session->ReportStat(false, 0, 60701002, "on the second service", ""), 0);
    EXPECT_TRUE(WaitCollected(other, "on the second service"));
    EXPECT_EQ(other.requests_to("/stat/message/security-token").size(), 1u);
    ASSERT_EQ(session->UnInit(), 0);
    corelink::StopStatClient();
}

// A report the statistics service's client refuses for what it is (here a collect type it does
// not know), while the key pair is there, is dropped: the reports after it still go.
TEST_F(EndToEndTest, AReportRefusedForItselfStopsNoneAfterIt) {
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(session->ReportStat(false, 0, 60701002, "before", ""), 0);
    ASSERT_TRUE(WaitCollected(*service, "before"));
    LogCapture log;
    ASSERT_EQ(session->ReportStat(false, 99, 60701002, "of no known type", ""), 0);
    ASSERT_EQ(session->ReportStat(false, 0, 60701002, "after", ""), 0);
    EXPECT_TRUE(WaitCollected(*service, "after"));
    EXPECT_EQ(CollectedTexts(*service), (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(log.Contains("stat report refused"));
}

// While the service is down (its port refuses every connection) the reports, those of the failed
// requests included, wait instead of each trying to reach it; once it answers a session again,
// they all go.
TEST_F(EndToEndTest, ReportsWaitWhileTheServiceRefusesAndAllGoOnceItAnswers) {
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(session->ReportStat(false, 0, 60701002, "before", ""), 0);
    ASSERT_TRUE(WaitCollected(*service, "before"));
    ASSERT_EQ(session->UnInit(), 0);
    // The statistics client's kept connection goes with it, so the port comes free.
    corelink::StopStatClient();
    const int port = service->port();
    lines.Stop();
    service.reset();

    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const corelink::QvVideoParam video;
    std::vector<std::string> held;
    {
        ClosingPeer down(port);
        ASSERT_TRUE(down.listening());
        ASSERT_EQ(session->Init("u-10001", account.access_key.c_str(), account.secret.c_str(), instance.c_str(), 0,
                                notic, &video, nullptr, 2, url.c_str()),
                  0);
        ASSERT_EQ(session->GetPhoneConnect(), 0);
        ASSERT_TRUE(journal.Wait("up Status " + std::to_string(corelink::QV_HTTP_PHONE_CONNECT_FAILED)));
        for (int i = 0; i < 20; ++i) {
            held.push_back("during the outage " + std::to_string(i));
            ASSERT_EQ(session->ReportStat(false, 0, 60701002, held.back().c_str(), ""), 0);
        }
        down.WaitQuiet(500ms, 10s);
        // The phone-connect request, and at most the reports that were out when it failed.
        EXPECT_LE(down.taken(), 1 + corelink::StatClient::kInFlight);
        ASSERT_EQ(session->UnInit(), 0);
    }

    devservice::Options back;
    back.port = port;
    service = std::make_unique<devservice::Service>(back);
    ASSERT_TRUE(service->Start());
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(session->GetPhoneConnect(), 0);
    ASSERT_TRUE(WaitCollected(*service, held.back()));
    auto texts = CollectedTexts(*service);
    std::erase_if(texts, [](const std::string& t) { return t.rfind("during", 0) != 0; });
    // Two go at once, so two neighbours may arrive either way round.
    std::sort(texts.begin(), texts.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(texts, held);
    // The phone-connect failure's own report went too.
    const auto failures = service->sdk().collected_messages();
    EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [](const Json::Value& m) {
        return m["data"]["errorCode"].asString() == std::to_string(corelink::QV_HTTP_PHONE_CONNECT_FAILED);
    }));
}

TEST_F(EndToEndTest, WssSessionWithTheTestCa) {
    TearDown();
    devservice::PhoneOptions tls;
    tls.cert_file = testsupport::TestPki::Get().cert_file;
    tls.key_file = testsupport::TestPki::Get().key_file;
    Start(tls);
    wirelane::IWSManagerInterface::SetCaPath(testsupport::TestPki::Get().ca_file.c_str());
    Connect(1);
    EXPECT_TRUE(main().WaitInput(kAuthReq));
    ASSERT_TRUE(journal.Wait("up Video"));
}

TEST_F(EndToEndTest, UnInitWhileStreamingClosesTheSocketAndRaisesNothingMore) {
    Connect();
    ASSERT_TRUE(journal.Wait("up Video", 3));
    ASSERT_EQ(session->UnInit(), 0);
    const size_t after = journal.Lines().size();
    EXPECT_TRUE(WaitOpen(main(), 0));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(journal.Lines().size(), after);
}

TEST_F(EndToEndTest, UnInitFromInsideCallbacksReturns) {
    // On the websocket thread, inside the first status.
    notic->onStatus = [this] {
        EXPECT_EQ(session->UnInit(), 0);
        journal.Add("UnInit returned");
    };
    Connect();
    ASSERT_TRUE(journal.Wait("UnInit returned"));
    EXPECT_TRUE(WaitOpen(main(), 0));

    // On the HTTP thread, inside a failed answer.
    service->InjectFailure("/sdk/instance/phone-connect", devservice::Failure::HttpStatus(502));
    notic->onStatus = [this] {
        EXPECT_EQ(session->UnInit(), 0);
        journal.Add("UnInit returned");
    };
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(session->GetPhoneConnect(), 0);
    ASSERT_TRUE(journal.Wait("UnInit returned", 2));
    EXPECT_EQ(session->GetPhoneConnect(), -1);  // idle now
    EXPECT_EQ(Init(), 0);
}

}  // namespace
}  // namespace corelink_test
