// The emulated phone's handshake, heartbeat and failures on demand, driven by wirelane.
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <thread>

#include "phone_client.h"
#include "sockline/sockline.h"
#include "testsupport/test_pki.h"
#include "wirelane_generated.h"

namespace devservice::phone_test {
namespace {

TEST_F(PhoneTest, AuthenticatesTheSessionAndPlaysWhatItStreams) {
    Channel c = OpenPlaying(144, 256, 25);
    EXPECT_EQ(c.recorder->Wait("play ").value_or(""), "play 0 success 264 512 25 144 256 1 48000 2");

    auto auth = phone().WaitInput(1000);
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->session_id, c.session_id);
    EXPECT_EQ(auth->strings, (std::vector<std::string>{instance_, "1.7.0", ""}));
    EXPECT_EQ(auth->ints, (std::vector<int64_t>{3, 5, 2}));
    EXPECT_GT(auth->time, 0);
    auto play = phone().WaitInput(1002);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->instance_no, instance_);
    EXPECT_EQ(play->ints, (std::vector<int64_t>{264, 512, 25, 144, 256, 1, 48000, 2}));

    auto screen = phone().screen(instance_);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->video.width, 144);
    EXPECT_EQ(screen->video.height, 256);
    EXPECT_EQ(screen->video.fps, 25);
    EXPECT_EQ(phone().connections_open(), 1);
}

TEST_F(PhoneTest, RefusesAuthThatDoesNotMatchALiveSession) {
    struct Case {
        const char* name;
        std::function<void(wirelane::WSSessionInfo&)> adjust;
        int code;
    };
    const std::string other = other_instance_;
    const std::vector<Case> cases = {
        {"unknown session", [](auto& s) { std::snprintf(s.sessionId, sizeof s.sessionId, "feedc0de"); },
         sdk_code::kUnknownSession},
        {"another instance", [&](auto& s) { std::snprintf(s.instanceNo, sizeof s.instanceNo, "%s", other.c_str()); },
         sdk_code::kUnknownInstance},
        {"sdk version", [](auto& s) { std::snprintf(s.sdkVersion, sizeof s.sdkVersion, "1.6.9"); },
         sdk_code::kBadParameter},
        {"client type", [](auto& s) { s.clientType = 1; }, sdk_code::kBadParameter},
        {"connect type", [](auto& s) { s.connectType = 1; }, sdk_code::kBadParameter},
        {"refused on demand", {}, 4242},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        if (tc.code == 4242) phone().RefuseAuth(4242, "busy");
        Channel c = Open(PhoneConnect(instance_), 144, 256, 30, tc.adjust);
        auto error = c.recorder->Wait("error ");
        ASSERT_TRUE(error) << ::testing::PrintToString(c.recorder->lines());
        EXPECT_EQ(error->substr(0, 6 + std::to_string(tc.code).size()), "error " + std::to_string(tc.code));
        EXPECT_TRUE(c.recorder->Wait("status 0"));
        EXPECT_EQ(c.recorder->Count("play"), 0);
        manager_->DelWirelane(c.lane);
    }
    // A refusal on demand is used once: the next client plays.
    Channel ok = Open(PhoneConnect(instance_));
    EXPECT_TRUE(ok.recorder->Wait("status 2"));
}

TEST_F(PhoneTest, RefusesPlayOnDemand) {
    phone().RefusePlay(60102029, "no capacity");
    Channel c = Open(PhoneConnect(instance_));
    EXPECT_EQ(c.recorder->Wait("error ").value_or(""), "error 60102029 no capacity");
    EXPECT_TRUE(c.recorder->Wait("status 0"));
    EXPECT_EQ(c.recorder->Count("status 2"), 0);
}

TEST_F(PhoneTest, AnExpiredSessionReconnectsWithTheRefreshedId) {
    const Json::Value connect = PhoneConnect(instance_);
    const std::string old_id = connect["sessionId"].asString();
    service_->sdk().ExpireSession(old_id);
    Channel c = Open(connect);
    ASSERT_TRUE(c.recorder->Wait("error 60103013"));

    // What the session layer does: refresh over HTTP and hand the new id to the channel, which
    // keeps reconnecting meanwhile.
    const std::string new_id = RefreshSession(old_id);
    ASSERT_FALSE(new_id.empty());
    c.lane->UpdateSessionId(new_id.c_str());
    ASSERT_TRUE(c.recorder->Wait("status 2", 1, 4s)) << ::testing::PrintToString(c.recorder->lines());
    auto second = phone().WaitInput(1000, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->session_id, new_id);
    EXPECT_EQ(phone().connections_accepted(), 2);
}

TEST_F(PhoneTest, ErrorsOnDemandReachTheClient) {
    Channel c = OpenPlaying();
    // The session-refresh code leaves reconnecting on: the channel comes back by itself.
    phone().SendError(phone_code::kSessionExpired, "会话已过期");
    EXPECT_EQ(c.recorder->Wait("error ").value_or(""), "error 60103013 会话已过期");
    ASSERT_TRUE(c.recorder->Wait("status 2", 2, 4s)) << ::testing::PrintToString(c.recorder->lines());

    // Any other code closes the channel for good.
    phone().SendError(60102029, "stop");
    EXPECT_TRUE(c.recorder->Wait("error 60102029 stop"));
    EXPECT_TRUE(c.recorder->Wait("status 0", 2));
}

// What the soak reads to know which phones came back after an outage: the connections
// playing each instance now and when its newest play was answered; a refused play is none.
TEST_F(PhoneTest, PlaysCountTheConnectionsPlayingAndTheNewestAnswer) {
    auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    phone().RefusePlay(60102029, "no capacity");
    Channel refused = Open(PhoneConnect(instance_));
    ASSERT_TRUE(refused.recorder->Wait("error "));
    EXPECT_EQ(phone().plays()[instance_].live, 0);
    EXPECT_EQ(phone().plays()[instance_].newest_ms, 0);
    manager_->DelWirelane(refused.lane);

    const int64_t before = nowMs();
    Channel first = OpenPlaying();
    Channel second = OpenPlaying();
    auto plays = phone().plays();
    EXPECT_EQ(plays[instance_].live, 2);
    EXPECT_GE(plays[instance_].newest_ms, before);
    EXPECT_LE(plays[instance_].newest_ms, nowMs());
    EXPECT_EQ(plays.count(other_instance_), 0u);

    const int64_t newest = plays[instance_].newest_ms;
    manager_->DelWirelane(first.lane);
    const auto deadline = std::chrono::steady_clock::now() + 4s;
    while (phone().plays()[instance_].live != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    plays = phone().plays();
    EXPECT_EQ(plays[instance_].live, 1);
    EXPECT_EQ(plays[instance_].newest_ms, newest);
}

TEST_F(PhoneTest, EchoesDelayProbesUnlessToldNotTo) {
    Channel c = OpenPlaying();
    phone().SetEchoDelay(false);
    auto first = phone().WaitInput(2009, 1, 2s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->session_id, c.session_id);
    EXPECT_EQ(first->ints.size(), 1u);
    EXPECT_FALSE(c.recorder->Wait("delay", 1, 150ms));
    EXPECT_EQ(phone().CountInputs(2010), 0);

    phone().SetEchoDelay(true);
    ASSERT_TRUE(phone().WaitInput(2009, 2, 2s));
    auto delay = c.recorder->Wait("delay ");
    ASSERT_TRUE(delay);
    auto report = phone().WaitInput(2010);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->session_id, c.session_id);
    ASSERT_EQ(report->ints.size(), 2u);
    EXPECT_EQ("delay " + std::to_string(report->ints[1]), *delay);
    EXPECT_GE(report->ints[1], 0);
}

TEST_F(PhoneTest, ADroppedConnectionIsReconnected) {
    Channel c = OpenPlaying();
    phone().DropConnections();
    EXPECT_TRUE(c.recorder->Wait("status 0"));
    EXPECT_TRUE(c.recorder->Wait("status 1", 1, 4s));
    EXPECT_TRUE(c.recorder->Wait("status 2", 2, 4s));
    EXPECT_EQ(phone().connections_accepted(), 2);
}

TEST_F(PhoneTest, MalformedMessagesAreDroppedAndTheChannelCarriesOn) {
    Channel c = OpenPlaying();
    const PhoneMalformed kinds[] = {PhoneMalformed::kShortMessage, PhoneMalformed::kLengthMismatch,
                                    PhoneMalformed::kBadTable,     PhoneMalformed::kUnknownType,
                                    PhoneMalformed::kShortVideo,   PhoneMalformed::kTextMessage};
    int n = 0;
    for (PhoneMalformed kind : kinds) {
        phone().SendMalformed(kind);
        const std::string marker = "after " + std::to_string(++n);
        phone().SendClipboard(instance_, marker);
        EXPECT_TRUE(c.recorder->Wait("copy " + marker)) << n;
    }
    EXPECT_EQ(c.recorder->Count("play"), 1);
    EXPECT_EQ(c.recorder->Count("error"), 0);
    EXPECT_EQ(c.recorder->Count("status 0"), 0);
    // The malformed copies never reached the client, only the sound ones did.
    EXPECT_EQ(c.recorder->Count("copy "), n);
}

// A websocket client below wirelane, for what wirelane never sends.
class RawClient : public sockline::IWebsocketHandleNotic {
public:
    void OnWSRecv(const std::shared_ptr<sockline::IWebsocketHandleInterface>&, const char* data, size_t length,
                  int) override {
        std::lock_guard l(mu_);
        messages_.emplace_back(data, length);
        cv_.notify_all();
    }
    void OnWSStatus(const std::shared_ptr<sockline::IWebsocketHandleInterface>&, int event, int) override {
        std::lock_guard l(mu_);
        events_.push_back(event);
        cv_.notify_all();
    }
    bool WaitEvent(int event, std::chrono::milliseconds timeout = 3s) {
        std::unique_lock l(mu_);
        return cv_.wait_for(l, timeout, [&] { return std::count(events_.begin(), events_.end(), event) > 0; });
    }
    std::optional<std::string> WaitMessage(size_t index, std::chrono::milliseconds timeout = 3s) {
        std::unique_lock l(mu_);
        if (!cv_.wait_for(l, timeout, [&] { return messages_.size() > index; })) return std::nullopt;
        return messages_[index];
    }

    static std::shared_ptr<std::vector<char>> Buffer(const std::string& bytes) {
        auto buffer = std::make_shared<std::vector<char>>(sockline::IWebsocketHandleInterface::GetSendDataBuffHeadLen());
        buffer->insert(buffer->end(), bytes.begin(), bytes.end());
        return buffer;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> messages_;
    std::vector<int> events_;
};

// One frame: big-endian type and length, then the payload.
std::string Frame(uint32_t type, const std::string& payload) {
    std::string frame;
    for (uint32_t v : {type, static_cast<uint32_t>(payload.size())})
        for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>(v >> shift & 0xff);
    return frame + payload;
}

std::string AuthFrame(const std::string& session_id, const std::string& instance_no) {
    flatbuffers::FlatBufferBuilder fbb;
    auto sid = fbb.CreateString(session_id);
    auto inst = fbb.CreateString(instance_no);
    auto ver = fbb.CreateString("1.7.0");
    fbb.Finish(wirelane::fb::CreateAuthReq(fbb, sid, inst, ver, 3, 0, 0, 2, 1));
    return Frame(1000, std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize()));
}

struct RawConnection {
    std::shared_ptr<sockline::ISockline> service;
    std::shared_ptr<RawClient> client = std::make_shared<RawClient>();
    std::shared_ptr<sockline::IWebsocketHandleInterface> handle = sockline::IWebsocketHandleInterface::Create();

    RawConnection(const std::string& url, sockline::ServiceOptions options = {}) {
        service = sockline::ISockline::Create(1, options);
        EXPECT_EQ(service->Start(), 0);
        EXPECT_EQ(handle->Init(url.c_str(), client, 3000, 0), 0);
        EXPECT_EQ(service->AddWebsocket(handle), 0);
    }
    ~RawConnection() { service->Stop(); }
};

TEST_F(PhoneTest, ServesWssWithTheTestCertificate) {
    PhoneOptions options;
    options.cert_file = testsupport::TestPki::Get().cert_file;
    options.key_file = testsupport::TestPki::Get().key_file;
    StartService(options);
    ASSERT_EQ(phone().url().rfind("wss://localhost:", 0), 0u);

    const Json::Value connect = PhoneConnect(instance_);
    EXPECT_EQ(connect["streamInfo"]["webSocketDomain"].asString(), "localhost");
    EXPECT_EQ(connect["streamInfo"]["webSocketPort"].asInt(), phone().port());
    sockline::ServiceOptions tls;
    tls.caFile = testsupport::TestPki::Get().ca_file.string();
    RawConnection raw(phone().url(), tls);
    ASSERT_TRUE(raw.client->WaitEvent(sockline::kEventOpen));
    raw.handle->Send(RawClient::Buffer(AuthFrame(connect["sessionId"].asString(), instance_)), sockline::kFrameBinary,
                     true);
    auto answer = raw.client->WaitMessage(0);
    ASSERT_TRUE(answer);
    ASSERT_GT(answer->size(), 8u);
    EXPECT_EQ(answer->substr(0, 4), Frame(1001, "").substr(0, 4));
    const auto* res = flatbuffers::GetRoot<wirelane::fb::AuthRes>(answer->data() + 8);
    EXPECT_EQ(res->code(), 0);
    EXPECT_EQ(res->codecs()->str(), "264");
}

TEST_F(PhoneTest, ClosesAConnectionThatNeverAuthenticates) {
    PhoneOptions options;
    options.auth_timeout_ms = 100;
    StartService(options);
    RawConnection raw(phone().url());
    ASSERT_TRUE(raw.client->WaitEvent(sockline::kEventOpen));
    // Anything but authentication is ignored meanwhile.
    raw.handle->Send(RawClient::Buffer(Frame(3999, "1")), sockline::kFrameBinary, true);
    EXPECT_TRUE(raw.client->WaitEvent(sockline::kEventClosed));
    EXPECT_EQ(phone().CountInputs(3999), 0);
}

TEST_F(PhoneTest, DropsMalformedClientMessagesAndCarriesOn) {
    RawConnection raw(phone().url());
    ASSERT_TRUE(raw.client->WaitEvent(sockline::kEventOpen));
    const Json::Value connect = PhoneConnect(instance_);
    raw.handle->Send(RawClient::Buffer(AuthFrame(connect["sessionId"].asString(), instance_)), sockline::kFrameBinary,
                     true);
    ASSERT_TRUE(raw.client->WaitMessage(0));
    // A touch table whose root offset points far outside the payload.
    const std::string bad_table = Frame(3007, std::string("\xff\xff\x00\x00\x00\x00\x00\x00", 8));
    for (const std::string& junk : {Frame(3999, "1").substr(0, 7), Frame(3999, "1") + "x", bad_table,
                                    Frame(5555, "unknown")})
        raw.handle->Send(RawClient::Buffer(junk), sockline::kFrameBinary, true);
    raw.handle->Send(RawClient::Buffer("text"), sockline::kFrameText, true);
    raw.handle->Send(RawClient::Buffer(Frame(3999, "1")), sockline::kFrameBinary, true);
    ASSERT_TRUE(phone().WaitInput(3999));
    EXPECT_EQ(phone().CountInputs(3007), 0);
    EXPECT_EQ(phone().inputs().size(), 2u);  // the auth and the keep-alive
    EXPECT_EQ(phone().connections_open(), 1);
}

TEST_F(PhoneTest, ServiceWithoutThePhoneOptionServesNoPhone) {
    Service plain{Options{}};
    ASSERT_TRUE(plain.Start());
    EXPECT_EQ(plain.phone(), nullptr);
}

}  // namespace
}  // namespace devservice::phone_test
