#pragma once

#include <memory>

#include "sockline/detail.h"

namespace sockline::detail {

// One network thread and the io_context it runs. The process keeps a small fixed pool of
// them for every service, so a hundred connections cost the same few threads as one.
class NetLoop {
public:
    asio::io_context& io() { return io_; }
    // True on this loop's own thread.
    bool OnThread() const;

private:
    friend class NetPool;
    asio::io_context io_{1};
    std::thread::id id_;
};

// The loop a new service runs on: the pool's loops in turn. The pool's threads start at the
// first call and live as long as the process.
std::shared_ptr<NetLoop> PickNetLoop();
// True on any of the pool's threads: a wait there for work of the pool could never end.
bool OnNetThread();
// How many network threads the pool runs.
unsigned NetThreadCount();

}  // namespace sockline::detail
