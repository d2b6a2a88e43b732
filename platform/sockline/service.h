#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "sockline/detail.h"
#include "sockline/net_loop.h"
#include "sockline/session.h"
#include "sockline/timer_handle.h"
#include "sockline/websocket_handle.h"

namespace sockline::detail {

// Made once per service, at its first wss connection.
std::shared_ptr<asio::ssl::context> MakeTls(const std::string& caFile);

class Service final : public std::enable_shared_from_this<Service> {
public:
    // The service's callbacks all run on one thread of the process's network pool, shared
    // with other services.
    Service(unsigned maxConnections, ServiceOptions options)
        : loop_(PickNetLoop()), max_connections_(maxConnections), options_(std::move(options)) {}

    int Start();
    void Stop();
    int AddWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h);
    int DelWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h);
    int AddTimer(const std::shared_ptr<ITimerHandleInterface>& t);
    int DelTimer(const std::shared_ptr<ITimerHandleInterface>& t);
    int Arm(const std::shared_ptr<TimerHandle>& t);

    asio::io_context& io() { return loop_->io(); }
    NetLoop& loop() { return *loop_; }
    const ServiceOptions& options() const { return options_; }
    // Made at the first wss connection: loading the trust store takes a while.
    std::shared_ptr<asio::ssl::context> tls() {
        std::lock_guard l(mu_);
        if (!tls_) tls_ = MakeTls(options_.caFile);
        return tls_;
    }
    // A session reached its closed event: it is no longer carried, and a Stop waiting
    // for the connections to end may be done.
    void Remove(const WebsocketHandle* h, const Session* s) {
        std::lock_guard l(mu_);
        auto it = sessions_.find(h);
        if (it != sessions_.end() && it->second.get() == s) sessions_.erase(it);
        --unfinished_;
        SettleStop();
    }

private:
    struct TimerEntry {
        std::shared_ptr<TimerHandle> handle;
        std::unique_ptr<asio::steady_timer> timer;
        uint64_t generation = 0;  // a wait of an older arming is stale
    };
    void Wait(TimerHandle* key, uint64_t generation);
    void Shutdown();
    // Under mu_: ends a stop once it ran and every connection has reported its close.
    void SettleStop();

    // First member: the loop outlives the asio objects of this service bound to it.
    const std::shared_ptr<NetLoop> loop_;
    const unsigned max_connections_;
    const ServiceOptions options_;
    std::shared_ptr<asio::ssl::context> tls_;

    std::mutex mu_;
    std::condition_variable stopped_;
    bool running_ = false;
    // A Stop whose connections have not all ended: Start waits for it (or fails on a
    // network thread, where it cannot wait).
    bool stopping_ = false;
    bool shutdown_ran_ = false;
    size_t unfinished_ = 0;  // sessions added that have not reported their close
    std::map<const WebsocketHandle*, std::shared_ptr<Session>> sessions_;
    std::map<TimerHandle*, TimerEntry> timers_;
};

}  // namespace sockline::detail
