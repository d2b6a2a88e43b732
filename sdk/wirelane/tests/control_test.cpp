#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/log.h"
#include "phone_peer.h"
#include "wirelane/ws_manager.h"
#include "wirelane_generated.h"
#include "ws_clock.h"
#include "ws_control.h"

namespace wirelane {
namespace {

using namespace std::chrono_literals;
using wirelane_test::PhonePeer;

std::atomic<int64_t> g_now{1'700'000'000'000};
int64_t FakeNow() { return g_now.load(); }

// Every callback as one line of text, e.g. "status 2" or "cursor 0".
class Notic : public IWirelaneNotic {
public:
    explicit Notic(void* expectedUser) : user_(expectedUser) {}

    void OnConnectStatus(int status, void* u) override { Add(u, "status " + std::to_string(status)); }
    void OnPlayRes(int code, const char* msg, int vCodec, int bitrate, int fps, int width, int height,
                   int aCodec, int samplerate, int channel, void* u) override {
        Add(u, Fmt("play %d %s %d %d %d %d %d %d %d %d", code, msg, vCodec, bitrate, fps, width,
                   height, aCodec, samplerate, channel));
    }
    void OnMsgTransRes(int code, const char* service, const char* msg, void* u) override {
        Add(u, Fmt("msgtrans_res %d %s [%s]", code, service, msg));
    }
    void OnMsgTransReq(const char* service, const char* msg, void* u) override {
        Add(u, Fmt("msgtrans_req %s %s", service, msg));
    }
    void OnOutSensor(int type, bool status, void* u) override { Add(u, Fmt("sensor %d %d", type, status)); }
    void OnOutCopy(const char* data, void* u) override { Add(u, Fmt("copy %s", data)); }
    void OnOutScreen(int rotation, int fps, int bitrate, int width, int height, void* u) override {
        Add(u, Fmt("screen %d %d %d %d %d", rotation, fps, bitrate, width, height));
    }
    void OnAvPlayRes(int code, const char* msg, void* u) override { Add(u, Fmt("avplay %d %s", code, msg)); }
    void OnAvConfRes(int code, const char* msg, int fps, int bitrate, int width, int height,
                     void* u) override {
        Add(u, Fmt("avconf %d %s %d %d %d %d", code, msg, fps, bitrate, width, height));
    }
    void OnOutMic(bool status, int samples, void* u) override { Add(u, Fmt("mic %d %d", status, samples)); }
    void OnOutCamera(int type, bool status, int width, int height, void* u) override {
        Add(u, Fmt("camera %d %d %d %d", type, status, width, height));
    }
    void OnDelay(int delayMs, void* u) override { Add(u, Fmt("delay %d", delayMs)); }
    void OnOfferRes(int code, const char* msg, const char* offer, void* u) override {
        Add(u, Fmt("offer %d %s %s", code, msg, offer));
    }
    void OnAnswerRes(int code, const char* message, void* u) override {
        Add(u, Fmt("answer %d [%s]", code, message));
    }
    void OnCandidateRes(int code, const char* message, void* u) override {
        Add(u, Fmt("candidate_res %d %s", code, message));
    }
    void OnCandidateReq(int mlineindex, const char* mid, const char* candidate, void* u) override {
        Add(u, Fmt("candidate_req %d %s %s", mlineindex, mid, candidate));
    }
    void OnAppEvent(int type, bool state, void* u) override { Add(u, Fmt("appevent %d %d", type, state)); }
    void OnCloudNotify(int type, const char* msg, void* u) override { Add(u, Fmt("notify %d %s", type, msg)); }
    void OnError(int code, const char* msg, void* u) override { Add(u, Fmt("error %d %s", code, msg)); }
    void OnVideoData(int64_t first, int64_t second, const char* data, int length, void* u) override {
        Add(u, Fmt("video %lld %lld %d ", static_cast<long long>(first), static_cast<long long>(second),
                   length) + std::string(data, static_cast<size_t>(length)));
    }
    void OnAudioData(const char* data, int length, void* u) override {
        Add(u, "audio " + std::string(data, static_cast<size_t>(length)));
    }
    void OnCursor(bool show, void* u) override { Add(u, Fmt("cursor %d", show)); }
    void OnSetRotationRes(int code, void* u) override { Add(u, Fmt("rotation %d", code)); }

    bool Wait(const std::string& line, int count = 1, std::chrono::milliseconds t = 4000ms) {
        std::unique_lock l(mu_);
        return cv_.wait_for(l, t, [&] { return std::count(calls_.begin(), calls_.end(), line) >= count; });
    }
    std::vector<std::string> calls() {
        std::lock_guard l(mu_);
        return calls_;
    }
    // Calls other than the connection's own status, play answer and delay reports.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (auto& c : calls())
            if (c.rfind("status", 0) && c.rfind("play", 0) && c.rfind("delay", 0)) out.push_back(c);
        return out;
    }
    std::atomic<bool> wrongUser{false};

private:
    template <class... A>
    static std::string Fmt(const char* f, A... a) {
        char buf[512];
        std::snprintf(buf, sizeof(buf), f, a...);
        return buf;
    }
    void Add(void* u, std::string s) {
        if (u != user_) wrongUser = true;
        {
            std::lock_guard l(mu_);
            calls_.push_back(std::move(s));
        }
        cv_.notify_all();
    }
    void* user_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> calls_;
};

template <class T>
const T* Root(const PhonePeer::Frame* f) {
    if (!f) return nullptr;
    flatbuffers::Verifier v(reinterpret_cast<const uint8_t*>(f->payload.data()), f->payload.size());
    if (!v.VerifyBuffer<T>(nullptr)) return nullptr;
    return flatbuffers::GetRoot<T>(f->payload.data());
}

bool Written(const void* table, flatbuffers::voffset_t field) {
    return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
}

template <class Build>
std::string Table(Build&& build) {
    flatbuffers::FlatBufferBuilder fbb;
    build(fbb);
    return std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockForTesting(&FakeNow);
        auto log = base::IBaseLogInterface::GetLogInstance();
        log->SetLogLevel(0);
        log->SetSink([this](int, int, const std::string& text) {
            std::lock_guard l(logMu_);
            logs_.push_back(text);
        });
        session = WSSessionInfo{};
        std::strcpy(session.sessionId, "sid-1");
        std::strcpy(session.instanceNo, "pad-1");
        std::strcpy(session.sdkVersion, "1.7.0");
        session.clientType = 3;
        session.reserved = 9;
        session.connectType = 2;
        video = WSVideoParam{};
        video.format = 264;
        video.width = 720;
        video.height = 1280;
        video.fps = 30;
        video.bitrate = 2048;
        audio = WSAudioParam{1, 48000, 2};
        system = WSSystemParam{1, 3000, 1000, 0};
        manager = IWSManagerInterface::Create();
        ASSERT_EQ(manager->Start(10), 0);
        notic = std::make_shared<Notic>(this);
    }
    void TearDown() override {
        manager->Stop();
        EXPECT_FALSE(notic->wrongUser);
        base::IBaseLogInterface::GetLogInstance()->SetSink(nullptr);
        base::IBaseLogInterface::GetLogInstance()->SetLogLevel(20);
        SetClockForTesting(nullptr);
    }

    std::shared_ptr<IWirelane> Connect(const std::string& path = "/",
                                       std::shared_ptr<Notic> n = nullptr) {
        return manager->AddWirelane("user-1", peer.Url(path).c_str(), &session, &video, &audio,
                                    &system, n ? n : notic, this);
    }
    std::shared_ptr<IWirelane> Playing() {
        auto c = Connect();
        EXPECT_TRUE(c);
        EXPECT_TRUE(notic->Wait("status 2"));
        return c;
    }
    bool Logged(const std::string& part) {
        std::lock_guard l(logMu_);
        for (auto& s : logs_)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }

    PhonePeer peer;
    WSSessionInfo session;
    WSVideoParam video;
    WSAudioParam audio;
    WSSystemParam system;
    std::shared_ptr<IWSManagerInterface> manager;
    std::shared_ptr<Notic> notic;
    std::mutex logMu_;
    std::vector<std::string> logs_;
};

TEST_F(ControlTest, ParameterChecksRejectOutOfRangeRecords) {
    struct Case {
        const char* name;
        void (*edit)(WSSessionInfo&, WSVideoParam&, WSAudioParam&, WSSystemParam&);
        const char* line;  // nullptr: accepted
    };
    const Case cases[] = {
        {"edges accepted", [](auto&, auto& v, auto&, auto&) { v.width = 4096; v.height = 100; v.fps = 0; }, nullptr},
        {"no session id", [](auto& s, auto&, auto&, auto&) { s.sessionId[0] = 0; }, "instanceNo or sessionId is empty"},
        {"no instance", [](auto& s, auto&, auto&, auto&) { s.instanceNo[0] = 0; }, "instanceNo or sessionId is empty"},
        {"width 4097", [](auto&, auto& v, auto&, auto&) { v.width = 4097; }, "video param is illegal"},
        {"height 99", [](auto&, auto& v, auto&, auto&) { v.height = 99; }, "video param is illegal"},
        {"fps 61", [](auto&, auto& v, auto&, auto&) { v.fps = 61; }, "video param is illegal"},
        {"rate 7999", [](auto&, auto&, auto& a, auto&) { a.sampleRate = 7999; }, "audio param is illegal"},
        {"rate 384001", [](auto&, auto&, auto& a, auto&) { a.sampleRate = 384001; }, "audio param is illegal"},
        {"rate negative", [](auto&, auto&, auto& a, auto&) { a.sampleRate = -48000; }, "audio param is illegal"},
        {"0 channels", [](auto&, auto&, auto& a, auto&) { a.channels = 0; }, "audio param is illegal"},
        {"17 channels", [](auto&, auto&, auto& a, auto&) { a.channels = 17; }, "audio param is illegal"},
        {"timeout 999", [](auto&, auto&, auto&, auto& y) { y.wsConnectTimeoutMs = 999; }, "ws system param is illegal"},
        {"timeout 30001", [](auto&, auto&, auto&, auto& y) { y.wsConnectTimeoutMs = 30001; }, "ws system param is illegal"},
        {"interval 60001", [](auto&, auto&, auto&, auto& y) { y.reconnectIntervalMs = 60001; }, "ws system param is illegal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WSSessionInfo s = session;
        WSVideoParam v = video;
        WSAudioParam a = audio;
        WSSystemParam y = system;
        c.edit(s, v, a, y);
        {
            std::lock_guard l(logMu_);
            logs_.clear();
        }
        auto conn = manager->AddWirelane("u", peer.Url().c_str(), &s, &v, &a, &y, notic, this);
        if (!c.line) {
            EXPECT_TRUE(conn);
            continue;
        }
        EXPECT_FALSE(conn);
        EXPECT_TRUE(Logged(std::string("[WIRELANE]") + c.line));
        EXPECT_TRUE(Logged("[WIRELANE]check param failed"));
    }
    EXPECT_FALSE(manager->AddWirelane(nullptr, peer.Url().c_str(), &session, &video, &audio, &system, notic, this));
    EXPECT_FALSE(manager->AddWirelane("u", peer.Url().c_str(), nullptr, &video, &audio, &system, notic, this));
    EXPECT_FALSE(manager->AddWirelane("u", peer.Url().c_str(), &session, &video, &audio, &system, nullptr, this));
    EXPECT_FALSE(manager->AddWirelane("u", "http://127.0.0.1/", &session, &video, &audio, &system, notic, this));
    EXPECT_EQ(manager->GetWirelaneCount(), 1u);
}

TEST_F(ControlTest, AuthenticatesPlaysAndReportsTheDelay) {
    peer.echo = false;
    const int64_t t0 = g_now;
    auto conn = Connect();
    ASSERT_TRUE(conn);

    auto* auth = Root<fb::AuthReq>(peer.WaitFrame(1000));
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->sessionId()->str(), "sid-1");
    EXPECT_EQ(auth->instanceNo()->str(), "pad-1");
    EXPECT_EQ(auth->sdkVersion()->str(), "1.7.0");
    EXPECT_EQ(auth->clientType(), 3);
    EXPECT_EQ(auth->reserved(), 9);
    EXPECT_EQ(auth->extInfo()->str(), "");
    EXPECT_EQ(auth->connectType(), 2);
    EXPECT_EQ(auth->time(), t0);

    auto* play = Root<fb::PlayReq>(peer.WaitFrame(1002));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->vCodec(), 264);
    EXPECT_EQ(play->bitrate(), 2048);
    EXPECT_EQ(play->fps(), 30);
    EXPECT_EQ(play->width(), 720);
    EXPECT_EQ(play->height(), 1280);
    EXPECT_EQ(play->aCodec(), 1);
    EXPECT_EQ(play->samplerate(), 48000);
    EXPECT_EQ(play->channel(), 2);
    EXPECT_EQ(play->sessionId()->str(), "sid-1");
    EXPECT_EQ(play->time(), t0);

    ASSERT_TRUE(notic->Wait("play 0 play 264 2048 30 720 1280 1 48000 2"));
    auto calls = notic->calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "status 2");  // the first connect reports no reconnect attempt
    EXPECT_TRUE(Logged("[WIRELANE]User[user-1], unpack_auth_res, code[0], hubVersion[hub-2], codecs[264,265]"));

    // The phone answers the probe 300 ms after it was sent: a delay of 150 each way.
    const auto* probe = peer.WaitFrame(2009);
    auto* req = Root<fb::DelayReq>(probe);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->sendTime(), t0);
    EXPECT_EQ(req->time(), t0);
    g_now += 300;
    peer.SendFrame(2009, probe->payload);
    auto* report = Root<fb::DelayReport>(peer.WaitFrame(2010));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->delay(), 150);
    EXPECT_FALSE(Written(report, fb::DelayReport::VT_CODE));
    ASSERT_TRUE(report->msg());
    EXPECT_EQ(report->msg()->str(), "");
    EXPECT_EQ(report->sessionId()->str(), "sid-1");
    EXPECT_EQ(report->time(), t0 + 300);
    EXPECT_TRUE(notic->Wait("delay 150"));

    // Echoes without a send time, or from the future, report no delay.
    peer.SendFrame(2009, Table([](auto& f) { f.Finish(fb::CreateDelayReq(f)); }));
    peer.SendFrame(2009, Table([](auto& f) { f.Finish(fb::CreateDelayReq(f, g_now + 5000)); }));
    peer.SendFrame(4008, Table([](auto& f) { f.Finish(fb::CreateCursor(f, 1)); }));
    ASSERT_TRUE(notic->Wait("cursor 1"));
    EXPECT_EQ(peer.CountFrames(2010), 1);
}

// A channel's heartbeat comes a second after its play answer, rounded up to the tenths of a
// second of the steady clock that paused channels' read turns fall on, so it rides a wake-up of
// the network thread that happens anyway; then every second.
TEST_F(ControlTest, HeartbeatsComeASecondApartOnTheReadTurnsGrid) {
    auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // Played well after a tenth: a heartbeat exactly a second after the answer would come at
    // least 60 ms past the grid.
    while (nowMs() % 100 < 60 || nowMs() % 100 > 80) std::this_thread::sleep_for(1ms);
    const int64_t played = nowMs();
    auto conn = Playing();
    std::vector<int64_t> at;
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(peer.WaitFrame(2009, i, 2500ms));
        at.push_back(nowMs());
        EXPECT_LT(at.back() % 100, 50) << "heartbeat " << i << " off the grid";
    }
    EXPECT_GE(at[0] - played, 1000) << "the first heartbeat came early";
    EXPECT_LT(at[0] - played, 1400);
    EXPECT_GE(at[1] - at[0], 900);
    EXPECT_LT(at[1] - at[0], 1100);
}

TEST_F(ControlTest, StaleEchoClosesAndReconnectsEveryInterval) {
    peer.echo = false;
    auto conn = Playing();
    const int64_t t0 = g_now;
    // 10000 ms without an echo is still alive: the next probe goes out.
    g_now = t0 + 10000;
    bool probed = false;
    for (int i = 1; i <= 4 && !probed; ++i) {
        auto* req = Root<fb::DelayReq>(peer.WaitFrame(2009, i, 2500ms));
        ASSERT_TRUE(req);
        probed = req->sendTime() == t0 + 10000;
    }
    EXPECT_TRUE(probed);
    EXPECT_FALSE(notic->Wait("status 0", 1, 0ms));

    g_now = t0 + 10001;
    ASSERT_TRUE(notic->Wait("status 0", 1, 3000ms));
    EXPECT_TRUE(Logged("[WIRELANE]delay for[10001] greater than [10000]; reconnect ws"));
    ASSERT_TRUE(notic->Wait("status 1", 1, 3000ms));
    ASSERT_TRUE(peer.WaitFrame(1000, 2));
    ASSERT_TRUE(notic->Wait("status 2", 2));
    EXPECT_EQ(peer.connections(), 2);
}

TEST_F(ControlTest, SessionRefreshErrorReconnectsWithTheUpdatedSessionId) {
    auto conn = Playing();
    // An accepted configuration is asked for by the next play request; a refused one is not.
    peer.SendFrame(2003, Table([](auto& f) {
        auto m = f.CreateString("ok");
        f.Finish(fb::CreateAvConfRes(f, 0, m, 25, 1000, 640, 360));
    }));
    peer.SendFrame(2003, Table([](auto& f) {
        auto m = f.CreateString("no");
        f.Finish(fb::CreateAvConfRes(f, 3, m, 5, 10, 100, 100));
    }));
    ASSERT_TRUE(notic->Wait("avconf 3 no 5 10 100 100"));
    EXPECT_TRUE(notic->Wait("avconf 0 ok 25 1000 640 360"));

    peer.SendFrame(1099, Table([](auto& f) {
        auto m = f.CreateString("refresh");
        f.Finish(fb::CreateErrorRes(f, CWSControl::kCodeSessionRefresh, m));
    }));
    ASSERT_TRUE(notic->Wait("error 60103013 refresh"));
    ASSERT_TRUE(notic->Wait("status 0"));
    EXPECT_TRUE(Logged("[WIRELANE]Recv Error [60103013][refresh] Disconnect And Reconnect ws"));
    conn->UpdateSessionId("sid-2");

    ASSERT_TRUE(notic->Wait("status 1", 1, 3000ms));
    auto* auth = Root<fb::AuthReq>(peer.WaitFrame(1000, 2));
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->sessionId()->str(), "sid-2");
    auto* play = Root<fb::PlayReq>(peer.WaitFrame(1002, 2));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->sessionId()->str(), "sid-2");
    EXPECT_EQ(play->fps(), 25);
    EXPECT_EQ(play->bitrate(), 1000);
    EXPECT_EQ(play->width(), 640);
    EXPECT_EQ(play->height(), 360);
    EXPECT_TRUE(notic->Wait("status 2", 2));
}

TEST_F(ControlTest, OtherErrorsAndRefusedHandshakesCloseForGood) {
    auto conn = Playing();
    peer.SendFrame(1099, Table([](auto& f) {
        auto m = f.CreateString("banned");
        f.Finish(fb::CreateErrorRes(f, 5, m));
    }));
    auto authFail = std::make_shared<Notic>(this);
    auto playFail = std::make_shared<Notic>(this);
    auto a = Connect("/auth-fail", authFail);
    auto p = Connect("/play-fail", playFail);
    ASSERT_TRUE(a && p);
    ASSERT_TRUE(notic->Wait("error 5 banned"));
    ASSERT_TRUE(authFail->Wait("error 7 auth"));
    ASSERT_TRUE(playFail->Wait("error 7 play"));
    for (auto* n : {notic.get(), authFail.get(), playFail.get()}) ASSERT_TRUE(n->Wait("status 0"));
    EXPECT_TRUE(Logged("[WIRELANE]auth failed, code[7], msg[auth]"));
    EXPECT_TRUE(Logged("[WIRELANE]play failed, code[7], msg[play]"));

    // Longer than the reconnect interval: nobody comes back.
    std::this_thread::sleep_for(1300ms);
    EXPECT_EQ(peer.connections(), 3);
    for (auto* n : {notic.get(), authFail.get(), playFail.get()}) {
        EXPECT_FALSE(n->Wait("status 1", 1, 0ms));
    }
    EXPECT_FALSE(playFail->Wait("status 2", 1, 0ms));
}

TEST_F(ControlTest, MalformedFramesAreDroppedAndTheChannelCarriesOn) {
    auto conn = Playing();
    peer.SendMessage(std::string("\x00\x00\x0F\xA0\x00\x00\x00", 7));
    peer.SendMessage(std::string("\x00\x00\x0F\xA0\x00\x00\x00\x0A", 8) + std::string(12, 'x'));
    peer.SendFrame(4000, std::string("\x01\x02\x03\x04\x05", 5));
    peer.SendFrame(4000, std::string("\xF0\xFF\xFF\x7F\x00\x00\x00\x00", 8));
    peer.SendMessage("hello", false);
    peer.SendFrame(4242, "");
    peer.SendFrame(4008, Table([](auto& f) { f.Finish(fb::CreateCursor(f, 2)); }));
    ASSERT_TRUE(notic->Wait("cursor 0"));
    EXPECT_EQ(notic->events(), std::vector<std::string>{"cursor 0"});
    EXPECT_TRUE(Logged("[WIRELANE]Get incomplete package header len[10] package len[12]"));
    EXPECT_TRUE(Logged("malformed payload of type 4000 dropped"));
    EXPECT_TRUE(Logged("[WIRELANE]OnWSRecv Text :hello"));
    EXPECT_TRUE(Logged("[WIRELANE]unknow type:4242"));

    EXPECT_EQ(conn->SendInKeyReq(true, 4), 0);
    EXPECT_TRUE(peer.WaitFrame(3003));
}

TEST_F(ControlTest, DispatchesEveryReceivedType) {
    auto conn = Playing();
    auto s = [](auto& f, const char* t) { return f.CreateString(t); };
    auto video = [](int64_t a, int64_t b, const std::string& data) {
        std::string p(16, '\0');
        for (int i = 0; i < 8; ++i) {
            p[i] = static_cast<char>(a >> (8 * i));
            p[8 + i] = static_cast<char>(b >> (8 * i));
        }
        return p + data;
    };
    struct Send {
        uint32_t type;
        std::string payload;
    };
    const std::vector<Send> sends = {
        {1005, Table([&](auto& f) { auto m = s(f, "m"), o = s(f, "sdp"); f.Finish(fb::CreateOfferRes(f, 1, m, o)); })},
        {1007, Table([&](auto& f) { f.Finish(fb::CreateCodeMessageRes(f, 2)); })},
        {1008, Table([&](auto& f) { auto c = s(f, "cand"), m = s(f, "mid"); f.Finish(fb::CreateCandidateReq(f, c, m, 3)); })},
        {1009, Table([&](auto& f) { auto m = s(f, "cm"); f.Finish(fb::CreateCandidateRes(f, 4, m)); })},
        {2001, Table([&](auto& f) { auto m = s(f, "x"), a = s(f, "app"); f.Finish(fb::CreateAppRes(f, 0, m, a)); })},
        {2005, Table([&](auto& f) { auto m = s(f, "av"); f.Finish(fb::CreateCodeMessageRes(f, 5, m)); })},
        {2007, Table([&](auto& f) { auto m = s(f, "hi"), v = s(f, "svc"); f.Finish(fb::CreateMsgTransReq(f, m, v)); })},
        {2008, Table([&](auto& f) { auto v = s(f, "svc"), m = s(f, "done"); f.Finish(fb::CreateMsgTransRes(f, 6, v, m)); })},
        {2010, Table([&](auto& f) { f.Finish(fb::CreateDelayReport(f)); })},
        {2013, Table([&](auto& f) { f.Finish(fb::CreateSetRotationRes(f, 7)); })},
        {4000, Table([&](auto& f) { f.Finish(fb::CreateOutScreen(f, 1, 30, 2048, 720, 1280)); })},
        {4001, Table([&](auto& f) { auto d = s(f, "clip-secret"); f.Finish(fb::CreateOutCopy(f, d)); })},
        {4003, Table([&](auto& f) { auto m = s(f, "note"); f.Finish(fb::CreateOutCloudNotify(f, 8, m)); })},
        {4004, Table([&](auto& f) { f.Finish(fb::CreateAppEvent(f, 9, 2)); })},
        {4005, Table([&](auto& f) { f.Finish(fb::CreateOutSensor(f, 10, 0)); })},
        {4006, Table([&](auto& f) { f.Finish(fb::CreateOutMic(f, 1, 1, 960)); })},
        {4007, Table([&](auto& f) { f.Finish(fb::CreateOutCamera(f, 2, 1, 640, 480)); })},
        {4008, Table([&](auto& f) { f.Finish(fb::CreateCursor(f, 2)); })},
        {4009, video(1, -2, "")},
        {4009, video(3, 4, "").substr(0, 15)},
        {4009, video(0x0102030405060708, 5, "h264")},
        {4010, "a"},
        {4010, "op"},
        {4008, Table([&](auto& f) { f.Finish(fb::CreateCursor(f, 1)); })},
    };
    for (const auto& m : sends) peer.SendFrame(m.type, m.payload);
    ASSERT_TRUE(notic->Wait("cursor 1"));
    const std::vector<std::string> expected = {
        "offer 1 m sdp", "answer 2 []", "candidate_req 3 mid cand", "candidate_res 4 cm",
        "avplay 5 av", "msgtrans_req svc hi", "msgtrans_res 6 svc [done]", "rotation 7",
        "screen 1 30 2048 720 1280", "copy clip-secret", "notify 8 note", "appevent 9 1",
        "sensor 10 0", "mic 1 960", "camera 2 1 640 480", "cursor 0", "video 1 -2 0 ",
        "video 72623859790382856 5 4 h264", "audio op", "cursor 1",
    };
    EXPECT_EQ(notic->events(), expected);
    EXPECT_FALSE(Logged("clip-secret"));
    EXPECT_TRUE(Logged("[WIRELANE]User[user-1] unpack_app_res, code[0], msg[x] appName[app]"));
    EXPECT_TRUE(Logged("[WIRELANE]User[user-1] unpack_out_screen, rotation[1], fps[30], bitrate[2048], width[720], height[1280]"));
}

TEST_F(ControlTest, EverySenderWritesItsMessage) {
    auto conn = Playing();
    const int64_t now = g_now;
    int xs[10], ys[10];
    for (int i = 0; i < 10; ++i) {
        xs[i] = i * 10;
        ys[i] = i * 100;
    }
    const char config[] = {1, 2, 3};
    struct Case {
        const char* name;
        std::function<int()> send;
        uint32_t type;
        std::function<void(const PhonePeer::Frame*)> check;
    };
    const std::vector<Case> cases = {
        {"key", [&] { return conn->SendInKeyReq(false, 0x41); }, 3003, [](auto* f) {
             auto* t = Root<fb::InKeyboardReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->key(), 0x41);
             EXPECT_FALSE(t->down());
         }},
        {"touch", [&] { return conn->SendInTouchReq(1, xs, ys, 10); }, 3007, [](auto* f) {
             auto* t = Root<fb::InTouchReq>(f);
             ASSERT_TRUE(t && t->points());
             EXPECT_EQ(t->action(), 1);
             ASSERT_EQ(t->points()->size(), 8u);  // cut to 8
             EXPECT_EQ(t->points()->Get(7)->x(), 70);
             EXPECT_EQ(t->points()->Get(7)->y(), 700);
         }},
        {"location", [&] { return conn->SendInLocationReq(1, 2, 3, 4, 5, 6, 7, 8); }, 3009, [](auto* f) {
             auto* t = Root<fb::InLocationReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->value1(), 1.0f);
             EXPECT_EQ(t->value8(), 8.0f);
         }},
        {"sensor", [&] { return conn->SendInSensorReq(3, 0.0f, 1.5f, -2.0f); }, 3008, [](auto* f) {
             auto* t = Root<fb::InSensorReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->type(), 3);
             EXPECT_FALSE(Written(t, fb::InSensorReq::VT_X));
             EXPECT_EQ(t->y(), 1.5f);
             EXPECT_EQ(t->z(), -2.0f);
         }},
        {"msgtrans", [&] { return conn->SendMsgTransReq("svc", "hello"); }, 2007, [&](auto* f) {
             auto* t = Root<fb::MsgTransReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->msg()->str(), "hello");
             EXPECT_EQ(t->service()->str(), "svc");
             EXPECT_EQ(t->sessionId()->str(), "sid-1");
             EXPECT_EQ(t->time(), now);
         }},
        {"copy", [&] { return conn->SendCopyStringReq("copied"); }, 3002, [](auto* f) {
             auto* t = Root<fb::InTextReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->text()->str(), "copied");
             EXPECT_FALSE(Written(t, fb::InTextReq::VT_TIME));
         }},
        {"string", [&] { return conn->SendInputStringReq("typed-secret"); }, 3000, [](auto* f) {
             auto* t = Root<fb::InTextReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->text()->str(), "typed-secret");
         }},
        {"msgtrans res", [&] { return conn->SendMsgTransRes("svc", 4); }, 2008, [](auto* f) {
             auto* t = Root<fb::MsgTransRes>(f);
             ASSERT_TRUE(t && t->msg());
             EXPECT_EQ(t->code(), 4);
             EXPECT_EQ(t->service()->str(), "svc");
             EXPECT_EQ(t->msg()->str(), "");
         }},
        {"play control", [&] { return conn->SendPlayControlReq(false, true); }, 2004, [](auto* f) {
             auto* t = Root<fb::PlayControlReq>(f);
             ASSERT_TRUE(t);
             EXPECT_FALSE(Written(t, fb::PlayControlReq::VT_AUDIO));
             EXPECT_FALSE(t->video());
         }},
        {"video param", [&] { return conn->SendSetVideoParamReq(24, 1500, 540, 960); }, 2002, [](auto* f) {
             auto* t = Root<fb::SetVideoParamReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->fps(), 24);
             EXPECT_EQ(t->bitrate(), 1500);
             EXPECT_EQ(t->width(), 540);
             EXPECT_EQ(t->height(), 960);
             EXPECT_EQ(t->sessionId()->str(), "sid-1");
         }},
        {"mic head", [&] { return conn->SendInMicParamReq(7, 16000, 1); }, 3010, [](auto* f) {
             auto* t = Root<fb::InMicHeadReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->codec(), 7);
             EXPECT_EQ(t->samplerate(), 16000);
             EXPECT_EQ(t->channel(), 1);
         }},
        {"mic data", [&] { return conn->SendInMicDataReq("abc", 3); }, 3011,
         [](auto* f) { EXPECT_EQ(f->payload, "abc"); }},
        {"camera head", [&] { return conn->SendInCameraParamReq(265, 1, 2, config, 3); }, 3012, [](auto* f) {
             auto* t = Root<fb::InCameraHeadReq>(f);
             ASSERT_TRUE(t && t->config());
             EXPECT_EQ(t->codec(), 265);
             EXPECT_EQ(t->value2(), 2);
             EXPECT_EQ(std::string(t->config()->begin(), t->config()->end()), "\x01\x02\x03");
         }},
        {"camera data", [&] { return conn->SendInCameraDataReq("xyz", 3); }, 3013,
         [](auto* f) { EXPECT_EQ(f->payload, "xyz"); }},
        {"rotation", [&] { return conn->SendSetRotationReq(1, 90); }, 2012, [&](auto* f) {
             auto* t = Root<fb::SetRotationReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->value1(), 1);
             EXPECT_EQ(t->value2(), 90);
             EXPECT_EQ(t->time(), now);
         }},
        {"input mode", [&] { return conn->SendInputModeReq(2); }, 2014, [](auto* f) {
             auto* t = Root<fb::InputModeReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->mode(), 2);
         }},
        {"dummy", [&] { return conn->SendDummyReq(); }, 3999, [](auto* f) { EXPECT_EQ(f->payload, "1"); }},
        {"answer", [&] { return conn->SendWRAnswerReq("sdp"); }, 1006, [](auto* f) {
             auto* t = Root<fb::AnswerReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->answer()->str(), "sdp");
         }},
        {"candidate", [&] { return conn->SendWRCandidateReq(0, "m", "c"); }, 1008, [](auto* f) {
             auto* t = Root<fb::CandidateReq>(f);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->candidate()->str(), "c");
             EXPECT_EQ(t->mid()->str(), "m");
             EXPECT_FALSE(Written(t, fb::CandidateReq::VT_MLINEINDEX));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int before = peer.CountFrames(c.type);
        ASSERT_EQ(c.send(), 0);
        c.check(peer.WaitFrame(c.type, before + 1));
    }
    EXPECT_FALSE(Logged("typed-secret"));
}

TEST_F(ControlTest, SenderRulesThinMovesSkipRepeatsAndRejectBadInput) {
    auto conn = Playing();
    int xs[] = {1}, ys[] = {2};
    EXPECT_EQ(conn->SendInTouchReq(2, xs, ys, 1), 0);
    EXPECT_EQ(conn->SendInTouchReq(2, xs, ys, 1), 0);  // same instant: skipped
    g_now += 20;
    EXPECT_EQ(conn->SendInTouchReq(2, xs, ys, 1), 0);
    EXPECT_EQ(conn->SendInTouchReq(1, nullptr, nullptr, 0), 0);  // a release without points
    EXPECT_EQ(conn->SendInTouchReq(0, nullptr, nullptr, 0), -1);
    EXPECT_EQ(conn->SendInTouchReq(2, xs, ys, 0), -1);
    EXPECT_EQ(conn->SendInTouchReq(0, nullptr, ys, 1), -1);

    EXPECT_EQ(conn->SendPlayControlReq(true, true), 0);    // equal to the start: not sent
    EXPECT_EQ(conn->SendPlayControlReq(false, false), 0);  // sent
    EXPECT_EQ(conn->SendPlayControlReq(false, false), 0);  // repeat: not sent

    std::string longest(CWSControl::kMaxInputText, 'a');
    EXPECT_EQ(conn->SendInputStringReq(longest.c_str()), 0);
    std::string tooLong = longest + "a";
    EXPECT_EQ(conn->SendInputStringReq(tooLong.c_str()), -1);
    EXPECT_TRUE(Logged("[WIRELANE]input string is too long"));
    EXPECT_EQ(conn->SendCopyStringReq(tooLong.c_str()), -1);
    EXPECT_TRUE(Logged("[WIRELANE]copy string is too long"));

    EXPECT_EQ(conn->SendMsgTransReq(nullptr, "x"), -1);
    EXPECT_EQ(conn->SendMsgTransReq("x", nullptr), -1);
    EXPECT_FALSE(Logged("SendMsgTransReq"));
    EXPECT_EQ(conn->SendInputStringReq(nullptr), -1);
    EXPECT_EQ(conn->SendMsgTransRes(nullptr, 1), -1);
    EXPECT_EQ(conn->SendWRAnswerReq(nullptr), -1);
    EXPECT_EQ(conn->SendWRCandidateReq(0, nullptr, "c"), -1);
    EXPECT_EQ(conn->SendInCameraParamReq(264, 0, 0, nullptr, 4), -1);
    EXPECT_EQ(conn->SendInCameraParamReq(264, 0, 0, "x", -1), -1);
    EXPECT_EQ(conn->SendInMicDataReq(nullptr, 3), -1);
    EXPECT_EQ(conn->SendData(nullptr, true), -1);

    // The dummy marks the end: everything before it has arrived.
    ASSERT_EQ(conn->SendDummyReq(), 0);
    ASSERT_TRUE(peer.WaitFrame(3999));
    EXPECT_EQ(peer.CountFrames(3007), 3);
    auto* release = Root<fb::InTouchReq>(peer.WaitFrame(3007, 3));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->action(), 1);
    EXPECT_EQ(release->points(), nullptr);
    EXPECT_EQ(peer.CountFrames(2004), 1);
    EXPECT_EQ(peer.CountFrames(3000), 1);
    EXPECT_EQ(peer.WaitFrame(3000)->payload.size() > CWSControl::kMaxInputText, true);
}

// With the log folding like lines, every key and text sent still has its own line: a key and
// its press or release are what a line of input says, though they are only numbers.
TEST_F(ControlTest, EveryKeyAndTextSentKeepsItsOwnLogLine) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("wirelane_input_log_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto log = base::IBaseLogInterface::GetLogInstance();
    log->SetLogDir(dir.string());
    log->SetLogFileName("input");
    ASSERT_EQ(log->Start(), 0);
    log->SetRepeatWindow(60000);
    auto conn = Playing();
    for (int key : {114, 115})
        for (bool down : {true, false}) EXPECT_EQ(conn->SendInKeyReq(down, static_cast<uint8_t>(key)), 0);
    EXPECT_EQ(conn->SendInputStringReq("abc"), 0);
    EXPECT_EQ(conn->SendInputStringReq("abcdef"), 0);
    log->SetRepeatWindow(0);
    std::stringstream text;
    text << std::ifstream(dir / "input.log").rdbuf();
    fs::remove_all(dir);
    for (const char* line : {"input key req[114][1]\n", "input key req[114][0]\n", "input key req[115][1]\n",
                             "input key req[115][0]\n", "input string req[3 bytes]\n", "input string req[6 bytes]\n"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line << " in\n" << text.str();
}

TEST_F(ControlTest, SendersRefuseBeforeTheWebsocketIsOpen) {
    auto service = sockline::ISockline::Create(1);
    auto control = std::make_shared<CWSControl>(service);
    EXPECT_EQ(control->SendInKeyReq(true, 1), -1);
    EXPECT_TRUE(Logged("[WIRELANE]wirelane::CWSControl::SendInKeyReq failed: websocket is not ready"));
    EXPECT_EQ(control->SendDummyReq(), -1);
    EXPECT_TRUE(Logged("[WIRELANE]wirelane::CWSControl::SendDummyReq failed: websocket is not ready"));
    control->UpdateSessionId("ignored");  // no records yet: nothing happens

    auto orphan = std::make_shared<CWSControl>(nullptr);
    EXPECT_TRUE(Logged("[WIRELANE]ws control structure get null sockline"));
    EXPECT_EQ(orphan->WSConnect("u", peer.Url().c_str(), &session, &video, &audio, &system, notic, this), -1);

    // A started connection refuses a second connect and changes nothing.
    auto conn = Playing();
    auto* control2 = dynamic_cast<CWSControl*>(conn.get());
    ASSERT_TRUE(control2);
    EXPECT_EQ(control2->WSConnect("u", peer.Url().c_str(), &session, &video, &audio, &system, notic, this), -1);
    EXPECT_EQ(conn->SendDummyReq(), 0);
}

TEST_F(ControlTest, ManagerLifeCycle) {
    EXPECT_EQ(manager->Start(10), -1);
    auto a = Connect();
    auto b = Connect();
    WSVideoParam bad = video;
    bad.fps = 61;
    EXPECT_FALSE(manager->AddWirelane("u", peer.Url().c_str(), &session, &bad, &audio, &system, notic, this));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(notic->Wait("status 2", 2));
    EXPECT_EQ(manager->GetWirelaneCount(), 2u);
    manager->DelWirelane(a);
    EXPECT_EQ(manager->GetWirelaneCount(), 1u);
    manager->DelWirelane(a);  // already removed: nothing
    EXPECT_EQ(manager->GetWirelaneCount(), 1u);
    EXPECT_EQ(a->SendDummyReq(), -1);

    manager->Stop();
    EXPECT_EQ(manager->GetWirelaneCount(), 0u);
    EXPECT_TRUE(Logged("[WIRELANE]ws manager stoped"));
    EXPECT_FALSE(Connect());
    EXPECT_TRUE(Logged("[WIRELANE]wirelane::CWSManager::AddWirelane failed: WS Manager do not started"));

    ASSERT_EQ(manager->Start(10), 0);  // the kept service starts again
    auto c = Connect();
    ASSERT_TRUE(c);
    EXPECT_TRUE(notic->Wait("status 2", 3));
}

// Holds a play answer on the callback thread until the test opens the gate.
struct PlayAnswerGate {
    std::mutex mu;
    std::condition_variable cv;
    bool reached = false;
    bool open = false;
    static PlayAnswerGate& Get() {
        static PlayAnswerGate gate;
        return gate;
    }
    static void Pass() {
        auto& g = Get();
        std::unique_lock l(g.mu);
        g.reached = true;
        g.cv.notify_all();
        g.cv.wait_for(l, 5s, [&] { return g.open; });
    }
};

TEST_F(ControlTest, APlayAnswerRacingARemovalLeavesNoTimerAndLetsTheConnectionGo) {
    auto& gate = PlayAnswerGate::Get();
    gate.reached = gate.open = false;
    SetPlayAnswerGateForTesting(&PlayAnswerGate::Pass);
    auto conn = Connect();
    ASSERT_TRUE(conn);
    {
        std::unique_lock l(gate.mu);
        ASSERT_TRUE(gate.cv.wait_for(l, 4s, [&] { return gate.reached; }));
    }
    std::weak_ptr<IWirelane> watched = conn;
    manager->DelWirelane(conn);
    conn.reset();
    {
        std::lock_guard l(gate.mu);
        gate.open = true;
    }
    gate.cv.notify_all();
    SetPlayAnswerGateForTesting(nullptr);
    // A delay timer left behind would hold the connection and fire every second.
    const auto until = std::chrono::steady_clock::now() + 2500ms;
    while (!watched.expired() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(manager->GetWirelaneCount(), 0u);
}

TEST(Packers, WriteFramesIntoTheCallersBuffer) {
    char buf[256];
    EXPECT_EQ(IWSProtoInterface::PackDummy(buf, 8), -1);
    ASSERT_EQ(IWSProtoInterface::PackDummy(buf, 9), 9);
    EXPECT_EQ(std::string(buf, 9), std::string("\x00\x00\x0F\x9F\x00\x00\x00\x01\x31", 9));

    std::string mic(100, 'm');
    EXPECT_EQ(IWSProtoInterface::PackInMicData(buf, 107, mic.data(), mic.size()), -1);
    EXPECT_EQ(IWSProtoInterface::PackInMicData(buf, 108, mic.data(), mic.size()), 108);
    EXPECT_EQ(IWSProtoInterface::PackInMicData(buf, 108, nullptr, 100), -1);

    // A null text: a table without fields, 8 + 12 bytes.
    EXPECT_EQ(IWSProtoInterface::PackInStringReq(buf, sizeof(buf), nullptr), 20);
    EXPECT_EQ(IWSProtoInterface::PackInKeyboardReq(buf, sizeof(buf), 0x41, false), 28);
    EXPECT_EQ(IWSProtoInterface::PackInKeyboardReq(buf, 27, 0x41, false), -1);
    EXPECT_EQ(IWSProtoInterface::PackInKeyboardReq(nullptr, 100, 0x41, false), -1);

    int xs[10] = {}, ys[10] = {};
    int n = IWSProtoInterface::PackInTouchReq(buf, sizeof(buf), 10, 2, xs, ys);  // no clipping
    ASSERT_GT(n, 8 + 80);
    auto* touch = flatbuffers::GetRoot<fb::InTouchReq>(buf + 8);
    EXPECT_EQ(touch->points()->size(), 10u);
    EXPECT_EQ(IWSProtoInterface::PackInTouchReq(buf, sizeof(buf), 1, 2, nullptr, ys), -1);
    EXPECT_EQ(IWSProtoInterface::PackInTouchReq(buf, sizeof(buf), 1 << 30, 2, xs, ys), -1);

    ASSERT_GT(IWSProtoInterface::PackSetRotation(buf, sizeof(buf), 1, 2, 12345), 0);
    EXPECT_EQ(flatbuffers::GetRoot<fb::SetRotationReq>(buf + 8)->time(), 12345);
    EXPECT_EQ(IWSProtoInterface::PackInCameraHeadReq(buf, sizeof(buf), 264, 0, 0, nullptr, 1), -1);
    EXPECT_EQ(IWSProtoInterface::PackInCameraHeadReq(buf, sizeof(buf), 264, 0, 0, "ab", -2), -1);

    EXPECT_EQ(IWSProtoInterface::GetSendDataBuffHeadLen(),
              sockline::IWebsocketHandleInterface::GetSendDataBuffHeadLen());
}

}  // namespace
}  // namespace wirelane
