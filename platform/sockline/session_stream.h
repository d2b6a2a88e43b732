#pragma once

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <type_traits>

#include "sockline/detail.h"
#include "sockline/service.h"
#include "sockline/session.h"

namespace sockline::detail {

// How long an unanswered keep-alive ping may take.
constexpr auto kIdleTimeout = std::chrono::seconds(30);

// A session over plain TCP or TLS: the connection steps from name lookup to the
// websocket handshake, then reading and writing until it closes.
template <bool kTls>
class SessionT final : public Session {
    using Lowest = beast::tcp_stream;
    using Next = std::conditional_t<kTls, beast::ssl_stream<Lowest>, Lowest>;

public:
    SessionT(std::shared_ptr<Service> svc, std::shared_ptr<WebsocketHandle> handle, WebsocketHandle::Config cfg)
        : Session(svc, std::move(handle), std::move(cfg)),
          tls_(kTls ? svc->tls() : nullptr),
          resolver_(svc->io()),
          deadline_(svc->io()),
          hold_(svc->io()),
          ws_(MakeStream(*svc)) {}

    void Start() override {
        if (finished_) return;  // dropped by a stop before it began
        deadline_.expires_after(cfg_.timeout);
        deadline_.async_wait([self = Self()](error_code ec) {
            if (!ec && !self->opened_) {
                BASE_LOG(kLogTag, 40, "connect to %s:%s timed out", self->cfg_.url.host.c_str(),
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
        {
            // Nothing more is taken; what is already queued still goes out.
            std::lock_guard l(qmu_);
            open_ = false;
        }
        if (!opened_) return Fail();
        if (holding_) hold_.cancel();  // the peer's close answer is read at once
        // A peer that stops reading must not keep the connection, or a stopping service,
        // waiting for ever.
        deadline_.expires_after(svc_->options().closeTimeout);
        deadline_.async_wait([self = Self()](error_code ec) {
            if (ec || self->finished_) return;
            BASE_LOG(kLogTag, 40, "close of %s:%s timed out", self->cfg_.url.host.c_str(), self->cfg_.url.port.c_str());
            self->Fail();
        });
        WriteNext();  // the close frame follows the last queued message
    }

    void Abort() override { Fail(); }

    void ReadPeriodChanged() override {
        if (holding_ && ReadPeriod() <= 0) hold_.cancel();  // what waits is read at once
    }

    void ApplyPrompt() override {
        auto handle = handle_.lock();
        const bool want = opened_ && !finished_ && handle && handle->prompt();
        if (want == watched_) return;
        watched_ = want;
        svc_->loop().Watch(beast::get_lowest_layer(ws_).socket().native_handle(), want);
    }

    ~SessionT() override {
        if (watched_) svc_->loop().Watch(beast::get_lowest_layer(ws_).socket().native_handle(), false);
    }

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
        hold_.cancel();
        if (watched_) {
            watched_ = false;
            svc_->loop().Watch(beast::get_lowest_layer(ws_).socket().native_handle(), false);
        }
        error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        Finish(value);
    }

    void OnError(const char* step, error_code ec) {
        if (finished_) return;
        BASE_LOG(kLogTag, 40, "%s %s:%s failed: %s", step, cfg_.url.host.c_str(), cfg_.url.port.c_str(),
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
        // Governs the closing handshake; the opening one is under the connect deadline.
        t.handshake_timeout = svc_->options().closeTimeout;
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
        ApplyPrompt();
        Opened();
        if (finished_) return;  // the open callback may have deleted the connection
        if (closing_) {
            StartClose();
            return;
        }
        Read();
        WriteNext();
    }

    int ReadPeriod() const { return cfg_.readPeriodMs ? cfg_.readPeriodMs->load(std::memory_order_relaxed) : 0; }

    void Read() {
        ws_.async_read(in_, [self = Self()](error_code ec, size_t) { self->OnRead(ec); });
    }

    // After a message: the next read at once, or, for a connection read in batches with
    // nothing more in its socket, at the next turn of its period. No read waits between turns
    // (the turns of all such connections fall together, on the period's multiples of the
    // clock, so one wake-up serves them), and what the TLS and websocket layers still hold
    // from the last socket read waits for the next turn. For a period after a send every
    // message is read as it comes, so the answer is not held.
    void ReadNext() {
        const int period = ReadPeriod();
        if (period <= 0 || closing_) return Read();
        const auto now = std::chrono::steady_clock::now();
        error_code ec;
        const bool socketEmpty = beast::get_lowest_layer(ws_).socket().available(ec) == 0 && !ec;
        if (!socketEmpty || now < answerUntil_) return Read();
        const auto step = std::chrono::milliseconds(period);
        const auto due = std::chrono::steady_clock::time_point((now.time_since_epoch() / step + 1) * step);
        holding_ = true;
        hold_.expires_at(due);
        hold_.async_wait([self = Self()](error_code) { self->EndHold(); });
    }

    // The period's turn came, a message was sent (its answer is read at once), the period
    // was switched off, or the connection ends (the read then fails at once).
    void EndHold() {
        if (!holding_) return;
        holding_ = false;
        if (finished_) return;
        Read();
    }

    void OnRead(error_code ec) {
        if (finished_) return;
        if (ec) {
            if (ec == ws::error::closed) return Fail(ws_.reason().code);
            if (ec == ws::error::message_too_big) {
                BASE_LOG(kLogTag, 40, "message from %s larger than %zu bytes; closing", cfg_.url.host.c_str(),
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
        if (!finished_) ReadNext();
    }

    void WriteNext() override {
        if (finished_ || !opened_ || writing_ || close_started_) return;
        Outgoing next{};
        {
            std::lock_guard l(qmu_);
            if (!queue_.empty()) next = queue_.front();
        }
        if (!next.buf) {
            if (closing_) StartClose();  // everything queued before the deletion went out
            return;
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
                            // The answer to what went out is not held by the batching.
                            if (const int period = self->ReadPeriod(); period > 0) {
                                self->answerUntil_ =
                                    std::chrono::steady_clock::now() + std::chrono::milliseconds(period);
                                if (self->holding_) self->hold_.cancel();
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
    asio::steady_timer hold_;  // a connection read in batches waits for its turn on it
    ws::stream<Next> ws_;
    beast::flat_buffer in_;
    bool opened_ = false;
    bool close_started_ = false;
    bool holding_ = false;  // no read is under way: the connection waits for its turn
    // Until then, after a send, messages are read as they come.
    std::chrono::steady_clock::time_point answerUntil_{};
};

}  // namespace sockline::detail
