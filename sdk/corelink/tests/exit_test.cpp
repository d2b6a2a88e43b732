// What the library's threads may still do while the process exits: they run on while exit
// destroys static objects, so whatever they reach must outlive them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "gatepost/gatepost.h"
#include "log_capture.h"
#include "stat_client.h"
#include "testsupport/http_server.h"
#include "testsupport/socket_states.h"

namespace corelink_test {
namespace {

using namespace std::chrono_literals;

// A statistics service whose second key-pair answer waits until the process is exiting.
struct HeldKeyPair {
    testsupport::HttpServer server;
    std::mutex mu;
    std::condition_variable changed;
    int keyRequests = 0;
    int collects = 0;
    bool release = false;

    HeldKeyPair() {
        server.server().Post("/stat/message/security-token", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock l(mu);
            const int n = ++keyRequests;
            changed.notify_all();
            if (n == 1) {
                res.set_content(R"({"code":1,"msg":"busy"})", "application/json");
                return;
            }
            changed.wait_for(l, 10s, [this] { return release; });
            res.set_content(
                R"({"code":0,"msg":"ok","data":{"accessKey":"stat-ak","accessSecretKey":"abcsecret12345"}})",
                "application/json");
        });
        server.server().Post("/stat/message/collect", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard l(mu);
            ++collects;
            changed.notify_all();
            res.set_content(R"({"code":0,"msg":"ok"})", "application/json");
        });
        server.server().Post("/warm-up", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"code":0,"msg":"ok"})", "application/json");
        });
        server.Start();
        // The server's own statics come first, so they outlive the exit handler below.
        httplib::Client(server.base_url()).Post("/warm-up", "{}", "application/json");
    }

    template <class Done>
    bool Wait(Done done, std::chrono::seconds limit = 5s) {
        std::unique_lock l(mu);
        return changed.wait_for(l, limit, done);
    }
};

// Reached from the exit handler: never destroyed.
HeldKeyPair* g_service = nullptr;
std::shared_ptr<corelink::StatClient>* g_client = nullptr;

// Exit work that takes a while, as a program's own clean-up does: it runs after the static
// objects made later than it was registered are gone, and lets the held answer arrive then.
void LetTheAnswerArriveDuringExit() {
    {
        std::lock_guard l(g_service->mu);
        g_service->release = true;
    }
    g_service->changed.notify_all();
    // The answer read, the waiting report goes out.
    const bool sent = g_service->Wait([] { return g_service->collects > 0; });
    (*g_client)->Stop();
    g_service->server.Stop();
    if (!sent) std::_Exit(4);
}

void ExitWhileAKeyPairAnswerIsOnItsWay() {
    g_service = new HeldKeyPair;
    // Registered before the first answer is read, so it runs after what that made is destroyed.
    std::atexit(LetTheAnswerArriveDuringExit);
    gatepost::IGatepost::SetStatBaseUrl(g_service->server.base_url().c_str());
    g_client = new std::shared_ptr<corelink::StatClient>(
        std::make_shared<corelink::StatClient>(gatepost::IGatepost::Create()));
    {
        LogCapture log;
        if ((*g_client)->Start(g_service->server.base_url(), "u", "ak", "sk") != 0) std::_Exit(2);
        // The first answer refuses: no key pair yet, so the next report asks again.
        for (int i = 0; i < 500 && !log.Contains("stat key pair not received"); ++i) std::this_thread::sleep_for(10ms);
    }
    gatepost::MessageCollect report;
    report.collectType = gatepost::CollectType::END_PLAY;
    (*g_client)->Deliver(report);
    if (!g_service->Wait([] { return g_service->keyRequests == 2; })) std::_Exit(3);
    std::exit(0);
}

int OpenConnectionsToTheService() {
    return testsupport::OwnConnectionsToPort(g_service->server.port(), testsupport::kTcpEstablished);
}

// Runs after whatever was registered later: the process's statistics client must be gone by then.
void CheckTheStatisticsClientEndedFirst() {
    const int open = OpenConnectionsToTheService();
    {
        std::lock_guard l(g_service->mu);
        g_service->release = true;
    }
    g_service->server.Stop();
    if (open != 0) std::_Exit(5);
}

void ExitWithTheStatisticsClientRunning() {
    g_service = new HeldKeyPair;
    std::atexit(CheckTheStatisticsClientEndedFirst);
    corelink::StartStatClient(g_service->server.base_url(), "u", "ak", "sk");
    // The first answer read, the client keeps its connection for the next request.
    if (!g_service->Wait([] { return g_service->keyRequests == 1; })) std::_Exit(2);
    for (int i = 0; i < 500 && OpenConnectionsToTheService() == 0; ++i) std::this_thread::sleep_for(10ms);
    if (OpenConnectionsToTheService() == 0) std::_Exit(3);
    std::exit(0);
}

// Each in a fresh process: what they check depends on the order statics were first used in.
TEST(ProcessExit, AnAnswerReadWhileTheProcessExitsIsHandled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileAKeyPairAnswerIsOnItsWay(), ::testing::ExitedWithCode(0), "");
}

TEST(ProcessExit, TheStatisticsClientEndsBeforeEarlierStaticsAreDestroyed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithTheStatisticsClientRunning(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corelink_test
