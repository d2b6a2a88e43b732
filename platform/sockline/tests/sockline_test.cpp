#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"
#include "sockline/net_loop.h"
#include "sockline/sockline.h"
#include "sockline/url.h"
#include "testsupport/process_threads.h"
#include "testsupport/socket_states.h"
#include "testsupport/test_pki.h"

namespace {

using namespace std::chrono_literals;
using sockline::ISockline;
using sockline::ITimerHandleInterface;
using sockline::IWebsocketHandleInterface;
using sockline_test::PyPeer;
using HandlePtr = std::shared_ptr<IWebsocketHandleInterface>;

struct Message {
    std::string data;
    int type;
};

// Records what the service reports and checks that callbacks never overlap and never
// run on the thread that made the calls.
class Recorder : public sockline::IWebsocketHandleNotic {
public:
    std::function<void(const HandlePtr&, const Message&)> onRecv;
    std::function<void(const HandlePtr&, int event, int value)> onStatus;

    void OnWSRecv(const HandlePtr& h, const char* data, size_t n, int type) override {
        Enter();
        Message m{std::string(data, n), type};
        {
            std::lock_guard l(mu_);
            messages_.push_back(m);
        }
        cv_.notify_all();
        if (onRecv) onRecv(h, m);
        Leave();
    }
    void OnWSStatus(const HandlePtr& h, int event, int value) override {
        Enter();
        {
            std::lock_guard l(mu_);
            events_.push_back({event, value});
        }
        cv_.notify_all();
        if (onStatus) onStatus(h, event, value);
        Leave();
    }

    bool WaitEvents(size_t n, std::chrono::milliseconds t = 4000ms) {
        std::unique_lock l(mu_);
        return cv_.wait_for(l, t, [&] { return events_.size() >= n; });
    }
    bool WaitMessages(size_t n, std::chrono::milliseconds t = 4000ms) {
        std::unique_lock l(mu_);
        return cv_.wait_for(l, t, [&] { return messages_.size() >= n; });
    }
    std::vector<std::pair<int, int>> events() {
        std::lock_guard l(mu_);
        return events_;
    }
    std::vector<Message> messages() {
        std::lock_guard l(mu_);
        return messages_;
    }
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onCallerThread{false};
    std::thread::id caller = std::this_thread::get_id();

private:
    void Enter() {
        if (inside_.fetch_add(1) != 0) overlapped = true;
        if (std::this_thread::get_id() == caller) onCallerThread = true;
    }
    void Leave() { inside_.fetch_sub(1); }

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::pair<int, int>> events_;
    std::vector<Message> messages_;
    std::atomic<int> inside_{0};
};

std::shared_ptr<std::vector<char>> Buffer(const std::string& s) {
    uint32_t head = IWebsocketHandleInterface::GetSendDataBuffHeadLen();
    auto b = std::make_shared<std::vector<char>>(head, '\x7F');  // reserved bytes are not sent
    b->insert(b->end(), s.begin(), s.end());
    return b;
}

class SocklineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_shared<Recorder>();
        StartService({});
    }
    void TearDown() override {
        if (svc) svc->Stop();
        EXPECT_FALSE(rec->overlapped);
        EXPECT_FALSE(rec->onCallerThread);
    }
    void StartService(sockline::ServiceOptions options, unsigned maxConnections = 10) {
        svc = ISockline::Create(maxConnections, std::move(options));
        ASSERT_EQ(svc->Start(), 0);
    }
    HandlePtr Connect(const std::string& url, int timeoutMs = 3000) {
        auto h = IWebsocketHandleInterface::Create();
        EXPECT_EQ(h->Init(url.c_str(), rec, timeoutMs, 0), 0);
        EXPECT_EQ(svc->AddWebsocket(h), 0);
        return h;
    }

    std::shared_ptr<ISockline> svc;
    std::shared_ptr<Recorder> rec;
};

TEST(SocklineUrl, ParsesWebsocketUrls) {
    struct Case {
        const char* url;
        bool ok;
        bool secure = false;
        const char* host = "";
        const char* port = "";
        const char* target = "";
    };
    const Case cases[] = {
        {"ws://127.0.0.1:8080/a/b?x=1", true, false, "127.0.0.1", "8080", "/a/b?x=1"},
        {"WSS://example.org", true, true, "example.org", "443", "/"},
        {"ws://[::1]:9/p", true, false, "::1", "9", "/p"},
        {"ws://host?q", true, false, "host", "80", "/?q"},
        {"http://host/", false},
        {"ws://:80/", false},
        {"ws://host:0/", false},
        {"ws://host:99999/", false},
        {"ws://host:8a/", false},
        {"ws://user:pw@host/", false},
        {"ws://[::1/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto u = sockline::ParseWsUrl(c.url);
        ASSERT_EQ(u.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(u->secure, c.secure);
        EXPECT_EQ(u->host, c.host);
        EXPECT_EQ(u->port, c.port);
        EXPECT_EQ(u->target, c.target);
    }
}

TEST_F(SocklineTest, EchoesBinaryAndTextWithoutTheReservedHead) {
    PyPeer peer;
    auto h = IWebsocketHandleInterface::Create();
    ASSERT_EQ(h->Init(peer.Url("ws", "/echo").c_str(), rec, 3000, 0), 0);
    EXPECT_EQ(h->Send(Buffer("early"), sockline::kFrameBinary, true), -1);  // not open yet
    ASSERT_EQ(svc->AddWebsocket(h), 0);
    EXPECT_EQ(svc->AddWebsocket(h), -1);  // already added
    ASSERT_TRUE(rec->WaitEvents(1));
    EXPECT_EQ(rec->events()[0].first, sockline::kEventOpen);

    std::string binary("\x00\x01\x02\xFF", 4);
    EXPECT_EQ(h->Send(Buffer(binary), sockline::kFrameBinary, true), 0);
    EXPECT_EQ(h->Send(std::make_shared<std::vector<char>>(3, 'x'), sockline::kFrameText, false), 0);
    EXPECT_EQ(h->Send(Buffer("bad"), 7, true), -1);
    ASSERT_TRUE(rec->WaitMessages(2));
    auto m = rec->messages();
    EXPECT_EQ(m[0].data, binary);
    EXPECT_EQ(m[0].type, sockline::kFrameBinary);
    EXPECT_EQ(m[1].data, "xxx");
    EXPECT_EQ(m[1].type, sockline::kFrameText);

    // Many sends from several threads all arrive, whole and each once.
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                h->Send(Buffer(std::string(1000 + i, static_cast<char>('a' + t))), sockline::kFrameBinary, true);
        });
    }
    for (auto& s : senders) s.join();
    ASSERT_TRUE(rec->WaitMessages(102));
    for (size_t i = 2; i < 102; ++i) EXPECT_GE(rec->messages()[i].data.size(), 1000u);

    ASSERT_EQ(svc->DelWebsocket(h), 0);
    ASSERT_TRUE(rec->WaitEvents(2));
    EXPECT_EQ(rec->events()[1], std::make_pair(sockline::kEventClosed, 1000));
    EXPECT_EQ(svc->DelWebsocket(h), -1);
}

TEST_F(SocklineTest, ReassemblesFragmentsAndAnswersPings) {
    PyPeer peer;
    auto fragmented = Connect(peer.Url("ws", "/fragments"));
    auto pinged = Connect(peer.Url("ws", "/ping"));
    ASSERT_TRUE(rec->WaitMessages(2));
    std::vector<std::string> got;
    for (auto& m : rec->messages()) got.push_back(m.data);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"fragmented", "pong"}));
}

// A connection read in batches: the trickle comes in bunches, whole and in order, the peer's
// ping is answered, and the answer to a message sent is not held for the next turn.
TEST_F(SocklineTest, ReadPeriodTakesMessagesInBatchesAndAnswersAtOnce) {
    PyPeer peer;
    std::mutex mu;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> arrivals;
    rec->onRecv = [&](const HandlePtr&, const Message& m) {
        std::lock_guard l(mu);
        arrivals.emplace_back(std::chrono::steady_clock::now(), m.data);
    };
    auto h = IWebsocketHandleInterface::Create();
    h->SetReadPeriod(100);
    ASSERT_EQ(h->Init(peer.Url("ws", "/trickle").c_str(), rec, 3000, 0), 0);
    ASSERT_EQ(svc->AddWebsocket(h), 0);
    ASSERT_TRUE(rec->WaitEvents(1));
    std::this_thread::sleep_for(1500ms);

    auto answered = [&](const std::string& text) {
        std::lock_guard l(mu);
        for (auto& [at, data] : arrivals)
            if (data == text) return true;
        return false;
    };
    EXPECT_TRUE(answered("pong"));
    // Sent just after a turn, so a held answer would wait most of a period.
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point((now / 100ms + 1) * 100ms + 5ms));
    }
    const auto sent = std::chrono::steady_clock::now();
    std::string text = "question";
    auto buf = std::make_shared<std::vector<char>>(text.begin(), text.end());
    ASSERT_EQ(h->Send(buf, sockline::kFrameText, false), 0);
    std::chrono::steady_clock::time_point answerAt{};
    for (int i = 0; i < 200 && answerAt == std::chrono::steady_clock::time_point{}; ++i) {
        std::this_thread::sleep_for(2ms);
        std::lock_guard l(mu);
        for (auto& [at, data] : arrivals)
            if (data == "re:question") answerAt = at;
    }
    ASSERT_NE(answerAt, std::chrono::steady_clock::time_point{});
    EXPECT_LT(answerAt - sent, 60ms);

    std::lock_guard l(mu);
    int next = 0, bunches = 0;
    std::chrono::steady_clock::time_point last{};
    for (auto& [at, data] : arrivals) {
        if (data.rfind("t", 0) != 0) continue;
        EXPECT_EQ(data, "t" + std::to_string(next));
        ++next;
        if (at - last >= 5ms) ++bunches;
        last = at;
    }
    // About 150 messages over 1.5 s: read one by one they would come in as many bunches.
    EXPECT_GE(next, 60);
    EXPECT_LT(bunches, next / 3);
}

TEST_F(SocklineTest, ReportsThePeersCloseCode) {
    PyPeer peer;
    auto h = Connect(peer.Url("ws", "/close/4001"));
    ASSERT_TRUE(rec->WaitEvents(2));
    EXPECT_EQ(rec->events()[0].first, sockline::kEventOpen);
    EXPECT_EQ(rec->events()[1], std::make_pair(sockline::kEventClosed, 4001));
}

// A peer that sends its close frame and then neither reads nor closes the TCP connection: the
// connection ends within the close limit with the peer's code, over plain TCP and TLS (where no
// TLS close notice follows either).
TEST_F(SocklineTest, APeersCloseFrameEndsTheConnectionWithinTheCloseLimitThoughTcpStaysOpen) {
    const auto& pki = testsupport::TestPki::Get();
    svc->Stop();
    sockline::ServiceOptions options;
    options.caFile = pki.ca_file.string();
    options.closeTimeout = 500ms;
    StartService(options);
    PyPeer plain;
    PyPeer tls({"--cert", pki.cert_file.string(), "--key", pki.key_file.string()});
    for (auto [peer, scheme] : {std::pair{&plain, "ws"}, std::pair{&tls, "wss"}}) {
        SCOPED_TRACE(scheme);
        auto r = std::make_shared<Recorder>();
        auto h = IWebsocketHandleInterface::Create();
        ASSERT_EQ(h->Init(peer->Url(scheme, "/close-hold/1000").c_str(), r, 3000, 0), 0);
        ASSERT_EQ(svc->AddWebsocket(h), 0);
        // Far below the keep-alive's 30 s, which would otherwise end it.
        ASSERT_TRUE(r->WaitEvents(2, 5000ms));
        EXPECT_EQ(r->events()[0].first, sockline::kEventOpen);
        EXPECT_EQ(r->events()[1], std::make_pair(sockline::kEventClosed, 1000));
    }
}

// The peer's close frame comes after its last messages, over plain TCP and TLS, to a connection
// read as messages come and to one read in turns (the close then arrives while it is quiet and
// is taken at its turn): every message is delivered in order, then the peer's code.
TEST_F(SocklineTest, ThePeersCloseComesAfterItsLastMessagesInTurnsAndOverTls) {
    const auto& pki = testsupport::TestPki::Get();
    svc->Stop();
    sockline::ServiceOptions trusted;
    trusted.caFile = pki.ca_file.string();
    StartService(trusted);
    PyPeer plain;
    PyPeer tls({"--cert", pki.cert_file.string(), "--key", pki.key_file.string()});
    struct Case {
        PyPeer* peer;
        const char* scheme;
        int periodMs;
    };
    for (const Case& c :
         {Case{&plain, "ws", 0}, Case{&plain, "ws", 100}, Case{&tls, "wss", 0}, Case{&tls, "wss", 100}}) {
        SCOPED_TRACE(std::string(c.scheme) + " period " + std::to_string(c.periodMs));
        auto r = std::make_shared<Recorder>();
        auto h = IWebsocketHandleInterface::Create();
        h->SetReadPeriod(c.periodMs);
        ASSERT_EQ(h->Init(c.peer->Url(c.scheme, "/trickle-close/20").c_str(), r, 3000, 0), 0);
        ASSERT_EQ(svc->AddWebsocket(h), 0);
        ASSERT_TRUE(r->WaitEvents(2));
        EXPECT_EQ(r->events()[0].first, sockline::kEventOpen);
        EXPECT_EQ(r->events()[1], std::make_pair(sockline::kEventClosed, 4002));
        const auto messages = r->messages();
        ASSERT_EQ(messages.size(), 20u);
        for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].data, "t" + std::to_string(i));
        EXPECT_FALSE(r->overlapped);
    }
}

// Frames of the peer's own making, to a connection read as messages come and to one read in
// turns (which takes whole binary messages itself while quiet and leaves the rest to the
// websocket stream), over plain TCP and TLS: several frames in one record, a frame and its head
// split across turns, a ping and the close among messages, and frames a client must refuse.
// Both ways of reading must give the same messages and the same end.
TEST_F(SocklineTest, RawFramesGiveTheSameMessagesReadInTurnsOrAsTheyCome) {
    const auto& pki = testsupport::TestPki::Get();
    svc->Stop();
    sockline::ServiceOptions options;
    options.caFile = pki.ca_file.string();
    options.maxMessageBytes = 4096;
    StartService(options, 40);
    PyPeer plain;
    PyPeer tls({"--cert", pki.cert_file.string(), "--key", pki.key_file.string()});
    std::string big;
    for (int i = 0; i < 3000; ++i) big.push_back(static_cast<char>(i % 251));
    const int bin = sockline::kFrameBinary, text = sockline::kFrameText;
    struct Scenario {
        const char* name;
        std::vector<Message> messages;  // after "hello"
        int closed;                     // the closed event's value; 0: stays open
        // Over TLS the peer's answer to a 1009 comes while the client already shuts TLS
        // down, which ends the connection as dropped: that end is the TLS layer's, not the
        // reading's.
        bool plainOnly = false;
    };
    const std::vector<Scenario> scenarios = {
        {"several",
         {{"m0", bin}, {"m1", bin}, {"txt", text}, {"m2", bin}, {std::string(200, 'w'), bin}, {big, bin}, {"m3", bin}},
         0},
        {"split", {{"s0", bin}, {big, bin}, {"s2", bin}}, 0},
        {"ping-close", {{"a", bin}, {"b", bin}}, 4003},
        {"big", {{std::string(4096, 'f'), bin}}, 1009, true},
        {"masked", {{"ok", bin}}, sockline::kCloseNoFrame},
        {"reserved", {{"ok", bin}}, sockline::kCloseNoFrame},
        {"opcode", {{"ok", bin}}, sockline::kCloseNoFrame},
        {"wide", {{"ok", bin}}, sockline::kCloseNoFrame},
        {"continuation", {{"ok", bin}}, sockline::kCloseNoFrame},
        {"long-ping", {{"ok", bin}}, sockline::kCloseNoFrame},
    };
    struct Way {
        PyPeer* peer;
        const char* scheme;
        int periodMs;
    };
    for (const Way& w : {Way{&plain, "ws", 0}, Way{&plain, "ws", 50}, Way{&tls, "wss", 0}, Way{&tls, "wss", 50}}) {
        std::vector<std::shared_ptr<Recorder>> recorders;
        std::vector<HandlePtr> handles;
        for (const Scenario& s : scenarios) {
            recorders.push_back(std::make_shared<Recorder>());
            if (s.plainOnly && w.peer != &plain) continue;
            handles.push_back(IWebsocketHandleInterface::Create());
            handles.back()->SetReadPeriod(w.periodMs);
            ASSERT_EQ(handles.back()->Init(w.peer->Url(w.scheme, std::string("/raw/") + s.name).c_str(),
                                           recorders.back(), 3000, 0),
                      0);
            ASSERT_EQ(svc->AddWebsocket(handles.back()), 0);
        }
        for (size_t i = 0; i < scenarios.size(); ++i) {
            const Scenario& s = scenarios[i];
            SCOPED_TRACE(std::string(w.scheme) + " period " + std::to_string(w.periodMs) + " " + s.name);
            auto& r = *recorders[i];
            if (s.plainOnly && w.peer != &plain) continue;
            ASSERT_TRUE(r.WaitMessages(s.messages.size() + 1));
            if (s.closed != 0) {
                ASSERT_TRUE(r.WaitEvents(2));
                EXPECT_EQ(r.events()[1], std::make_pair(sockline::kEventClosed, s.closed));
            } else {
                std::this_thread::sleep_for(100ms);  // nothing more comes
                EXPECT_EQ(r.events().size(), 1u);
            }
            const auto got = r.messages();
            ASSERT_EQ(got.size(), s.messages.size() + 1);
            EXPECT_EQ(got[0].data, "hello");
            for (size_t k = 0; k < s.messages.size(); ++k) {
                EXPECT_EQ(got[k + 1].data, s.messages[k].data) << "message " << k;
                EXPECT_EQ(got[k + 1].type, s.messages[k].type) << "message " << k;
            }
            EXPECT_FALSE(r.overlapped);
        }
        for (auto& h : handles) svc->DelWebsocket(h);
    }
}

// A connection leaves its turns while half a frame has come (its read period dropped, or a
// message sent): the websocket stream goes on from the frame's middle, and the message comes
// whole once the rest arrives.
TEST_F(SocklineTest, LeavingTheTurnsMidFrameKeepsTheMessageWhole) {
    const auto& pki = testsupport::TestPki::Get();
    svc->Stop();
    sockline::ServiceOptions trusted;
    trusted.caFile = pki.ca_file.string();
    StartService(trusted);
    PyPeer tls({"--cert", pki.cert_file.string(), "--key", pki.key_file.string()});
    std::string big;
    for (int i = 0; i < 3000; ++i) big.push_back(static_cast<char>(i % 251));
    for (const bool bySend : {false, true}) {
        SCOPED_TRACE(bySend ? "a message sent" : "the read period dropped");
        auto r = std::make_shared<Recorder>();
        auto h = IWebsocketHandleInterface::Create();
        h->SetReadPeriod(100);
        ASSERT_EQ(h->Init(tls.Url("wss", "/raw/slow").c_str(), r, 3000, 0), 0);
        ASSERT_EQ(svc->AddWebsocket(h), 0);
        ASSERT_TRUE(r->WaitMessages(1));
        // Half of the frame comes 150 ms after the greeting and waits at least one turn.
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(r->messages().size(), 1u);
        if (bySend) {
            ASSERT_EQ(h->Send(Buffer("x"), sockline::kFrameText, true), 0);
        } else {
            h->SetReadPeriod(0);
        }
        ASSERT_TRUE(r->WaitMessages(bySend ? 4 : 3));
        auto got = r->messages();
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got[1].data, big);
        std::vector<std::string> rest;
        for (size_t i = 2; i < got.size(); ++i) rest.push_back(got[i].data);
        std::sort(rest.begin(), rest.end());
        const std::vector<std::string> want =
            bySend ? std::vector<std::string>{"re:x", "tail"} : std::vector<std::string>{"tail"};
        EXPECT_EQ(rest, want);
        svc->DelWebsocket(h);
        ASSERT_TRUE(r->WaitEvents(2));
    }
}

TEST_F(SocklineTest, OversizeMessageClosesTheConnection) {
    sockline::ServiceOptions small;
    small.maxMessageBytes = 4096;
    StartService(small);
    PyPeer peer;
    auto fits = Connect(peer.Url("ws", "/big/4096"));
    ASSERT_TRUE(rec->WaitMessages(1));
    EXPECT_EQ(rec->messages()[0].data.size(), 4096u);

    auto other = std::make_shared<Recorder>();
    auto h = IWebsocketHandleInterface::Create();
    ASSERT_EQ(h->Init(peer.Url("ws", "/big/4097").c_str(), other, 3000, 0), 0);
    ASSERT_EQ(svc->AddWebsocket(h), 0);
    ASSERT_TRUE(other->WaitEvents(2));
    EXPECT_EQ(other->events()[1], std::make_pair(sockline::kEventClosed, 1009));
    EXPECT_TRUE(other->messages().empty());
}

TEST_F(SocklineTest, TlsVerifiesThePeerAgainstTheConfiguredCa) {
    const auto& pki = testsupport::TestPki::Get();
    PyPeer peer({"--cert", pki.cert_file.string(), "--key", pki.key_file.string()});

    sockline::ServiceOptions trusted;
    trusted.caFile = pki.ca_file.string();
    StartService(trusted);
    auto h = Connect(peer.Url("wss", "/echo"));
    ASSERT_TRUE(rec->WaitEvents(1));
    ASSERT_EQ(rec->events()[0].first, sockline::kEventOpen);
    ASSERT_EQ(h->Send(Buffer("secret"), sockline::kFrameBinary, true), 0);
    ASSERT_TRUE(rec->WaitMessages(1));
    EXPECT_EQ(rec->messages()[0].data, "secret");

    // Signed by a CA we do not trust: never opens.
    svc->Stop();
    auto wrong = std::make_shared<Recorder>();
    sockline::ServiceOptions untrusted;
    untrusted.caFile = pki.other_ca_file.string();
    svc = ISockline::Create(10, untrusted);
    ASSERT_EQ(svc->Start(), 0);
    auto h2 = IWebsocketHandleInterface::Create();
    ASSERT_EQ(h2->Init(peer.Url("wss", "/echo").c_str(), wrong, 3000, 0), 0);
    ASSERT_EQ(svc->AddWebsocket(h2), 0);
    ASSERT_TRUE(wrong->WaitEvents(1));
    EXPECT_EQ(wrong->events()[0], std::make_pair(sockline::kEventClosed, sockline::kCloseNoFrame));

    // The right CA but a name the certificate does not carry.
    auto misnamed = std::make_shared<Recorder>();
    svc->Stop();
    svc = ISockline::Create(10, trusted);
    ASSERT_EQ(svc->Start(), 0);
    auto h3 = IWebsocketHandleInterface::Create();
    std::string url = "wss://127.0.0.2:" + std::to_string(peer.port()) + "/echo";
    ASSERT_EQ(h3->Init(url.c_str(), misnamed, 3000, 0), 0);
    ASSERT_EQ(svc->AddWebsocket(h3), 0);
    ASSERT_TRUE(misnamed->WaitEvents(1));
    EXPECT_EQ(misnamed->events()[0].first, sockline::kEventClosed);
}

TEST_F(SocklineTest, ReconnectsAfterADropFromTheClosedCallback) {
    PyPeer peer;
    auto h = IWebsocketHandleInterface::Create();
    ASSERT_EQ(h->Init(peer.Url("ws", "/drop").c_str(), rec, 3000, 0), 0);
    std::atomic<int> closes{0};
    rec->onStatus = [&](const HandlePtr& handle, int event, int) {
        if (event == sockline::kEventOpen) {
            handle->Send(Buffer("x"), sockline::kFrameBinary, true);
        } else if (++closes == 1) {
            // Re-initialised at a new path and added again from inside the callback.
            EXPECT_EQ(handle->Init(peer.Url("ws", "/count").c_str(), rec, 3000, 0), 0);
            EXPECT_EQ(svc->AddWebsocket(handle), 0);
        }
    };
    ASSERT_EQ(svc->AddWebsocket(h), 0);
    ASSERT_TRUE(rec->WaitEvents(3));
    auto e = rec->events();
    EXPECT_EQ(e[0].first, sockline::kEventOpen);
    EXPECT_EQ(e[1], std::make_pair(sockline::kEventClosed, sockline::kCloseNoFrame));
    EXPECT_EQ(e[2].first, sockline::kEventOpen);
    // The dropped connection was closed on our side as well: nothing half-closed is left.
    EXPECT_EQ(testsupport::OwnConnectionsToPort(peer.port(), testsupport::kTcpCloseWait), 0);
    ASSERT_TRUE(rec->WaitMessages(1));
    EXPECT_EQ(rec->messages()[0].data, "1");
}

TEST_F(SocklineTest, DeletingOrStoppingFromInsideACallbackNeverWaits) {
    PyPeer peer;
    rec->onRecv = [&](const HandlePtr& handle, const Message&) { EXPECT_EQ(svc->DelWebsocket(handle), 0); };
    auto h = Connect(peer.Url("ws", "/count"));
    ASSERT_TRUE(rec->WaitEvents(2));
    EXPECT_EQ(rec->events()[1], std::make_pair(sockline::kEventClosed, 1000));

    // Stop from the callback thread; then Start the same service again.
    rec->onRecv = [&](const HandlePtr&, const Message&) { svc->Stop(); };
    ASSERT_EQ(svc->AddWebsocket(h), 0);
    ASSERT_TRUE(rec->WaitEvents(4));
    EXPECT_EQ(rec->events()[3].first, sockline::kEventClosed);
    rec->onRecv = nullptr;
    ASSERT_EQ(svc->Start(), 0);
    ASSERT_EQ(svc->AddWebsocket(h), 0);
    ASSERT_TRUE(rec->WaitEvents(5));
    EXPECT_EQ(rec->events()[4].first, sockline::kEventOpen);

    // Stop from another thread reports the close before it returns.
    svc->Stop();
    EXPECT_EQ(rec->events().size(), 6u);
    EXPECT_EQ(svc->AddWebsocket(h), -1);
}

TEST_F(SocklineTest, ConnectTimeoutClosesAHandshakeThatNeverCompletes) {
    // A listener that accepts TCP but never speaks.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    auto start = std::chrono::steady_clock::now();
    auto h = Connect("ws://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", 200);
    ASSERT_TRUE(rec->WaitEvents(1));
    EXPECT_EQ(rec->events()[0], std::make_pair(sockline::kEventClosed, sockline::kCloseNoFrame));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
    close(fd);
}

// The upgrade's answer is awaited as long as the caller's connect timeout allows, whatever the
// close limit.
TEST_F(SocklineTest, TheUpgradeAnswerIsAwaitedForTheConnectTimeout) {
    PyPeer peer;
    struct Case {
        int timeoutMs;
        int event;
    };
    for (const Case& c : {Case{5000, sockline::kEventOpen}, Case{2000, sockline::kEventClosed}}) {
        SCOPED_TRACE(c.timeoutMs);
        auto r = std::make_shared<Recorder>();
        auto h = IWebsocketHandleInterface::Create();
        ASSERT_EQ(h->Init(peer.Url("ws", "/slow-upgrade/2500").c_str(), r, c.timeoutMs, 0), 0);
        ASSERT_EQ(svc->AddWebsocket(h), 0);
        ASSERT_TRUE(r->WaitEvents(1, 8000ms));
        EXPECT_EQ(r->events()[0].first, c.event);
        if (c.event == sockline::kEventOpen) {
            ASSERT_EQ(h->Send(Buffer("late"), sockline::kFrameBinary, true), 0);
            ASSERT_TRUE(r->WaitMessages(1));
            EXPECT_EQ(r->messages()[0].data, "late");
            EXPECT_EQ(svc->DelWebsocket(h), 0);
            ASSERT_TRUE(r->WaitEvents(2));
        } else {
            EXPECT_EQ(r->events()[0].second, sockline::kCloseNoFrame);
        }
    }
}

TEST_F(SocklineTest, ConnectionLimitAndBadArguments) {
    sockline::ServiceOptions options;
    options.maxQueuedBytes = 1000;
    StartService(options, 1);
    PyPeer peer;
    auto a = Connect(peer.Url("ws", "/echo"));
    auto b = IWebsocketHandleInterface::Create();
    ASSERT_EQ(b->Init(peer.Url("ws", "/echo").c_str(), rec, 3000, 0), 0);
    EXPECT_EQ(svc->AddWebsocket(b), -1);
    EXPECT_EQ(svc->AddWebsocket(IWebsocketHandleInterface::Create()), -1);  // not initialised
    EXPECT_EQ(b->Init("http://127.0.0.1/", rec, 3000, 0), -1);
    EXPECT_EQ(b->Init(peer.Url("ws", "/").c_str(), rec, 0, 0), -1);
    EXPECT_EQ(a->Init(peer.Url("ws", "/").c_str(), rec, 3000, 0), -1);  // added

    // More than may wait in the send queue is refused rather than buffered.
    ASSERT_TRUE(rec->WaitEvents(1));
    EXPECT_EQ(a->Send(Buffer(std::string(1001, 'q')), sockline::kFrameBinary, true), -1);
    EXPECT_EQ(a->Send(Buffer(std::string(1000, 'q')), sockline::kFrameBinary, true), 0);
    ASSERT_TRUE(rec->WaitMessages(1));
    EXPECT_EQ(rec->messages()[0].data.size(), 1000u);
}

// A deletion sends what is queued before the close, also when the service stops right
// behind it (a session's last messages go out, then its channel closes, then the service)
// or when the handle is released at once.
TEST_F(SocklineTest, AGracefulCloseSendsEveryQueuedMessageFirst) {
    enum class After { kNothing, kStop, kRelease };
    PyPeer peer;
    for (After after : {After::kNothing, After::kStop, After::kRelease}) {
        SCOPED_TRACE(static_cast<int>(after));
        rec = std::make_shared<Recorder>();
        StartService({});
        auto h = Connect(peer.Url("ws", "/sink"));
        ASSERT_TRUE(rec->WaitEvents(1));
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(h->Send(Buffer(std::string(256 << 10, 'k')), sockline::kFrameBinary, true), 0);
        ASSERT_EQ(svc->DelWebsocket(h), 0);
        if (after == After::kStop) {
            svc->Stop();
            ASSERT_EQ(svc->Start(), 0);
        }
        if (after == After::kRelease) {
            h.reset();  // nobody left to tell: no closed event
        } else {
            ASSERT_TRUE(rec->WaitEvents(2));
            EXPECT_EQ(rec->events()[1], std::make_pair(sockline::kEventClosed, 1000));
        }

        auto ask = Connect(peer.Url("ws", "/sunk"));
        ASSERT_TRUE(rec->WaitMessages(1, 8000ms));
        EXPECT_EQ(rec->messages()[0].data, "8 2097152");
    }
}

// A released handle's connection leaves the service, so its place can be taken again.
TEST_F(SocklineTest, AReleasedHandleGivesUpItsConnectionPlace) {
    StartService({}, 1);
    PyPeer peer;
    auto first = Connect(peer.Url("ws", "/echo"));
    ASSERT_TRUE(rec->WaitEvents(1));
    first.reset();
    auto second = IWebsocketHandleInterface::Create();
    ASSERT_EQ(second->Init(peer.Url("ws", "/echo").c_str(), rec, 3000, 0), 0);
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (svc->AddWebsocket(second) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(rec->WaitEvents(2));
    EXPECT_EQ(rec->events()[1].first, sockline::kEventOpen);
}

TEST_F(SocklineTest, ManyServicesShareAFixedPoolOfThreads) {
    PyPeer peer;
    const int before = testsupport::ThreadCount();
    constexpr int kServices = 24;
    // Services on different pool threads may call back at the same time: a recorder of
    // their own, whose overlaps do not count.
    auto shared = std::make_shared<Recorder>();
    std::vector<std::shared_ptr<ISockline>> services;
    std::vector<HandlePtr> handles;
    for (int i = 0; i < kServices; ++i) {
        services.push_back(ISockline::Create(1));
        ASSERT_EQ(services.back()->Start(), 0);
        auto h = IWebsocketHandleInterface::Create();
        ASSERT_EQ(h->Init(peer.Url("ws", "/echo").c_str(), shared, 3000, 0), 0);
        ASSERT_EQ(services.back()->AddWebsocket(h), 0);
        handles.push_back(h);
    }
    ASSERT_TRUE(shared->WaitEvents(kServices));
    for (auto& h : handles) EXPECT_EQ(h->Send(Buffer("x"), sockline::kFrameBinary, true), 0);
    ASSERT_TRUE(shared->WaitMessages(kServices));
    // At most the pool itself, if no service ran before; never a thread per service.
    EXPECT_LE(testsupport::ThreadCount() - before, 2);
    for (auto& s : services) s->Stop();
    auto events = shared->events();
    ASSERT_EQ(events.size(), 2u * kServices);
    EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(sockline::kEventOpen, 0)), kServices);
    EXPECT_FALSE(shared->onCallerThread);
}

// With many connections on the pool's threads they read what arrived once a batch window, so
// a round trip waits for windows; a prompt connection's does not. The window is widened to
// 40 ms so that a held trip cannot pass for a quick one on a loaded machine.
TEST_F(SocklineTest, APromptConnectionIsNotHeldByTheBatches) {
    PyPeer peer;
    sockline::detail::SetBatchWindow(40ms);
    // Enough connections on both pool threads for them to batch.
    auto others = std::make_shared<Recorder>();
    std::vector<std::shared_ptr<ISockline>> services;
    std::vector<HandlePtr> handles;
    for (int i = 0; i < 20; ++i) {
        services.push_back(ISockline::Create(1));
        ASSERT_EQ(services.back()->Start(), 0);
        auto h = IWebsocketHandleInterface::Create();
        ASSERT_EQ(h->Init(peer.Url("ws", "/sink").c_str(), others, 3000, 0), 0);
        ASSERT_EQ(services.back()->AddWebsocket(h), 0);
        handles.push_back(h);
    }
    ASSERT_TRUE(others->WaitEvents(handles.size()));
    // A trickle on them, spread out so that neither thread is idle for a window: a thread
    // that was idle longer serves the next message at once.
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        for (size_t i = 0; !stop; ++i) {
            handles[i % handles.size()]->Send(Buffer("s"), sockline::kFrameBinary, true);
            std::this_thread::sleep_for(5ms);
        }
    });

    HandlePtr h = Connect(peer.Url("ws", "/echo"));
    ASSERT_TRUE(rec->WaitEvents(1));
    // The longest of a few round trips: a trip that met a batch waited for most of a window.
    size_t received = 0;
    auto longestTrip = [&] {
        std::chrono::steady_clock::duration longest{};
        for (int i = 0; i < 16; ++i) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(h->Send(Buffer("t"), sockline::kFrameBinary, true), 0);
            EXPECT_TRUE(rec->WaitMessages(++received));
            if (i > 0)
                longest = std::max(longest, std::chrono::steady_clock::now() - start);  // the first may be in flux
        }
        return longest;
    };
    EXPECT_GE(longestTrip(), 20ms);  // held by the batches
    h->SetPrompt(true);
    EXPECT_LT(longestTrip(), 20ms);
    h->SetPrompt(false);
    EXPECT_GE(longestTrip(), 20ms);

    stop = true;
    trickle.join();
    for (auto& s : services) s->Stop();
    sockline::detail::SetBatchWindow({});
}

// A peer that stops reading holds neither a closing connection nor the service stopping
// behind it past the close limit.
TEST_F(SocklineTest, AClosingConnectionToAPeerThatNeverReadsEndsAtTheLimit) {
    PyPeer peer;
    for (bool stopBehind : {false, true}) {
        SCOPED_TRACE(stopBehind);
        rec = std::make_shared<Recorder>();
        sockline::ServiceOptions options;
        options.closeTimeout = 300ms;
        StartService(options);
        auto h = Connect(peer.Url("ws", "/deaf"));
        ASSERT_TRUE(rec->WaitEvents(1));
        // More than the socket buffers of both ends take.
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(h->Send(Buffer(std::string(1 << 20, 'd')), sockline::kFrameBinary, true), 0);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(svc->DelWebsocket(h), 0);
        if (stopBehind) svc->Stop();
        ASSERT_TRUE(rec->WaitEvents(2, 5000ms));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(rec->events()[1], std::make_pair(sockline::kEventClosed, sockline::kCloseNoFrame));
        EXPECT_GE(took, 290ms);
        EXPECT_LT(took, 3000ms);
    }
}

// The keep-alive, with the idle limit shortened: a silent peer that answers pings keeps its
// connection (so pings went out and the answers were heard, also between the turns of a
// connection read in batches), one that answers nothing is dropped once the limit has passed.
TEST_F(SocklineTest, KeepAlivePingsASilentPeerAndDropsOneThatNeverAnswers) {
    PyPeer peer;
    constexpr auto kIdle = 400ms;
    struct Case {
        const char* path;
        int readPeriodMs;
        bool kept;
    };
    for (const Case c :
         {Case{"/sink", 0, true}, Case{"/sink", 100, true}, Case{"/deaf", 0, false}, Case{"/deaf", 100, false}}) {
        SCOPED_TRACE(std::string(c.path) + " period " + std::to_string(c.readPeriodMs));
        rec = std::make_shared<Recorder>();
        sockline::ServiceOptions options;
        options.idleTimeout = kIdle;
        StartService(options);
        auto h = IWebsocketHandleInterface::Create();
        h->SetReadPeriod(c.readPeriodMs);
        ASSERT_EQ(h->Init(peer.Url("ws", c.path).c_str(), rec, 3000, 0), 0);
        ASSERT_EQ(svc->AddWebsocket(h), 0);
        ASSERT_TRUE(rec->WaitEvents(1));
        const auto opened = std::chrono::steady_clock::now();
        if (c.kept) {
            EXPECT_FALSE(rec->WaitEvents(2, 4 * kIdle));
            EXPECT_EQ(h->Send(Buffer("still here"), sockline::kFrameBinary, true), 0);
        } else {
            ASSERT_TRUE(rec->WaitEvents(2, 4000ms));
            EXPECT_GE(std::chrono::steady_clock::now() - opened, kIdle);
            EXPECT_EQ(rec->events()[1], std::make_pair(sockline::kEventClosed, sockline::kCloseNoFrame));
        }
        svc->Stop();
    }
}

class TimerRecorder : public sockline::ITimerHandleNotic {
public:
    void OnTimer(const std::shared_ptr<ITimerHandleInterface>& t) override {
        {
            std::lock_guard l(mu);
            ++fired;
        }
        cv.notify_all();
        if (onFire) onFire(t);
    }
    bool WaitFired(int n, std::chrono::milliseconds t = 2000ms) {
        std::unique_lock l(mu);
        return cv.wait_for(l, t, [&] { return fired >= n; });
    }
    int count() {
        std::lock_guard l(mu);
        return fired;
    }
    std::function<void(const std::shared_ptr<ITimerHandleInterface>&)> onFire;
    std::mutex mu;
    std::condition_variable cv;
    int fired = 0;
};

TEST_F(SocklineTest, TimersFireOnceRepeatAndStopWhenDeleted) {
    auto once = std::make_shared<TimerRecorder>();
    auto oneShot = ITimerHandleInterface::Create(once, 20, 0, nullptr);
    EXPECT_EQ(oneShot->Again(), -1);  // not added yet
    ASSERT_EQ(svc->AddTimer(oneShot), 0);
    EXPECT_EQ(svc->AddTimer(oneShot), -1);
    ASSERT_TRUE(once->WaitFired(1));
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(once->count(), 1);
    ASSERT_EQ(oneShot->Again(), 0);
    ASSERT_TRUE(once->WaitFired(2));

    auto rep = std::make_shared<TimerRecorder>();
    auto repeating = ITimerHandleInterface::Create(rep, 5, 10, nullptr);
    // Deleting itself from inside its own callback.
    rep->onFire = [&](const std::shared_ptr<ITimerHandleInterface>& t) {
        if (rep->count() == 3) {
            EXPECT_EQ(svc->DelTimer(t), 0);
        }
    };
    ASSERT_EQ(svc->AddTimer(repeating), 0);
    ASSERT_TRUE(rep->WaitFired(3));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(rep->count(), 3);
    EXPECT_EQ(svc->DelTimer(repeating), -1);
    EXPECT_EQ(ITimerHandleInterface::Create(nullptr, 1, 0, nullptr), nullptr);
}

}  // namespace
