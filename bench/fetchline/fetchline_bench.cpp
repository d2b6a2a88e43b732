// Requests per second over a kept-alive loopback connection with 1 and 8 transfers in
// flight, for fetchline and for a minimal hand-written libuv + curl-multi loop measured in
// the same run; and how long Stop takes with 100 transfers that a server never answers.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <uv.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "fetchline/fetchline.h"
#include "testsupport/http_server.h"

namespace {

constexpr int kBatch = 2000;  // requests per benchmark iteration

testsupport::HttpServer& Server() {
    static testsupport::HttpServer* server = [] {
        auto* s = new testsupport::HttpServer();
        s->server().set_keep_alive_max_count(1000000);
        // Without it the answer's second write waits for a delayed ACK (40 ms a request).
        s->server().set_tcp_nodelay(true);
        // One server thread per kept-alive connection: both loops' connections stay open.
        s->server().new_task_queue = [] { return new httplib::ThreadPool(32); };
        s->server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        s->Start();
        return s;
    }();
    return *server;
}

// ---- fetchline ---------------------------------------------------------------------

class NoticStop final : public fetchline::IHttpNotic {
public:
    void OnFrameStop(std::shared_ptr<fetchline::IFetchline>, void*) override {}
};

// Keeps `inflight` transfers running: each result removes its handle and starts the next
// request at once on the frame thread, until the batch is done.
class Pump final : public fetchline::IHttpHandleNotic {
public:
    Pump(std::shared_ptr<fetchline::IFetchline> frame, std::string url) : frame_(std::move(frame)), url_(std::move(url)) {}

    void Run(int inflight, std::shared_ptr<Pump> self) {
        {
            std::lock_guard lock(m_);
            done_ = 0;
        }
        toStart_ = kBatch - inflight;
        for (int i = 0; i < inflight; ++i) {
            if (frame_->AddHttpReq(NewHandle(self), false, nullptr, nullptr) != 0) throw std::runtime_error("add");
        }
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return done_ == kBatch; });
    }

    void OnHttpResult(std::shared_ptr<fetchline::IHttpHandleInterface> handle, int result, void*) override {
        if (result != 0 || handle->GetResponseCode() != 200) failed_ = true;
        frame_->DelHttpReq(handle, false, nullptr, nullptr);
        if (toStart_ > 0) {
            --toStart_;
            frame_->AddHttpReq(NewHandle(self_.lock()), false, nullptr, nullptr);
        }
        std::lock_guard lock(m_);
        if (++done_ == kBatch) cv_.notify_all();
    }

    std::weak_ptr<Pump> self_;
    std::atomic<bool> failed_{false};

private:
    std::shared_ptr<fetchline::IHttpHandleInterface> NewHandle(std::shared_ptr<Pump> self) {
        auto handle = fetchline::IHttpHandleInterface::Create();
        handle->Init(url_.c_str(), nullptr, fetchline::kHttpGet, std::move(self), 5000, 5000, nullptr);
        return handle;
    }

    std::shared_ptr<fetchline::IFetchline> frame_;
    std::string url_;
    int toStart_ = 0;  // frame thread only, once running
    std::mutex m_;
    std::condition_variable cv_;
    int done_ = 0;
};

void BM_Fetchline(benchmark::State& state) {
    const int inflight = static_cast<int>(state.range(0));
    auto frame = fetchline::IFetchline::Create();
    frame->Init(std::make_shared<NoticStop>(), nullptr);
    frame->Start(true);
    auto pump = std::make_shared<Pump>(frame, Server().Url("/hello"));
    pump->self_ = pump;
    for (auto _ : state) pump->Run(inflight, pump);
    frame->Stop(false);
    if (pump->failed_) state.SkipWithError("a transfer failed");
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Fetchline)->Arg(1)->Arg(8)->UseRealTime()->MinTime(2.0);

// ---- the hand-written reference loop -------------------------------------------------

class Reference {
public:
    explicit Reference(std::string url) : url_(std::move(url)) {
        uv_loop_init(&loop_);
        uv_timer_init(&loop_, &timer_);
        timer_.data = this;
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Reference::OnSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Reference::OnTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    }
    ~Reference() {
        curl_multi_cleanup(multi_);
        uv_close(reinterpret_cast<uv_handle_t*>(&timer_), nullptr);
        uv_run(&loop_, UV_RUN_DEFAULT);
        uv_loop_close(&loop_);
    }

    void Run(int inflight) {
        done_ = 0;
        toStart_ = kBatch - inflight;
        for (int i = 0; i < inflight; ++i) Start();
        uv_run(&loop_, UV_RUN_DEFAULT);
    }
    bool failed_ = false;

private:
    struct Socket {
        uv_poll_t poll;
        curl_socket_t fd;
        Reference* ref;
    };
    struct Transfer {
        std::string body;
    };

    void Start() {
        CURL* easy = curl_easy_init();
        auto* t = new Transfer;
        curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* p) {
            static_cast<Transfer*>(p)->body.append(d, s * n);
            return s * n;
        });
        curl_multi_add_handle(multi_, easy);
    }

    static int OnSocket(CURL*, curl_socket_t fd, int action, void* userp, void* socketp) {
        auto* self = static_cast<Reference*>(userp);
        auto* s = static_cast<Socket*>(socketp);
        if (action == CURL_POLL_REMOVE) {
            if (s) {
                uv_poll_stop(&s->poll);
                uv_close(reinterpret_cast<uv_handle_t*>(&s->poll), [](uv_handle_t* h) { delete static_cast<Socket*>(h->data); });
                curl_multi_assign(self->multi_, fd, nullptr);
            }
            return 0;
        }
        if (!s) {
            s = new Socket{{}, fd, self};
            uv_poll_init_socket(&self->loop_, &s->poll, fd);
            s->poll.data = s;
            curl_multi_assign(self->multi_, fd, s);
        }
        int events = (action & CURL_POLL_IN ? UV_READABLE : 0) | (action & CURL_POLL_OUT ? UV_WRITABLE : 0);
        uv_poll_start(&s->poll, events, [](uv_poll_t* p, int, int ev) {
            auto* s = static_cast<Socket*>(p->data);
            int flags = (ev & UV_READABLE ? CURL_CSELECT_IN : 0) | (ev & UV_WRITABLE ? CURL_CSELECT_OUT : 0);
            s->ref->Action(s->fd, flags);
        });
        return 0;
    }

    static int OnTimer(CURLM*, long ms, void* userp) {
        auto* self = static_cast<Reference*>(userp);
        if (ms < 0) {
            uv_timer_stop(&self->timer_);
        } else {
            uv_timer_start(&self->timer_, [](uv_timer_t* t) {
                static_cast<Reference*>(t->data)->Action(CURL_SOCKET_TIMEOUT, 0);
            }, static_cast<uint64_t>(ms), 0);
        }
        return 0;
    }

    void Action(curl_socket_t fd, int flags) {
        int running = 0;
        curl_multi_socket_action(multi_, fd, flags, &running);
        while (CURLMsg* msg = curl_multi_info_read(multi_, &running)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            long code = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            if (msg->data.result != CURLE_OK || code != 200) failed_ = true;
            Transfer* t = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
            delete t;
            if (toStart_ > 0) {
                --toStart_;
                Start();
            }
            if (++done_ == kBatch) uv_stop(&loop_);
        }
    }

    std::string url_;
    uv_loop_t loop_{};
    uv_timer_t timer_{};
    CURLM* multi_ = nullptr;
    int toStart_ = 0;
    int done_ = 0;
};

void BM_Reference(benchmark::State& state) {
    const int inflight = static_cast<int>(state.range(0));
    Reference ref(Server().Url("/hello"));
    for (auto _ : state) ref.Run(inflight);
    if (ref.failed_) state.SkipWithError("a transfer failed");
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Reference)->Arg(1)->Arg(8)->UseRealTime()->MinTime(2.0);

// Both loops in alternating batches, so that a change in the machine's load hits both
// alike; "ratio" is fetchline's throughput as a share of the reference's.
void BM_Compare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int inflight = static_cast<int>(state.range(0));
    auto frame = fetchline::IFetchline::Create();
    frame->Init(std::make_shared<NoticStop>(), nullptr);
    frame->Start(true);
    auto pump = std::make_shared<Pump>(frame, Server().Url("/hello"));
    pump->self_ = pump;
    Reference ref(Server().Url("/hello"));
    Clock::duration fetchlineTime{}, referenceTime{};
    // Each goes first in every other batch: the batch that follows the other one's runs
    // on a warmed machine, and the first of a pair meets the cores just woken.
    bool fetchlineFirst = true;
    for (auto _ : state) {
        Clock::duration batch{};
        for (bool fetchlineTurn : {fetchlineFirst, !fetchlineFirst}) {
            const auto t0 = Clock::now();
            if (fetchlineTurn) {
                pump->Run(inflight, pump);
            } else {
                ref.Run(inflight);
            }
            const auto spent = Clock::now() - t0;
            (fetchlineTurn ? fetchlineTime : referenceTime) += spent;
            batch += spent;
        }
        fetchlineFirst = !fetchlineFirst;
        state.SetIterationTime(std::chrono::duration<double>(batch).count());
    }
    frame->Stop(false);
    if (pump->failed_ || ref.failed_) state.SkipWithError("a transfer failed");
    const double requests = static_cast<double>(state.iterations()) * kBatch;
    const double f = requests / std::chrono::duration<double>(fetchlineTime).count();
    const double r = requests / std::chrono::duration<double>(referenceTime).count();
    state.counters["fetchline_rps"] = f;
    state.counters["reference_rps"] = r;
    state.counters["ratio"] = f / r;
}
BENCHMARK(BM_Compare)->Arg(1)->Arg(8)->UseManualTime()->MinTime(4.0);

// ---- Stop with stalled transfers ------------------------------------------------------

class RemoveAllOnStop final : public fetchline::IHttpNotic {
public:
    void OnFrameStop(std::shared_ptr<fetchline::IFetchline> frame, void*) override {
        for (auto& h : handles) frame->DelHttpReq(h, false, nullptr, nullptr);
        handles.clear();
    }
    std::vector<std::shared_ptr<fetchline::IHttpHandleInterface>> handles;
};

void BM_StopWithStalledTransfers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    testsupport::StallServer stall;
    const std::string url = stall.Url("/");
    for (auto _ : state) {
        auto notic = std::make_shared<RemoveAllOnStop>();
        auto frame = fetchline::IFetchline::Create();
        frame->Init(notic, nullptr);
        frame->Start(true);
        const int before = stall.accepted();
        for (int i = 0; i < count; ++i) {
            auto h = fetchline::IHttpHandleInterface::Create();
            h->Init(url.c_str(), nullptr, fetchline::kHttpGet, nullptr, 0, 0, nullptr);
            notic->handles.push_back(h);
            frame->AddHttpReq(h, false, nullptr, nullptr);
        }
        while (stall.accepted() < before + count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto t0 = std::chrono::steady_clock::now();
        frame->Stop(true);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_StopWithStalledTransfers)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
