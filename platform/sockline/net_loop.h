#pragma once

#include <utility>  // before asio: its coroutine header needs std::exchange
#include <boost/asio/io_context.hpp>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>
#include <memory>
#include <thread>

namespace sockline::detail {

// One network thread and the io_context it runs. The process keeps a small fixed pool of
// them for every service, so a hundred connections cost the same few threads as one.
class NetLoop {
public:
    NetLoop();
    ~NetLoop();
    NetLoop(const NetLoop&) = delete;
    NetLoop& operator=(const NetLoop&) = delete;
    boost::asio::io_context& io() { return io_; }
    // True on this loop's own thread.
    bool OnThread() const { return std::this_thread::get_id() == id_; }
    // Open connections of the loop that are read as messages come and are not prompt: only
    // these are gathered into batches. Loop thread.
    void Batched(int delta) { batched_.fetch_add(delta, std::memory_order_relaxed); }
    // A prompt connection's socket: while batching, the loop's wait for the next batch
    // ends as soon as one of these has something to read. Any thread.
    void Watch(int fd, bool watch);
    // Ends a wait for the next batch now (work for a prompt connection was posted). Any thread.
    void Wake();

private:
    friend class NetPool;
    void Run();
    // Until `until`, or until a watched socket is readable.
    void WaitForBatch(std::chrono::steady_clock::time_point until);

    boost::asio::io_context io_{1};
    std::thread::id id_;
    std::atomic<int> batched_{0};

    std::mutex watchMu_;
    std::vector<int> watched_;               // under watchMu_
    std::atomic<unsigned> watchVersion_{0};  // bumped with every change of watched_
    std::vector<pollfd> pollFds_;            // the loop thread's copy, the wake-up event first
    const int wake_;                         // an eventfd: Wake ends a wait for the batch
    unsigned pollVersion_ = 0;
};

// The loop a new service runs on: the pool's loops in turn. The pool's threads start at the
// first call and live as long as the process.
std::shared_ptr<NetLoop> PickNetLoop();
// The longest a batching loop holds what arrived (2 ms; zero restores that): tests widen it so
// that a held read cannot be mistaken for a quick one.
void SetBatchWindow(std::chrono::microseconds window);
// True on any of the pool's threads: a wait there for work of the pool could never end.
bool OnNetThread();

}  // namespace sockline::detail
