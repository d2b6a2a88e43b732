#include "sockline/net_loop.h"

#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

namespace sockline::detail {
namespace {

// Two threads: one connection's long callback does not hold up all others, and the count
// stays fixed whatever the number of connections.
constexpr unsigned kThreads = 2;

class NetPoolImpl {
public:
    NetPoolImpl() {
        for (unsigned i = 0; i < kThreads; ++i) loops_.push_back(std::make_shared<NetLoop>());
    }
    std::vector<std::shared_ptr<NetLoop>> loops_;
    std::atomic<unsigned> next_{0};
};

}  // namespace

class NetPool {
public:
    static NetPoolImpl& Get() {
        // Never destroyed: callbacks may still run while the process exits.
        static NetPoolImpl* pool = [] {
            auto* p = new NetPoolImpl;
            for (auto& loop : p->loops_) {
                std::atomic<bool> started{false};
                std::thread([loop, &started] {
                    pthread_setname_np(pthread_self(), "sockline-net");
                    loop->id_ = std::this_thread::get_id();
                    started = true;
                    started.notify_one();
                    auto work = asio::make_work_guard(loop->io_);
                    loop->io_.run();
                }).detach();
                started.wait(false);
            }
            return p;
        }();
        return *pool;
    }
};

bool NetLoop::OnThread() const { return std::this_thread::get_id() == id_; }

std::shared_ptr<NetLoop> PickNetLoop() {
    auto& pool = NetPool::Get();
    return pool.loops_[pool.next_.fetch_add(1) % pool.loops_.size()];
}

bool OnNetThread() {
    for (const auto& loop : NetPool::Get().loops_)
        if (loop->OnThread()) return true;
    return false;
}

unsigned NetThreadCount() { return kThreads; }

}  // namespace sockline::detail
