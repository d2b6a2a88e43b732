#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fetchline/fetchline.h"
#include "fetchline_test_util.h"
#include "testsupport/ws_echo_server.h"
#include "ws_message.h"

namespace fetchline::test {
namespace {

struct Message {
    std::string data;
    int type;
    bool operator==(const Message&) const = default;
};

TEST(WsMessage, TypesFromAndToLibcurlFlags) {
    struct {
        unsigned flags;
        int type;
    } received[] = {
        {CURLWS_TEXT, kWsText},
        {CURLWS_BINARY, kWsBinary},
        {CURLWS_CLOSE, kWsClose},
        {CURLWS_PING, kWsControl},
        {CURLWS_PONG, kWsControl},
        {CURLWS_TEXT | CURLWS_BINARY, kWsBinary},
        {CURLWS_BINARY | CURLWS_CLOSE, kWsClose},
        {CURLWS_TEXT | CURLWS_CLOSE, kWsClose},
    };
    for (auto& c : received) EXPECT_EQ(WsMessageType(c.flags), c.type) << c.flags;
    EXPECT_EQ(WsSendFlags(kWsText), CURLWS_TEXT);
    EXPECT_EQ(WsSendFlags(kWsBinary), CURLWS_BINARY);
    EXPECT_EQ(WsSendFlags(kWsClose), CURLWS_CLOSE);
    EXPECT_EQ(WsSendFlags(0), -1);
    EXPECT_EQ(WsSendFlags(4), -1);
}

// Chunks as libcurl hands them to the write callback, with the frame's flags and the
// bytes of the frame still to come.
TEST(WsMessage, ChunksAreDeliveredAsWholeMessages) {
    struct Chunk {
        std::string data;
        unsigned flags;
        int64_t left;
    };
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        std::vector<Message> messages;
    } cases[] = {
        {"one chunk", {{"abc", CURLWS_TEXT, 0}}, {{"abc", kWsText}}},
        {"frame in pieces", {{"ab", CURLWS_BINARY, 2}, {"cd", CURLWS_BINARY, 0}}, {{"abcd", kWsBinary}}},
        {"continuation frames",
         {{"a", CURLWS_TEXT | CURLWS_CONT, 0}, {"b", CURLWS_TEXT | CURLWS_CONT, 0}, {"c", CURLWS_TEXT, 0}},
         {{"abc", kWsText}}},
        {"two messages", {{"x", CURLWS_TEXT, 0}, {"y", CURLWS_BINARY, 0}}, {{"x", kWsText}, {"y", kWsBinary}}},
        {"ping", {{"p", CURLWS_PING, 0}}, {{"p", kWsControl}}},
        {"close", {{"\x03\xe8", CURLWS_CLOSE, 0}}, {{"\x03\xe8", kWsClose}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pending;
        std::vector<Message> got;
        for (auto& chunk : c.chunks) {
            WsCollect(pending, chunk.data.data(), chunk.data.size(), chunk.flags, chunk.left,
                      [&](const char* d, size_t n, int type) { got.push_back({std::string(d, n), type}); });
        }
        EXPECT_EQ(got, c.messages);
        EXPECT_TRUE(pending.empty());
    }
}

bool CurlHasWebSocket() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    for (const char* const* p = info->protocols; p && *p; ++p)
        if (strcmp(*p, "ws") == 0) return true;
    return false;
}

class WsNotic final : public IHttpHandleNotic {
public:
    void OnWSData(const char* data, size_t length, int type, void*) override {
        Message m{std::string(data, length), type};
        {
            std::lock_guard lock(mu);
            messages.push_back(m);
        }
        if (hook) hook(m);
        count.Add();
    }
    void OnHttpResult(std::shared_ptr<IHttpHandleInterface>, int, void*) override { results.Add(); }
    std::vector<Message> Messages() {
        std::lock_guard lock(mu);
        return messages;
    }
    std::function<void(const Message&)> hook;
    Counter count, results;
    std::mutex mu;
    std::vector<Message> messages;
};

std::shared_ptr<std::vector<uint8_t>> Bytes(const std::string& s) {
    return std::make_shared<std::vector<uint8_t>>(s.begin(), s.end());
}

TEST(WebSocket, SendsAndReceivesWholeMessages) {
    if (!CurlHasWebSocket()) GTEST_SKIP() << "this libcurl has no ws support";
    testsupport::WsEchoServer peer;
    RunningFrame run;
    auto notic = std::make_shared<WsNotic>();
    auto handle = IHttpHandleInterface::Create();
    ASSERT_EQ(handle->Init(peer.Url().c_str(), nullptr, kHttpWebSocket, notic, 2000, 0, nullptr), 0);
    std::vector<size_t> sentInCallback;
    notic->hook = [&](const Message& m) {
        if (m.data != "hello") return;
        // Inside libcurl's write callback: queued, and reported as sent in full.
        for (auto [text, type] : {std::pair{std::string("abc"), kWsText}, std::pair{std::string("\x01\x02\x03"), kWsBinary},
                                  std::pair{std::string("frag:3"), kWsText}}) {
            size_t sent = 0;
            EXPECT_EQ(handle->SendWSData(Bytes(text), type, &sent), 0);
            sentInCallback.push_back(sent);
        }
    };
    ASSERT_EQ(run.frame->AddHttpReq(handle, false, nullptr, nullptr), 0);
    ASSERT_TRUE(notic->count.WaitFor(4));
    size_t sent = 0;
    EXPECT_EQ(handle->SendWSData(Bytes("from another thread"), kWsText, &sent), 0);
    EXPECT_EQ(sent, 19u);
    EXPECT_EQ(handle->SendWSData(Bytes("x"), 4, &sent), -1) << "unknown type";
    ASSERT_TRUE(notic->count.WaitFor(5));
    const std::vector<Message> expected = {{"hello", kWsText},
                                           {"abc", kWsText},
                                           {"\x01\x02\x03", kWsBinary},
                                           {std::string(3000, 'x'), kWsBinary},
                                           {"from another thread", kWsText}};
    EXPECT_EQ(notic->Messages(), expected);
    EXPECT_EQ(sentInCallback, (std::vector<size_t>{3, 3, 6}));

    EXPECT_EQ(handle->Close(), 0);
    Counter removed;
    ASSERT_EQ(run.frame->DelHttpReq(handle, false, [&](auto, void*, int) { removed.Add(); }, nullptr), 0);
    ASSERT_TRUE(removed.WaitFor(1));
    EXPECT_EQ(notic->results.count(), 0) << "websocket transfers do not report a result";
}

}  // namespace
}  // namespace fetchline::test
