#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fetchline/fetchline.h"
#include "fetchline_test_util.h"
#include "testsupport/http_server.h"

namespace fetchline::test {
namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        server.Start();
    }

    // A GET handle whose result hook removes it at once, as the service client does.
    std::shared_ptr<IHttpHandleInterface> Get(const std::shared_ptr<IFetchline>& frame,
                                              const std::shared_ptr<ResultNotic>& notic, const std::string& url,
                                              int timeoutMs = 5000) {
        auto handle = IHttpHandleInterface::Create();
        EXPECT_EQ(handle->Init(url.c_str(), "tag", kHttpGet, notic, 2000, timeoutMs, nullptr), 0);
        std::weak_ptr<IFetchline> weak = frame;
        notic->hook = [weak](std::shared_ptr<IHttpHandleInterface> h, int) {
            if (auto f = weak.lock()) {
                EXPECT_EQ(f->DelHttpReq(h, false, nullptr, nullptr), 0);
            }
        };
        return handle;
    }

    testsupport::HttpServer server;
};

TEST_F(FrameTest, LifeCycleTable) {
    LogCapture log;
    auto notic = std::make_shared<FrameNotic>();
    int user = 0;
    auto frame = IFetchline::Create();

    EXPECT_EQ(frame->Start(true), -1) << "Start before Init";
    EXPECT_EQ(frame->Stop(false), -1) << "Stop before Init";
    ASSERT_EQ(frame->Init(notic, &user), 0);
    EXPECT_EQ(frame->Init(notic, &user), -1) << "Init twice";
    EXPECT_EQ(frame->Stop(false), -1) << "Stop before Start";
    EXPECT_EQ(frame->AddHttpReq(IHttpHandleInterface::Create(), false, nullptr, nullptr), -1)
        << "not accepting before Start";

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 2) {
            ASSERT_EQ(frame->Init(notic, &user), 0) << "Init after an orderly Stop";
        }
        ASSERT_EQ(frame->Start(true), 0);
        EXPECT_EQ(frame->Start(true), 0) << "second Start";
        auto result = std::make_shared<ResultNotic>();
        ASSERT_EQ(frame->AddHttpReq(Get(frame, result, server.Url("/status/200")), false, nullptr, nullptr), 0);
        ASSERT_TRUE(result->results.WaitFor(1));
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(frame->Stop(false), 0);
        EXPECT_EQ(notic->stops.count(), run) << "Stop returns after OnFrameStop";
        EXPECT_EQ(notic->userData, &user);
        EXPECT_EQ(frame->Stop(false), -1) << "Stop twice";
    }
    EXPECT_EQ(log.Find("[FETCHLINE]FrameThread Start").size(), 2u) << "one thread per run";
    auto left = log.Find("[FETCHLINE]m_AsynOperReqList size[");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].text, "[FETCHLINE]m_AsynOperReqList size[0]");
    EXPECT_EQ(log.Find("[FETCHLINE]Can not add http req now").size(), 1u);
}

TEST_F(FrameTest, ResultMappingComesOnceOnTheFrameThread) {
    LogCapture log;
    testsupport::StallServer stall;
    struct Case {
        std::string url;
        int timeoutMs;
        int result;
        int status;
    } cases[] = {
        {server.Url("/status/200"), 5000, kHttpResultDone, 200},
        {server.Url("/status/404"), 5000, kHttpResultDone, 404},
        {server.Url("/status/500"), 5000, kHttpResultDone, 500},
        {stall.Url("/never"), 200, kHttpResultFailed, 0},
        {"http://127.0.0.1:" + std::to_string(testsupport::RefusedPort()) + "/", 5000, kHttpResultFailed, 0},
    };
    RunningFrame run;
    std::vector<std::shared_ptr<ResultNotic>> notics;
    for (auto& c : cases) {
        notics.push_back(std::make_shared<ResultNotic>());
        // Added from a thread of its own, as callers do.
        std::thread([&] {
            EXPECT_EQ(run.frame->AddHttpReq(Get(run.frame, notics.back(), c.url, c.timeoutMs), false, nullptr,
                                            nullptr),
                      0);
        }).join();
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url);
        ASSERT_TRUE(notics[i]->results.WaitFor(1));
        EXPECT_EQ(notics[i]->result, cases[i].result);
        EXPECT_EQ(notics[i]->status, cases[i].status);
    }
    EXPECT_EQ(run.frame->Stop(false), 0);
    auto started = log.Find("[FETCHLINE]FrameThread Start");
    ASSERT_EQ(started.size(), 1u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(notics[i]->results.count(), 1) << cases[i].url;
        EXPECT_EQ(notics[i]->tid, started[0].tid) << cases[i].url;
    }
    EXPECT_NE(started[0].tid, base::GetTid());
    EXPECT_EQ(notics[0]->body, "status 200");
}

// Operations made inside a callback on the frame thread: with the queue flag false they
// run before the call returns, with it true at the next wake-up.
TEST_F(FrameTest, ImmediateAndQueuedOperationsFromCallbacks) {
    RunningFrame run;
    auto first = std::make_shared<ResultNotic>();
    auto firstHandle = Get(run.frame, first, server.Url("/status/200"));
    auto now = std::make_shared<ResultNotic>();
    auto later = std::make_shared<ResultNotic>();
    Counter nowAdded, laterAdded, bogusAdded;
    std::atomic<bool> nowDoneBeforeReturn{false}, laterDoneBeforeReturn{true};
    int nowRc = 1, laterRc = 1, bogusRc = 1, delRc = 1;
    first->hook = [&](std::shared_ptr<IHttpHandleInterface> h, int) {
        nowRc = run.frame->AddHttpReq(Get(run.frame, now, server.Url("/status/404")), false,
                                      [&](std::shared_ptr<IHttpHandleInterface>, void* ud, int rc) {
                                          EXPECT_EQ(ud, &nowAdded);
                                          EXPECT_EQ(rc, 0);
                                          nowAdded.Add();
                                      },
                                      &nowAdded);
        nowDoneBeforeReturn = nowAdded.count() == 1;
        laterRc = run.frame->AddHttpReq(Get(run.frame, later, server.Url("/status/500")), true,
                                        [&](std::shared_ptr<IHttpHandleInterface>, void*, int rc) {
                                            EXPECT_EQ(rc, 0);
                                            laterAdded.Add();
                                        },
                                        nullptr);
        laterDoneBeforeReturn = laterAdded.count() == 1;
        // At once, the result is the operation's own: an uninitialised handle cannot be added.
        bogusRc = run.frame->AddHttpReq(IHttpHandleInterface::Create(), false,
                                        [&](std::shared_ptr<IHttpHandleInterface>, void*, int rc) {
                                            EXPECT_EQ(rc, -1);
                                            bogusAdded.Add();
                                        },
                                        nullptr);
        delRc = run.frame->DelHttpReq(h, false, nullptr, nullptr);
        EXPECT_EQ(h->GetResponseCode(), -1) << "removed and cleaned up at once";
    };
    ASSERT_EQ(run.frame->AddHttpReq(firstHandle, false, nullptr, nullptr), 0);
    ASSERT_TRUE(now->results.WaitFor(1));
    ASSERT_TRUE(later->results.WaitFor(1));
    EXPECT_EQ(nowRc, 0);
    EXPECT_TRUE(nowDoneBeforeReturn);
    EXPECT_EQ(laterRc, 0);
    EXPECT_FALSE(laterDoneBeforeReturn);
    EXPECT_EQ(bogusRc, -1);
    EXPECT_EQ(bogusAdded.count(), 1);
    EXPECT_EQ(delRc, 0);
    EXPECT_EQ(now->status, 404);
    EXPECT_EQ(later->status, 500);
    EXPECT_EQ(first->results.count(), 1);
}

// Stop made on the frame thread with records still queued: an add that never ran is
// refused through its completion, a removal still runs, nothing is added afterwards,
// and pending transfers are removed in OnFrameStop.
TEST_F(FrameTest, QueuedRecordsAtStopAndRemovalInOnFrameStop) {
    LogCapture log;
    testsupport::StallServer stall;
    auto notic = std::make_shared<FrameNotic>();
    auto frame = IFetchline::Create();
    ASSERT_EQ(frame->Init(notic, nullptr), 0);
    ASSERT_EQ(frame->Start(true), 0);

    auto stalled = IHttpHandleInterface::Create();
    auto stalledNotic = std::make_shared<ResultNotic>();
    ASSERT_EQ(stalled->Init(stall.Url().c_str(), nullptr, kHttpGet, stalledNotic, 0, 0, nullptr), 0);
    ASSERT_EQ(frame->AddHttpReq(stalled, false, nullptr, nullptr), 0);
    for (int i = 0; i < 500 && stall.accepted() < 1; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(stall.accepted(), 1);

    auto neverAdded = IHttpHandleInterface::Create();
    ASSERT_EQ(neverAdded->Init(server.Url("/status/200").c_str(), nullptr, kHttpGet, stalledNotic, 0, 0, nullptr),
              0);
    Counter refused, removed;
    int stopRc = 1, addInStop = 1, delInStop = 1;
    notic->hook = [&](std::shared_ptr<IFetchline> f) {
        addInStop = f->AddHttpReq(IHttpHandleInterface::Create(), false, nullptr, nullptr);
        delInStop = f->DelHttpReq(stalled, false, nullptr, nullptr);
    };
    auto trigger = ITimerHandleInterface::Create(
        [&](std::shared_ptr<ITimerHandleInterface>, void*) {
            EXPECT_EQ(frame->AddHttpReq(neverAdded, true,
                                        [&](std::shared_ptr<IHttpHandleInterface>, void*, int rc) {
                                            EXPECT_EQ(rc, -1);
                                            refused.Add();
                                        },
                                        nullptr),
                      0);
            EXPECT_EQ(frame->DelHttpReq(neverAdded, true,
                                        [&](std::shared_ptr<IHttpHandleInterface>, void*, int) { removed.Add(); },
                                        nullptr),
                      0);
            stopRc = frame->Stop(false);
        },
        nullptr, 0, 0, nullptr);
    ASSERT_EQ(frame->AddTimer(trigger, false, nullptr, nullptr), 0);

    ASSERT_TRUE(notic->stops.WaitFor(1));
    EXPECT_EQ(stopRc, 0);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(addInStop, -1);
    EXPECT_EQ(delInStop, 0);
    EXPECT_EQ(stalledNotic->results.count(), 0) << "a removed transfer reports nothing";
    // Stopped on its own thread: the frame is released by that thread, after which it can
    // be initialised again (and is then destroyed without having run).
    int init = -1;
    for (int i = 0; i < 1000 && init != 0; ++i) {
        init = frame->Init(notic, nullptr);
        if (init != 0) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(init, 0);
    EXPECT_EQ(log.Find("[FETCHLINE]m_AsynOperReqList size[0]").size(), 1u);
}

// A server that never answers must not hold Stop: every socket poll is closed.
TEST_F(FrameTest, StopIsBoundedWithStalledTransfers) {
    testsupport::StallServer stall;
    auto notic = std::make_shared<FrameNotic>();
    auto frame = IFetchline::Create();
    ASSERT_EQ(frame->Init(notic, nullptr), 0);
    ASSERT_EQ(frame->Start(true), 0);
    constexpr int kTransfers = 20;
    std::vector<std::shared_ptr<IHttpHandleInterface>> handles;
    auto results = std::make_shared<ResultNotic>();
    for (int i = 0; i < kTransfers; ++i) {
        handles.push_back(IHttpHandleInterface::Create());
        ASSERT_EQ(handles.back()->Init(stall.Url().c_str(), nullptr, kHttpGet, results, 0, 0, nullptr), 0);
        ASSERT_EQ(frame->AddHttpReq(handles.back(), false, nullptr, nullptr), 0);
    }
    for (int i = 0; i < 1000 && stall.accepted() < kTransfers; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(stall.accepted(), kTransfers);
    int removed = 0;
    notic->hook = [&](std::shared_ptr<IFetchline> f) {
        for (auto& h : handles) removed += f->DelHttpReq(h, false, nullptr, nullptr) == 0;
    };
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(frame->Stop(true), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_EQ(removed, kTransfers);
    EXPECT_EQ(results->results.count(), 0);
}

TEST_F(FrameTest, NullAndForeignTargetsAreRefusedWithoutLog) {
    LogCapture log;
    RunningFrame run;
    EXPECT_EQ(run.frame->AddHttpReq(nullptr, false, nullptr, nullptr), -1);
    EXPECT_EQ(run.frame->DelHttpReq(nullptr, false, nullptr, nullptr), -1);
    EXPECT_EQ(run.frame->AddTimer(nullptr, false, nullptr, nullptr), -1);
    EXPECT_EQ(run.frame->DelTimer(nullptr, false, nullptr, nullptr), -1);
    EXPECT_TRUE(log.Find("[FETCHLINE]Can not").empty());
}

TEST_F(FrameTest, LogLinesCarryTheTagAndLevel) {
    LogCapture log;
    {
        RunningFrame run;
        auto result = std::make_shared<ResultNotic>();
        auto handle = Get(run.frame, result, server.Url("/status/200"));
        ASSERT_EQ(handle->SetVerbose(), 0);
        ASSERT_EQ(run.frame->AddHttpReq(handle, false, nullptr, nullptr), 0);
        ASSERT_TRUE(result->results.WaitFor(1));
    }
    auto idle = IFetchline::Create();
    EXPECT_EQ(idle->AddTimer(ITimerHandleInterface::Create(nullptr, nullptr, 1, 0, nullptr), false, nullptr, nullptr),
              -1);

    for (const auto& line : log.lines()) EXPECT_EQ(line.text.rfind("[FETCHLINE]", 0), 0u) << line.text;
    auto expectOne = [&](const std::string& prefix, int level) {
        auto found = log.Find(prefix);
        ASSERT_FALSE(found.empty()) << prefix;
        EXPECT_EQ(found[0].level, level) << prefix;
    };
    expectOne("[FETCHLINE]FrameThread Start", 0);
    expectOne("[FETCHLINE]add http handle[", 0);
    expectOne(server.Url("/status/200").insert(0, "[FETCHLINE]") + " DONE result[0:No error]", 0);
    expectOne("[FETCHLINE][HEADER_OUT][", 0);
    expectOne("[FETCHLINE]fetchline::CHttpFrame::OnStop", 0);
    expectOne("[FETCHLINE]Can not add timer req now", 60);
}

}  // namespace
}  // namespace fetchline::test
