#include "sockline/service.h"

#include <openssl/ssl.h>

#include "sockline/session_stream.h"

namespace sockline::detail {

std::shared_ptr<asio::ssl::context> MakeTls(const std::string& caFile) {
    auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    error_code ec;
    ctx->set_verify_mode(asio::ssl::verify_peer, ec);
    if (!ec) {
        if (caFile.empty())
            ctx->set_default_verify_paths(ec);
        else
            ctx->load_verify_file(caFile, ec);
    }
    SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
    if (ec) {
        BASE_LOG(kLogTag, 60, "tls setup failed: %s", ec.message().c_str());
        return nullptr;
    }
    return ctx;
}

int Service::Start() {
    std::unique_lock l(mu_);
    if (running_) return -1;
    if (stopping_) {
        // The stop ends on a network thread: waiting there could never end.
        if (OnNetThread()) return -1;
        stopped_.wait(l, [&] { return !stopping_; });
        if (running_) return -1;
    }
    running_ = true;
    return 0;
}

void Service::Stop() {
    {
        std::lock_guard l(mu_);
        if (!running_) return;
        running_ = false;
        stopping_ = true;
        shutdown_ran_ = false;
    }
    asio::post(io(), [self = shared_from_this()] { self->Shutdown(); });
    if (OnNetThread()) return;
    std::unique_lock l(mu_);
    stopped_.wait(l, [&] { return !stopping_; });
}

void Service::SettleStop() {
    if (stopping_ && shutdown_ran_ && unfinished_ == 0) {
        stopping_ = false;
        stopped_.notify_all();
    }
}

void Service::Shutdown() {
    std::map<const WebsocketHandle*, std::shared_ptr<Session>> sessions;
    std::map<TimerHandle*, TimerEntry> timers;
    {
        std::lock_guard l(mu_);
        sessions = sessions_;
        timers.swap(timers_);
    }
    // A deleted connection still sending its last messages finishes on its own, within
    // its close limit; the stop ends when it has.
    for (auto& [h, s] : sessions) s->Abandon();
    for (auto& [t, e] : timers) {
        e.timer->cancel();
        std::lock_guard l(t->mu_);
        t->service_.reset();
    }
    std::lock_guard l(mu_);
    shutdown_ran_ = true;
    SettleStop();
}

int Service::AddWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h) {
    auto handle = std::dynamic_pointer_cast<WebsocketHandle>(h);
    if (!handle) return -1;
    auto cfg = handle->config();
    if (!cfg) return -1;
    std::shared_ptr<Session> session;
    if (cfg->url.secure) {
        if (!tls()) return -1;
        session = std::make_shared<SessionT<true>>(shared_from_this(), handle, *cfg);
    } else
        session = std::make_shared<SessionT<false>>(shared_from_this(), handle, *cfg);
    {
        std::lock_guard l(mu_);
        if (!running_) return -1;
        if (max_connections_ && sessions_.size() >= max_connections_) return -1;
        if (!handle->Attach(session)) return -1;
        sessions_[handle.get()] = session;
        ++unfinished_;
    }
    asio::post(io(), [session] { session->Start(); });
    return 0;
}

int Service::DelWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h) {
    std::shared_ptr<Session> session;
    {
        std::lock_guard l(mu_);
        auto it = sessions_.find(static_cast<WebsocketHandle*>(h.get()));
        if (it == sessions_.end()) return -1;
        session = it->second;
    }
    asio::post(io(), [session] { session->Close(); });
    return 0;
}

int Service::AddTimer(const std::shared_ptr<ITimerHandleInterface>& t) {
    auto timer = std::dynamic_pointer_cast<TimerHandle>(t);
    if (!timer) return -1;
    {
        std::lock_guard l(mu_);
        if (!running_ || timers_.count(timer.get())) return -1;
        TimerEntry e;
        e.handle = timer;
        e.timer = std::make_unique<asio::steady_timer>(io());
        timers_.emplace(timer.get(), std::move(e));
    }
    {
        std::lock_guard l(timer->mu_);
        timer->service_ = weak_from_this();
    }
    return Arm(timer);
}

int Service::DelTimer(const std::shared_ptr<ITimerHandleInterface>& t) {
    auto* key = static_cast<TimerHandle*>(t.get());
    std::unique_ptr<asio::steady_timer> timer;
    {
        std::lock_guard l(mu_);
        auto it = timers_.find(key);
        if (it == timers_.end()) return -1;
        timer = std::move(it->second.timer);
        timers_.erase(it);
    }
    {
        std::lock_guard l(key->mu_);
        key->service_.reset();
    }
    // The asio timer is touched on the callback thread only.
    asio::post(io(), [timer = std::shared_ptr<asio::steady_timer>(std::move(timer))] { timer->cancel(); });
    return 0;
}

int Service::Arm(const std::shared_ptr<TimerHandle>& t) {
    uint64_t generation;
    {
        std::lock_guard l(mu_);
        auto it = timers_.find(t.get());
        if (!running_ || it == timers_.end()) return -1;
        generation = ++it->second.generation;
    }
    asio::post(io(), [self = shared_from_this(), key = t.get(), generation, first = t->first_] {
        asio::steady_timer* timer = nullptr;
        {
            std::lock_guard l(self->mu_);
            auto it = self->timers_.find(key);
            if (it == self->timers_.end() || it->second.generation != generation) return;
            timer = it->second.timer.get();
        }
        timer->expires_after(first);  // cancels an earlier wait of this timer
        self->Wait(key, generation);
    });
    return 0;
}

// Runs on the callback thread; the entry's asio timer is only used there.
void Service::Wait(TimerHandle* key, uint64_t generation) {
    asio::steady_timer* timer;
    {
        std::lock_guard l(mu_);
        auto it = timers_.find(key);
        if (it == timers_.end()) return;
        timer = it->second.timer.get();
    }
    timer->async_wait([self = shared_from_this(), key, generation](error_code ec) {
        if (ec) return;
        std::shared_ptr<TimerHandle> handle;
        asio::steady_timer* t = nullptr;
        {
            std::lock_guard l(self->mu_);
            auto it = self->timers_.find(key);
            if (it == self->timers_.end() || it->second.generation != generation) return;
            handle = it->second.handle;
            t = it->second.timer.get();
            if (handle->repeat_.count() > 0) t->expires_at(t->expiry() + handle->repeat_);
        }
        handle->notic_->OnTimer(handle);
        if (handle->repeat_.count() > 0) self->Wait(key, generation);
    });
}

}  // namespace sockline::detail
