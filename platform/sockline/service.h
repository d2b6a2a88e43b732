#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "sockline/detail.h"
#include "sockline/session.h"
#include "sockline/timer_handle.h"
#include "sockline/websocket_handle.h"

namespace sockline::detail {

// Made once per service, at its first wss connection.
std::shared_ptr<asio::ssl::context> MakeTls(const std::string& caFile);

class Service final : public std::enable_shared_from_this<Service> {
public:
    Service(unsigned maxConnections, ServiceOptions options)
        : max_connections_(maxConnections), options_(std::move(options)) {}

    ~Service() {
        // The last reference may go on the callback thread itself (a callback released
        // its service): that thread cannot be joined from here, it ends on its own.
        if (thread_.joinable()) {
            if (thread_.get_id() == std::this_thread::get_id())
                thread_.detach();
            else
                thread_.join();
        }
    }

    int Start();
    void Stop();
    int AddWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h);
    int DelWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h);
    int AddTimer(const std::shared_ptr<ITimerHandleInterface>& t);
    int DelTimer(const std::shared_ptr<ITimerHandleInterface>& t);
    int Arm(const std::shared_ptr<TimerHandle>& t);

    asio::io_context& io() { return io_; }
    const ServiceOptions& options() const { return options_; }
    // Made at the first wss connection: loading the trust store takes a while.
    std::shared_ptr<asio::ssl::context> tls() {
        std::lock_guard l(mu_);
        if (!tls_) tls_ = MakeTls(options_.caFile);
        return tls_;
    }
    void Remove(const WebsocketHandle* h, const Session* s) {
        std::lock_guard l(mu_);
        auto it = sessions_.find(h);
        if (it != sessions_.end() && it->second.get() == s) sessions_.erase(it);
    }

private:
    struct TimerEntry {
        std::shared_ptr<TimerHandle> handle;
        std::unique_ptr<asio::steady_timer> timer;
        uint64_t generation = 0;  // a wait of an older arming is stale
    };
    void Wait(TimerHandle* key, uint64_t generation);
    void Shutdown();

    asio::io_context io_;  // first member: destroyed last, after what is bound to it
    const unsigned max_connections_;
    const ServiceOptions options_;
    std::shared_ptr<asio::ssl::context> tls_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::mutex join_mu_;  // Start and Stop: who joins or replaces the thread
    std::thread thread_;
    std::atomic<std::thread::id> loop_id_{};

    std::mutex mu_;
    bool running_ = false;
    std::map<const WebsocketHandle*, std::shared_ptr<Session>> sessions_;
    std::map<TimerHandle*, TimerEntry> timers_;
};

}  // namespace sockline::detail
