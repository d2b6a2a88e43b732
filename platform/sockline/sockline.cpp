#include "sockline/sockline.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <utility>  // before asio: its coroutine header needs std::exchange
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "sockline/url.h"

#define SL_LOG(level, fmt, ...)                                                          \
    do {                                                                                 \
        int sl_level_ = (level);                                                         \
        int sl_tid_ = ::base::GetTid();                                                  \
        ::base::IBaseLogInterface::GetLogInstance()->Write(sl_level_, sl_tid_,           \
                                                           "[SOCKLINE]" fmt, ##__VA_ARGS__); \
    } while (0)

namespace sockline {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Room for a websocket frame head (at most 14 bytes), rounded up so the message behind
// it starts 8-byte aligned. Beast writes its own head, so these bytes are skipped.
constexpr uint32_t kSendHeadLen = 16;
// How long a closing handshake or an unanswered keep-alive ping may take.
constexpr auto kCloseTimeout = std::chrono::seconds(5);
constexpr auto kIdleTimeout = std::chrono::seconds(30);

class Service;
class Session;

class WebsocketHandle final : public IWebsocketHandleInterface,
                              public std::enable_shared_from_this<WebsocketHandle> {
public:
    // A connection whose handle is gone has nobody to report to: it is dropped.
    ~WebsocketHandle() override;
    int Init(const char* url, std::weak_ptr<IWebsocketHandleNotic> notic, int connectTimeoutMs,
             int flags) override;
    int Send(std::shared_ptr<std::vector<char>> buffer, int frameType, bool withHead) override;

    struct Config {
        WsUrl url;
        std::weak_ptr<IWebsocketHandleNotic> notic;
        std::chrono::milliseconds timeout{0};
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
    std::optional<Config> config_;
    std::weak_ptr<Session> session_;
};

class TimerHandle final : public ITimerHandleInterface,
                          public std::enable_shared_from_this<TimerHandle> {
public:
    TimerHandle(std::shared_ptr<ITimerHandleNotic> notic, int64_t firstMs, int64_t repeatMs)
        : notic_(std::move(notic)), first_(firstMs), repeat_(repeatMs) {}
    int Again() override;

    const std::shared_ptr<ITimerHandleNotic> notic_;
    const std::chrono::milliseconds first_;
    const std::chrono::milliseconds repeat_;
    std::mutex mu_;
    std::weak_ptr<Service> service_;  // set while added
};

// One connection attempt of a handle, from connecting to its closed event. Lives on
// the service's callback thread; Send is the only entry from other threads.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<Service> svc, std::shared_ptr<WebsocketHandle> handle,
            WebsocketHandle::Config cfg)
        : svc_(std::move(svc)), handle_(handle), cfg_(std::move(cfg)) {}
    virtual ~Session() = default;

    virtual void Start() = 0;
    // A deletion: the closing handshake, then the closed event.
    virtual void Close() = 0;
    // The service stops: drop the connection now, then the closed event.
    virtual void Abort() = 0;
    int Send(std::shared_ptr<std::vector<char>> buf, int frameType, bool withHead);
    asio::io_context& io();

protected:
    struct Outgoing {
        std::shared_ptr<std::vector<char>> buf;
        size_t offset;
        bool binary;
    };
    void Deliver(const char* data, size_t n, bool binary);
    void Opened();
    // Ends the session once: detaches it and reports the closed event.
    void Finish(int value);
    virtual void WriteNext() = 0;

    std::shared_ptr<Service> svc_;
    std::weak_ptr<WebsocketHandle> handle_;
    WebsocketHandle::Config cfg_;
    bool finished_ = false;
    bool closing_ = false;
    bool writing_ = false;  // callback thread only

    std::mutex qmu_;  // guards the fields below (Send runs on any thread)
    bool open_ = false;
    std::deque<Outgoing> queue_;
    size_t queued_bytes_ = 0;
};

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
        SL_LOG(60, "tls setup failed: %s", ec.message().c_str());
        return nullptr;
    }
    return ctx;
}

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
    void Remove(WebsocketHandle* h, const Session* s) {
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
    std::map<WebsocketHandle*, std::shared_ptr<Session>> sessions_;
    std::map<TimerHandle*, TimerEntry> timers_;
};

// ---------------------------------------------------------------- sessions

void Session::Deliver(const char* data, size_t n, bool binary) {
    auto handle = handle_.lock();
    if (!handle) return;
    if (auto notic = cfg_.notic.lock()) {
        notic->OnWSRecv(handle, data, n, binary ? kFrameBinary : kFrameText);
    }
}

void Session::Opened() {
    {
        std::lock_guard l(qmu_);
        open_ = true;
    }
    auto handle = handle_.lock();
    auto notic = cfg_.notic.lock();
    if (handle && notic) notic->OnWSStatus(handle, kEventOpen, 0);
}

void Session::Finish(int value) {
    if (finished_) return;
    finished_ = true;
    {
        std::lock_guard l(qmu_);
        open_ = false;
        queue_.clear();
        queued_bytes_ = 0;
    }
    auto handle = handle_.lock();
    // Detach first, so that the closed callback may add the handle again.
    svc_->Remove(handle.get(), this);
    if (!handle) return;
    handle->Detach(this);
    if (auto notic = cfg_.notic.lock()) notic->OnWSStatus(handle, kEventClosed, value);
}

int Session::Send(std::shared_ptr<std::vector<char>> buf, int frameType, bool withHead) {
    size_t offset = withHead ? kSendHeadLen : 0;
    if (!buf || buf->size() < offset || (frameType != kFrameBinary && frameType != kFrameText))
        return -1;
    size_t bytes = buf->size() - offset;
    {
        std::lock_guard l(qmu_);
        if (!open_ || queued_bytes_ + bytes > svc_->options().maxQueuedBytes) return -1;
        queue_.push_back({std::move(buf), offset, frameType == kFrameBinary});
        queued_bytes_ += bytes;
    }
    asio::post(svc_->io(), [self = shared_from_this()] { self->WriteNext(); });
    return 0;
}

template <bool kTls>
class SessionT final : public Session {
    using Lowest = beast::tcp_stream;
    using Next = std::conditional_t<kTls, beast::ssl_stream<Lowest>, Lowest>;

public:
    SessionT(std::shared_ptr<Service> svc, std::shared_ptr<WebsocketHandle> handle,
             WebsocketHandle::Config cfg)
        : Session(svc, std::move(handle), std::move(cfg)),
          tls_(kTls ? svc->tls() : nullptr),
          resolver_(svc->io()),
          deadline_(svc->io()),
          ws_(MakeStream(*svc)) {}

    void Start() override {
        deadline_.expires_after(cfg_.timeout);
        deadline_.async_wait([self = Self()](error_code ec) {
            if (!ec && !self->opened_) {
                SL_LOG(40, "connect to %s:%s timed out", self->cfg_.url.host.c_str(),
                       self->cfg_.url.port.c_str());
                self->Fail();
            }
        });
        resolver_.async_resolve(cfg_.url.host, cfg_.url.port,
                                [self = Self()](error_code ec, tcp::resolver::results_type r) {
                                    self->OnResolved(ec, std::move(r));
                                });
    }

    void Close() override {
        if (finished_ || closing_) return;
        closing_ = true;
        if (!opened_) return Fail();
        if (!writing_) StartClose();  // otherwise once the running write ends
    }

    void Abort() override { Fail(); }

private:
    static ws::stream<Next> MakeStream(Service& svc) {
        if constexpr (kTls)
            return ws::stream<Next>(svc.io(), *svc.tls());
        else
            return ws::stream<Next>(svc.io());
    }
    std::shared_ptr<SessionT> Self() { return std::static_pointer_cast<SessionT>(shared_from_this()); }

    // Drops the connection at once; pending operations end with errors.
    void Fail(int value = kCloseNoFrame) {
        resolver_.cancel();
        deadline_.cancel();
        error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        Finish(value);
    }

    void OnError(const char* step, error_code ec) {
        if (finished_) return;
        SL_LOG(40, "%s %s:%s failed: %s", step, cfg_.url.host.c_str(), cfg_.url.port.c_str(),
               ec.message().c_str());
        Fail();
    }

    void OnResolved(error_code ec, tcp::resolver::results_type results) {
        if (finished_) return;
        if (ec) return OnError("resolve", ec);
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = Self()](error_code ec, const tcp::endpoint&) { self->OnConnected(ec); });
    }

    void OnConnected(error_code ec) {
        if (finished_) return;
        if (ec) return OnError("connect", ec);
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
        if constexpr (kTls) {
            SSL* ssl = ws_.next_layer().native_handle();
            const std::string& host = cfg_.url.host;
            error_code addr_ec;
            asio::ip::make_address(host, addr_ec);
            X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            bool named = addr_ec.failed();
            int ok = named ? X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size())
                           : X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
            if (ok != 1 || (named && SSL_set_tlsext_host_name(ssl, host.c_str()) != 1)) {
                return OnError("tls setup", error_code(asio::error::invalid_argument));
            }
            ws_.next_layer().async_handshake(asio::ssl::stream_base::client,
                                             [self = Self()](error_code ec) {
                                                 if (self->finished_) return;
                                                 if (ec) return self->OnError("tls handshake", ec);
                                                 self->Upgrade();
                                             });
        } else {
            Upgrade();
        }
    }

    void Upgrade() {
        // The connect deadline covers the upgrade; tcp_stream's own timer is not used.
        beast::get_lowest_layer(ws_).expires_never();
        ws::stream_base::timeout t{};
        t.handshake_timeout = kCloseTimeout;
        t.idle_timeout = kIdleTimeout;
        t.keep_alive_pings = true;
        ws_.set_option(t);
        ws_.read_message_max(svc_->options().maxMessageBytes);
        ws_.auto_fragment(false);
        std::string host = cfg_.url.host.find(':') != std::string::npos ? "[" + cfg_.url.host + "]"
                                                                         : cfg_.url.host;
        ws_.async_handshake(host + ":" + cfg_.url.port, cfg_.url.target,
                            [self = Self()](error_code ec) { self->OnUpgraded(ec); });
    }

    void OnUpgraded(error_code ec) {
        if (finished_) return;
        if (ec) return OnError("websocket handshake", ec);
        deadline_.cancel();
        opened_ = true;
        Opened();
        if (finished_) return;  // the open callback may have deleted the connection
        if (closing_) {
            StartClose();
            return;
        }
        Read();
        WriteNext();
    }

    void Read() {
        ws_.async_read(in_, [self = Self()](error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(error_code ec) {
        if (finished_) return;
        if (ec) {
            if (ec == ws::error::closed) return Fail(ws_.reason().code);
            if (ec == ws::error::message_too_big) {
                SL_LOG(40, "message from %s larger than %zu bytes; closing", cfg_.url.host.c_str(),
                       svc_->options().maxMessageBytes);
                return Fail(ws::close_code::too_big);
            }
            return OnError("read", ec);
        }
        if (!closing_) {
            auto data = in_.data();
            Deliver(static_cast<const char*>(data.data()), data.size(), ws_.got_binary());
        }
        in_.consume(in_.size());
        if (!finished_) Read();
    }

    void WriteNext() override {
        if (finished_ || !opened_ || writing_) return;
        if (closing_) return StartClose();
        Outgoing next;
        {
            std::lock_guard l(qmu_);
            if (queue_.empty()) return;
            next = queue_.front();
        }
        writing_ = true;
        ws_.binary(next.binary);
        ws_.async_write(asio::buffer(next.buf->data() + next.offset, next.buf->size() - next.offset),
                        [self = Self(), next](error_code ec, size_t) {
                            self->writing_ = false;
                            if (self->finished_) return;
                            if (ec) return self->OnError("write", ec);
                            {
                                std::lock_guard l(self->qmu_);
                                self->queue_.pop_front();
                                self->queued_bytes_ -= next.buf->size() - next.offset;
                            }
                            self->WriteNext();
                        });
    }

    void StartClose() {
        if (close_started_) return;
        close_started_ = true;
        ws_.async_close(ws::close_code::normal, [self = Self()](error_code) {
            // The read that sees the peer's answer normally ends the session first.
            self->Fail(ws::close_code::normal);
        });
    }

    std::shared_ptr<asio::ssl::context> tls_;  // kept alive for the stream
    tcp::resolver resolver_;
    asio::steady_timer deadline_;
    ws::stream<Next> ws_;
    beast::flat_buffer in_;
    bool opened_ = false;
    bool close_started_ = false;
};

// ---------------------------------------------------------------- service

int Service::Start() {
    // From its own callback thread the service cannot wait for that thread to end.
    if (std::this_thread::get_id() == loop_id_.load()) return -1;
    std::lock_guard j(join_mu_);
    {
        std::lock_guard l(mu_);
        if (running_) return -1;
    }
    // Left by a Stop made on the callback thread: it ends once its work is done.
    if (thread_.joinable()) thread_.join();
    io_.restart();
    work_.emplace(io_.get_executor());
    {
        std::lock_guard l(mu_);
        running_ = true;
    }
    thread_ = std::thread([self = shared_from_this()] {
        self->loop_id_ = std::this_thread::get_id();
        self->io_.run();
        self->loop_id_ = std::thread::id();
    });
    return 0;
}

void Service::Stop() {
    {
        std::lock_guard l(mu_);
        if (!running_) return;
        running_ = false;
    }
    asio::post(io_, [self = shared_from_this()] { self->Shutdown(); });
    if (std::this_thread::get_id() == loop_id_.load()) return;
    std::lock_guard j(join_mu_);
    if (thread_.joinable()) thread_.join();
}

void Service::Shutdown() {
    std::map<WebsocketHandle*, std::shared_ptr<Session>> sessions;
    std::map<TimerHandle*, TimerEntry> timers;
    {
        std::lock_guard l(mu_);
        sessions.swap(sessions_);
        timers.swap(timers_);
    }
    for (auto& [h, s] : sessions) s->Abort();
    for (auto& [t, e] : timers) {
        e.timer->cancel();
        std::lock_guard l(t->mu_);
        t->service_.reset();
    }
    // The thread ends once the aborted operations have run their handlers, so nothing
    // is left queued that still holds the service.
    work_.reset();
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
    }
    asio::post(io_, [session] { session->Start(); });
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
    asio::post(io_, [session] { session->Close(); });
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
        e.timer = std::make_unique<asio::steady_timer>(io_);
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
    asio::post(io_, [timer = std::shared_ptr<asio::steady_timer>(std::move(timer))] {
        timer->cancel();
    });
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
    asio::post(io_, [self = shared_from_this(), key = t.get(), generation, first = t->first_] {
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

// ---------------------------------------------------------------- handles

asio::io_context& Session::io() { return svc_->io(); }

WebsocketHandle::~WebsocketHandle() {
    if (auto s = session_.lock()) asio::post(s->io(), [s] { s->Abort(); });
}

int WebsocketHandle::Init(const char* url, std::weak_ptr<IWebsocketHandleNotic> notic,
                          int connectTimeoutMs, int flags) {
    if (!url || notic.expired() || connectTimeoutMs <= 0 || flags != 0) return -1;
    auto parsed = ParseWsUrl(url);
    if (!parsed) {
        SL_LOG(60, "bad websocket url");
        return -1;
    }
    std::lock_guard l(mu_);
    if (session_.lock()) return -1;
    config_ = Config{std::move(*parsed), std::move(notic), std::chrono::milliseconds(connectTimeoutMs)};
    return 0;
}

int WebsocketHandle::Send(std::shared_ptr<std::vector<char>> buffer, int frameType, bool withHead) {
    auto s = session();
    return s ? s->Send(std::move(buffer), frameType, withHead) : -1;
}

int TimerHandle::Again() {
    std::shared_ptr<Service> svc;
    {
        std::lock_guard l(mu_);
        svc = service_.lock();
    }
    return svc ? svc->Arm(shared_from_this()) : -1;
}

class SocklineService final : public ISockline {
public:
    SocklineService(unsigned maxConnections, ServiceOptions options)
        : svc_(std::make_shared<Service>(maxConnections, std::move(options))) {}
    ~SocklineService() override { svc_->Stop(); }
    int Start() override { return svc_->Start(); }
    void Stop() override { svc_->Stop(); }
    int AddWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h) override {
        return h ? svc_->AddWebsocket(h) : -1;
    }
    int DelWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h) override {
        return h ? svc_->DelWebsocket(h) : -1;
    }
    int AddTimer(const std::shared_ptr<ITimerHandleInterface>& t) override {
        return t ? svc_->AddTimer(t) : -1;
    }
    int DelTimer(const std::shared_ptr<ITimerHandleInterface>& t) override {
        return t ? svc_->DelTimer(t) : -1;
    }

private:
    std::shared_ptr<Service> svc_;
};

}  // namespace

std::shared_ptr<IWebsocketHandleInterface> IWebsocketHandleInterface::Create() {
    return std::make_shared<WebsocketHandle>();
}

uint32_t IWebsocketHandleInterface::GetSendDataBuffHeadLen() { return kSendHeadLen; }

std::shared_ptr<ITimerHandleInterface> ITimerHandleInterface::Create(
    std::shared_ptr<ITimerHandleNotic> notic, int64_t firstMs, int64_t repeatMs, void* reserved) {
    if (!notic || firstMs < 0 || repeatMs < 0 || reserved) return nullptr;
    return std::make_shared<TimerHandle>(std::move(notic), firstMs, repeatMs);
}

std::shared_ptr<ISockline> ISockline::Create(unsigned maxConnections, ServiceOptions options) {
    return std::make_shared<SocklineService>(maxConnections, std::move(options));
}

}  // namespace sockline
