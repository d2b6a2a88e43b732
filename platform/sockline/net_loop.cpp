#include "sockline/net_loop.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace sockline::detail {
namespace {

// Two threads: one connection's long callback does not hold up all others, and the count
// stays fixed whatever the number of connections.
constexpr unsigned kThreads = 2;

// Many connections each sending a trickle would wake the thread for every message. From
// this many connections read as messages come on, while messages come faster than one a
// window, the thread reads what arrived once a window instead: at most 500 wake-ups a
// second, each taking a batch, for at most 2 ms of added delay. A few connections, or
// sparse traffic, are served at once, and so is a prompt connection (a shown phone's
// pictures), whose socket cuts the wait for a batch short. Connections read in turns of a
// period (paused phones) are quiet between their turns and do not count: with none to
// gather the loop sleeps in asio's wait until something is due.
constexpr int kBatchFrom = 8;
constexpr auto kBatchWindow = std::chrono::milliseconds(2);
std::atomic<int64_t> g_batchWindowUs{std::chrono::microseconds(kBatchWindow).count()};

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
        if (batched_.load(std::memory_order_relaxed) < kBatchFrom) continue;
        io_.poll();  // whatever else is ready now
        const auto next = last + std::chrono::microseconds(g_batchWindowUs.load(std::memory_order_relaxed));
        if (std::chrono::steady_clock::now() < next) WaitForBatch(next);
        last = std::chrono::steady_clock::now();
    }
}

NetLoop::NetLoop() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

NetLoop::~NetLoop() {
    if (wake_ >= 0) ::close(wake_);
}

void NetLoop::Wake() {
    if (wake_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);  // a full counter is awake anyway
}

void NetLoop::Watch(int fd, bool watch) {
    std::lock_guard l(watchMu_);
    const auto it = std::find(watched_.begin(), watched_.end(), fd);
    if (watch && it == watched_.end()) watched_.push_back(fd);
    if (!watch && it != watched_.end()) watched_.erase(it);
    watchVersion_.fetch_add(1, std::memory_order_release);
}

void NetLoop::WaitForBatch(std::chrono::steady_clock::time_point until) {
    if (const unsigned version = watchVersion_.load(std::memory_order_acquire); version != pollVersion_) {
        std::lock_guard l(watchMu_);
        pollFds_.clear();
        if (!watched_.empty() && wake_ >= 0) pollFds_.push_back(pollfd{wake_, POLLIN, 0});
        for (int fd : watched_) pollFds_.push_back(pollfd{fd, POLLIN, 0});
        pollVersion_ = version;
    }
    if (pollFds_.empty()) {
        std::this_thread::sleep_until(until);
        return;
    }
    // Level-triggered and apart from asio's own (edge-triggered) registration: it only tells
    // that a read is due, and the next run of the loop reads it. A socket that stays readable
    // with no read waiting cannot spin the loop: that run blocks in asio's poll.
    for (;;) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        const int ready = ::ppoll(pollFds_.data(), pollFds_.size(), &timeout, nullptr);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0 && wake_ >= 0 && (pollFds_.front().revents & POLLIN) != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
        }
        return;  // readable, time is up, or poll failed: go read
    }
}

void SetBatchWindow(std::chrono::microseconds window) {
    g_batchWindowUs.store(window.count() > 0 ? window.count() : std::chrono::microseconds(kBatchWindow).count());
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
