#include "sockline/net_loop.h"

#include <pthread.h>

#include <boost/asio/executor_work_guard.hpp>
#include <chrono>
#include <vector>

namespace sockline::detail {
namespace {

// Two threads: one connection's long callback does not hold up all others, and the count
// stays fixed whatever the number of connections.
constexpr unsigned kThreads = 2;

// Many connections each sending a trickle (every phone's 20 ms sound packets) would wake
// the thread for every message. From this many connections on, while messages come
// faster than one a window, the thread reads what arrived once a window instead: at
// most 500 wake-ups a second, each taking a batch, for at most 2 ms of added delay.
// A few connections, or sparse traffic, are served at once.
constexpr int kBatchFrom = 8;
constexpr auto kBatchWindow = std::chrono::milliseconds(2);

struct Pool {
    std::vector<std::shared_ptr<NetLoop>> loops;
    std::atomic<unsigned> next{0};
};

}  // namespace

class NetPool {
public:
    static Pool& Get() {
        // Never destroyed: callbacks may still run while the process exits.
        static Pool* pool = [] {
            auto* p = new Pool;
            for (unsigned i = 0; i < kThreads; ++i) {
                auto loop = std::make_shared<NetLoop>();
                std::atomic<bool> started{false};
                std::thread([loop, &started] {
                    pthread_setname_np(pthread_self(), "sockline-net");
                    loop->id_ = std::this_thread::get_id();
                    started = true;
                    started.notify_one();
                    loop->Run();
                }).detach();
                started.wait(false);
                p->loops.push_back(std::move(loop));
            }
            return p;
        }();
        return *pool;
    }
};

void NetLoop::Run() {
    auto work = boost::asio::make_work_guard(io_);
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        io_.run_one();
        if (io_.stopped()) return;
        // A few connections are served handler by handler, as the messages come.
        if (connections_.load(std::memory_order_relaxed) < kBatchFrom) continue;
        io_.poll();  // whatever else is ready now
        const auto next = last + kBatchWindow;
        if (std::chrono::steady_clock::now() < next) std::this_thread::sleep_until(next);
        last = std::chrono::steady_clock::now();
    }
}

std::shared_ptr<NetLoop> PickNetLoop() {
    auto& pool = NetPool::Get();
    return pool.loops[pool.next.fetch_add(1) % pool.loops.size()];
}

bool OnNetThread() {
    for (const auto& loop : NetPool::Get().loops)
        if (loop->OnThread()) return true;
    return false;
}

}  // namespace sockline::detail
