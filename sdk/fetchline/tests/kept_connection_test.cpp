// A connection libcurl keeps between transfers whose peer closes it must be closed on our
// side too (no socket left in CLOSE-WAIT), whether or not other transfers run meanwhile.
#include <gtest/gtest.h>

#include <thread>

#include "fetchline/fetchline.h"
#include "fetchline_test_util.h"
#include "testsupport/http_server.h"
#include "testsupport/socket_states.h"

namespace fetchline::test {
namespace {

using testsupport::kTcpCloseWait;
using testsupport::kTcpEstablished;
using testsupport::OwnConnectionsToPort;

// Waits until no connection to the port is left in `state`; the count last seen.
int SettledCount(int port, int state, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int n = OwnConnectionsToPort(port, state);
    while (n > 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        n = OwnConnectionsToPort(port, state);
    }
    return n;
}

TEST(KeptConnection, APeersCloseIsAnsweredWithOrWithoutOtherTransfers) {
    for (bool otherRunning : {false, true}) {
        SCOPED_TRACE(otherRunning ? "another transfer runs" : "the frame is idle");
        testsupport::HttpServer server;
        // The server closes a keep-alive connection idle for a second.
        server.server().set_keep_alive_timeout(1);
        server.server().Get(
            "/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server.Start();
        testsupport::StallServer stall;
        RunningFrame run;

        std::shared_ptr<IHttpHandleInterface> stalled;
        auto stalledNotic = std::make_shared<ResultNotic>();
        if (otherRunning) {
            stalled = IHttpHandleInterface::Create();
            ASSERT_EQ(stalled->Init(stall.Url("/").c_str(), nullptr, kHttpGet, stalledNotic, 2000, 30000, nullptr), 0);
            ASSERT_EQ(run.frame->AddHttpReq(stalled, false, nullptr, nullptr), 0);
        }

        auto notic = std::make_shared<ResultNotic>();
        auto frame = run.frame;
        notic->hook = [frame](std::shared_ptr<IHttpHandleInterface> h, int) {
            frame->DelHttpReq(h, false, nullptr, nullptr);
        };
        auto handle = IHttpHandleInterface::Create();
        ASSERT_EQ(handle->Init(server.Url("/hello").c_str(), nullptr, kHttpGet, notic, 2000, 5000, nullptr), 0);
        ASSERT_EQ(run.frame->AddHttpReq(handle, false, nullptr, nullptr), 0);
        ASSERT_TRUE(notic->results.WaitFor(1));
        EXPECT_EQ(notic->status, 200);
        // libcurl keeps the connection for the next transfer.
        EXPECT_EQ(OwnConnectionsToPort(server.port(), kTcpEstablished), 1);

        // The server's idle limit passes; nothing of the connection may stay half-closed.
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(SettledCount(server.port(), kTcpCloseWait, 3s), 0);
        EXPECT_EQ(OwnConnectionsToPort(server.port(), kTcpEstablished), 0);

        // The frame still works: a new transfer opens a new connection.
        auto again = std::make_shared<ResultNotic>();
        again->hook = notic->hook;
        ASSERT_EQ(handle->Init(server.Url("/hello").c_str(), nullptr, kHttpGet, again, 2000, 5000, nullptr), 0);
        ASSERT_EQ(run.frame->AddHttpReq(handle, false, nullptr, nullptr), 0);
        ASSERT_TRUE(again->results.WaitFor(1));
        EXPECT_EQ(again->status, 200);
        EXPECT_EQ(again->body, "hello");
        if (stalled) run.frame->DelHttpReq(stalled, false, nullptr, nullptr);
    }
}

}  // namespace
}  // namespace fetchline::test
