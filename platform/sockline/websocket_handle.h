#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "sockline/sockline.h"
#include "sockline/url.h"

namespace sockline::detail {

class Session;

class WebsocketHandle final : public IWebsocketHandleInterface,
                              public std::enable_shared_from_this<WebsocketHandle> {
public:
    // A connection whose handle is gone has nobody to report to: it is dropped, unless it
    // was deleted and is still sending what was queued before its close.
    ~WebsocketHandle() override;
    int Init(const char* url, std::weak_ptr<IWebsocketHandleNotic> notic, int connectTimeoutMs,
             int flags) override;
    int Send(std::shared_ptr<std::vector<char>> buffer, int frameType, bool withHead) override;
    void SetReadPeriod(int periodMs) override;
    void Answered() override;
    void SetPrompt(bool prompt) override;
    bool prompt() const { return prompt_.load(std::memory_order_relaxed); }

    struct Config {
        WsUrl url;
        std::weak_ptr<IWebsocketHandleNotic> notic;
        std::chrono::milliseconds timeout{0};
        // The handle's read period (milliseconds), shared with its connections.
        std::shared_ptr<const std::atomic<int>> readPeriodMs;
    };
    // Under the handle's lock: the settings of the next connection, and whether one runs.
    std::optional<Config> config() {
        std::lock_guard l(mu_);
        return config_;
    }
    bool Attach(const std::shared_ptr<Session>& s) {
        std::lock_guard l(mu_);
        if (!config_ || session_.lock()) return false;
        session_ = s;
        return true;
    }
    void Detach(const Session* s) {
        std::lock_guard l(mu_);
        if (session_.lock().get() == s) session_.reset();
    }
    std::shared_ptr<Session> session() {
        std::lock_guard l(mu_);
        return session_.lock();
    }

private:
    std::mutex mu_;
    const std::shared_ptr<std::atomic<int>> readPeriodMs_ = std::make_shared<std::atomic<int>>(0);
    std::optional<Config> config_;
    std::weak_ptr<Session> session_;
    std::atomic<bool> prompt_{false};
};

}  // namespace sockline::detail
