#pragma once

#include <utility>  // before asio: its coroutine header needs std::exchange
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <memory>
#include <thread>

namespace sockline::detail {

// One network thread and the io_context it runs. The process keeps a small fixed pool of
// them for every service, so a hundred connections cost the same few threads as one.
class NetLoop {
public:
    boost::asio::io_context& io() { return io_; }
    // True on this loop's own thread.
    bool OnThread() const { return std::this_thread::get_id() == id_; }
    // Connections carried by the loop's services (added and not yet closed).
    void Connected(int delta) { connections_.fetch_add(delta, std::memory_order_relaxed); }

private:
    friend class NetPool;
    void Run();

    boost::asio::io_context io_{1};
    std::thread::id id_;
    std::atomic<int> connections_{0};
};

// The loop a new service runs on: the pool's loops in turn. The pool's threads start at the
// first call and live as long as the process.
std::shared_ptr<NetLoop> PickNetLoop();
// True on any of the pool's threads: a wait there for work of the pool could never end.
bool OnNetThread();

}  // namespace sockline::detail
