#pragma once

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cassert>
#include <type_traits>

#include "sockline/detail.h"
#include "sockline/frame_gate.h"
#include "sockline/service.h"
#include "sockline/session.h"

namespace sockline::detail {

// While a connection read in batches waits for its turn, its socket wakes nobody until this
// much has arrived (far more than a period of sound): no read waits on it then, but the
// network thread's poll would still wake for every packet of the trickle.
// (Small enough that the kernel keeps the socket's receive window as it was.)
constexpr int kQuietLowWater = 16 * 1024;
// The most a quiet connection keeps of its message buffer and of the bytes received ahead.
constexpr size_t kQuietBufferBytes = 16 * 1024;
// A quiet turn takes whole binary messages up to this size straight from the received bytes;
// anything else (text, control frames, fragments, larger messages) goes through the
// websocket stream's own read.
constexpr size_t kQuietPlainBytes = 16 * 1024;
// What a quiet turn asks the transport for at a time.
constexpr size_t kQuietReadBytes = 16 * 1024 + 64;
// A read of the socket that brought less than this emptied it (it could take 16 KB or more):
// the turn does not read again only to find nothing.
constexpr size_t kQuietDrainedBytes = 8 * 1024;

// A session over plain TCP or TLS: the connection steps from name lookup to the
// websocket handshake, then reading and writing until it closes.
template <bool kTls>
class SessionT final : public Session {
    // A bare socket bound to the loop's own executor: every read of a message passes through
    // the layers below the websocket (a TLS record read starts with a zero-byte read of the
    // socket), and a type-erased executor or Beast's timed stream under them costs a copy of
    // the executor, an allocation and a reference count at each step. The connection's
    // deadlines are its own timers, so the timed stream's clock was never used.
    using Executor = asio::io_context::executor_type;
    using Lowest = asio::basic_stream_socket<tcp, Executor>;
    using Timer =
        asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>, Executor>;
    using Transport = std::conditional_t<kTls, beast::ssl_stream<Lowest>, Lowest>;
    using Next = FrameGate<Transport>;

public:
    SessionT(std::shared_ptr<Service> svc, std::shared_ptr<WebsocketHandle> handle, WebsocketHandle::Config cfg)
        : Session(svc, std::move(handle), std::move(cfg)),
          tls_(kTls ? svc->tls() : nullptr),
          resolver_(svc->io()),
          deadline_(svc->io()),
          hold_(svc->io()),
          idle_(svc->io()),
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
        resolver_.async_resolve(
            cfg_.url.host, cfg_.url.port,
            [self = Self()](error_code ec, tcp::resolver::results_type r) { self->OnResolved(ec, std::move(r)); });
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
        Wake();  // the peer's close answer is read at once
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
        if (ReadPeriod() <= 0) Wake();  // what waits is read at once
        CountBatched();
    }

    void ApplyPrompt() override {
        auto handle = handle_.lock();
        const bool want = opened_ && !finished_ && handle && handle->prompt();
        if (want != watched_) {
            watched_ = want;
            svc_->loop().Watch(beast::get_lowest_layer(ws_).native_handle(), want);
        }
        CountBatched();
    }

    ~SessionT() override {
        if (watched_) svc_->loop().Watch(beast::get_lowest_layer(ws_).native_handle(), false);
        if (batched_) svc_->loop().Batched(-1);
    }

private:
    static ws::stream<Next> MakeStream(Service& svc) {
        if constexpr (kTls)
            return ws::stream<Next>(svc.io().get_executor(), *svc.tls());
        else
            return ws::stream<Next>(svc.io().get_executor());
    }
    std::shared_ptr<SessionT> Self() { return std::static_pointer_cast<SessionT>(shared_from_this()); }

    // Drops the connection at once; pending operations end with errors.
    void Fail(int value = kCloseNoFrame) {
        resolver_.cancel();
        deadline_.cancel();
        hold_.cancel();
        idle_.cancel();
        quiet_ = false;
        if (batched_) {
            batched_ = false;
            svc_->loop().Batched(-1);
        }
        if (watched_) {
            watched_ = false;
            svc_->loop().Watch(beast::get_lowest_layer(ws_).native_handle(), false);
        }
        error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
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
        asio::async_connect(beast::get_lowest_layer(ws_), results,
                            [self = Self()](error_code ec, const tcp::endpoint&) { self->OnConnected(ec); });
    }

    void OnConnected(error_code ec) {
        if (finished_) return;
        if (ec) return OnError("connect", ec);
        beast::get_lowest_layer(ws_).set_option(tcp::no_delay(true), ec);
        // A quiet turn reads what is there without waiting; asynchronous reads and writes
        // are not affected.
        beast::get_lowest_layer(ws_).non_blocking(true, ec);
        if (ec) return OnError("socket setup", ec);
        if constexpr (kTls) {
            SSL* ssl = ws_.next_layer().next_layer().native_handle();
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
            ws_.next_layer().next_layer().async_handshake(asio::ssl::stream_base::client,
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
        // The connect deadline covers the upgrade: the stream's handshake timer, which would
        // also time the opening handshake, is off until the connection is open (OnUpgraded
        // gives it the close limit).
        ws::stream_base::timeout t{};
        t.handshake_timeout = ws::stream_base::none();
        // The keep-alive is the session's own (one timer for the connection's life, see
        // KeepAlive): the stream's would re-arm a timer for every message read.
        t.idle_timeout = ws::stream_base::none();
        t.keep_alive_pings = false;
        ws_.set_option(t);
        ws_.control_callback([this](ws::frame_type kind, beast::string_view) {
            heard_ = true;
            if (kind == ws::frame_type::close) PeerClosed();
        });
        ws_.read_message_max(svc_->options().maxMessageBytes);
        ws_.auto_fragment(false);
        std::string host = cfg_.url.host.find(':') != std::string::npos ? "[" + cfg_.url.host + "]" : cfg_.url.host;
        ws_.async_handshake(host + ":" + cfg_.url.port, cfg_.url.target,
                            [self = Self()](error_code ec) { self->OnUpgraded(ec); });
    }

    void OnUpgraded(error_code ec) {
        if (finished_) return;
        if (ec) return OnError("websocket handshake", ec);
        deadline_.cancel();
        // From now on the stream's handshake timer governs only the closing handshake.
        ws::stream_base::timeout t{};
        ws_.get_option(t);
        t.handshake_timeout = svc_->options().closeTimeout;
        ws_.set_option(t);
        opened_ = true;
        ApplyPrompt();
        KeepAlive();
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

    // A connection read in batches has no read waiting between its turns, so its socket wakes
    // nobody: the kernel keeps the trickle. Its turns fall on the period's multiples of the
    // steady clock (one wake-up serves every such connection of a thread); a turn takes every
    // whole message already received and what the transport has without waiting, then the
    // connection goes quiet again. For a period after a send every message is read as it
    // comes, so the answer is not held.
    void ReadNext() {
        const int period = ReadPeriod();
        const bool answered = answerFor_ <= answeredUpTo_.load(std::memory_order_acquire);
        if (period > 0 && !closing_ && (answered || std::chrono::steady_clock::now() >= answerUntil_))
            return GoQuiet(period);
        Read();
    }

    // Only between messages, with no read of the websocket stream waiting: the stream holds
    // nothing of the next frame then (the gate below it hands it no more than a frame).
    void GoQuiet(int period) {
        if (finished_) return;
        assert(ws_.next_layer().atFrameStart());
        quiet_ = true;
        ++turn_;
        LowWater(kQuietLowWater);
        // A quiet connection's messages are small (a paused phone's sound): the room a picture
        // took before is given back.
        if (in_.capacity() > kQuietBufferBytes) in_.shrink_to_fit();
        if (turnAgain_) {
            // The stream took a frame the turn could not; the rest of that turn follows at once.
            turnAgain_ = false;
            asio::post(svc_->io(), [self = Self(), turn = turn_] {
                if (turn == self->turn_ && self->quiet_) self->Turn();
            });
            return;
        }
        ArmTurn(period);
    }

    void ArmTurn(int period) {
        const auto step = std::chrono::milliseconds(std::max(period, 1));
        const auto now = std::chrono::steady_clock::now();
        hold_.expires_at(std::chrono::steady_clock::time_point((now.time_since_epoch() / step + 1) * step));
        hold_.async_wait([self = Self(), turn = turn_](error_code ec) {
            if (!ec && turn == self->turn_ && self->quiet_) self->Turn();
        });
    }

    // Leaves the quiet spell: the websocket stream reads again, starting with what waits.
    void Wake() {
        if (!quiet_ || finished_) return;
        quiet_ = false;
        ++turn_;
        hold_.cancel();
        LowWater(1);
        // Inside a turn's callback the message handed out is still among the received bytes:
        // the stream's read starts once it is taken.
        if (delivering_) {
            readAfterDelivery_ = true;
            return;
        }
        Read();
    }

    void LowWater(int bytes) {
        error_code ignored;
        beast::get_lowest_layer(ws_).set_option(asio::socket_base::receive_low_watermark(bytes), ignored);
    }

    // Hands the next frame, which the turn does not take itself, to the websocket stream.
    void HandOver() {
        turnAgain_ = true;
        Wake();
    }

    // A quiet connection's turn.
    void Turn() {
        auto& gate = ws_.next_layer();
        // The TLS layer's output is shared with a write under way, which a read without waiting
        // must not touch: the stream's own read goes on meanwhile.
        if (kTls && Sending()) return HandOver();
        const size_t maxMessage = std::min(kQuietPlainBytes, svc_->options().maxMessageBytes);
        bool readSocket = false;
        size_t sinceSocket = 0;  // bytes read since the socket was last read
        for (;;) {
            while (gate.size() > 0) {
                const FrameHead h = LookAtFrame(gate.data(), gate.size(), maxMessage);
                if (h.kind == FrameHead::kOther) return HandOver();
                if (h.kind == FrameHead::kPartial) break;  // the rest comes at a later turn
                heard_ = true;
                delivering_ = true;
                Deliver(reinterpret_cast<const char*>(gate.data() + h.headBytes), static_cast<size_t>(h.payloadBytes),
                        true);
                delivering_ = false;
                gate.Take(h.headBytes + static_cast<size_t>(h.payloadBytes));
                // The callback may have dropped or deleted the connection (which leaves the
                // quiet spell).
                if (finished_) return;
                if (readAfterDelivery_) {
                    readAfterDelivery_ = false;
                    return Read();
                }
            }
            // What came after a read that emptied the socket waits for the next turn.
            const bool fromSocket = NothingBuffered();
            if (fromSocket && readSocket && sinceSocket < kQuietDrainedBytes) break;
            error_code ec;
            const size_t n = gate.ReadNow(kQuietReadBytes, ec);
            if (fromSocket) {
                readSocket = true;
                sinceSocket = 0;
            }
            sinceSocket += n;
            if (ec == asio::error::would_block || ec == asio::error::try_again) break;
            // The stream meets the transport's error (or end) as it would have itself.
            if (ec) return HandOver();
        }
        gate.Trim(3 * kQuietBufferBytes);
        ArmTurn(ReadPeriod());
    }

    bool Sending() const { return writing_ || pinging_ || close_started_; }

    // Nothing received is held below the gate: the next read reads the socket.
    bool NothingBuffered() {
        if constexpr (kTls) {
            SSL* ssl = ws_.next_layer().next_layer().native_handle();
            return SSL_pending(ssl) == 0 && BIO_ctrl_pending(SSL_get_rbio(ssl)) == 0;
        } else {
            return true;
        }
    }

    // The keep-alive: one timer for the connection's life, on a grid of a quarter of the idle
    // limit shared by every connection (one wake-up serves them all). Anything received (a
    // message or a control frame) resets the count of silent looks. The third silent look
    // (more than half the limit without a word) pings the peer; the fifth (more than the whole
    // limit) drops the connection.
    void KeepAlive() {
        const auto quarter =
            std::max<std::chrono::milliseconds>(svc_->options().idleTimeout / 4, std::chrono::milliseconds(1));
        const auto now = std::chrono::steady_clock::now();
        idle_.expires_at(std::chrono::steady_clock::time_point((now.time_since_epoch() / quarter + 1) * quarter));
        idle_.async_wait([self = Self()](error_code ec) {
            if (ec || self->finished_ || self->close_started_) return;
            if (self->heard_) {
                self->heard_ = false;
                self->silentQuarters_ = 0;
            } else if (++self->silentQuarters_ > 4) {
                BASE_LOG(kLogTag, 40, "%s:%s silent past the idle limit; dropping", self->cfg_.url.host.c_str(),
                         self->cfg_.url.port.c_str());
                return self->Fail();
            } else if (self->silentQuarters_ == 3 && !self->pinging_) {
                self->pinging_ = true;
                self->ws_.async_ping({}, [self](error_code) {
                    self->pinging_ = false;
                    if (self->closing_) self->WriteNext();  // a close waits for the ping to go out
                });
            }
            self->KeepAlive();
        });
    }

    // Counts the connection among its thread's batched ones: open, read as messages come, not
    // prompt.
    void CountBatched() {
        auto handle = handle_.lock();
        const bool want = opened_ && !finished_ && ReadPeriod() <= 0 && !(handle && handle->prompt());
        if (want == batched_) return;
        batched_ = want;
        svc_->loop().Batched(want ? 1 : -1);
    }

    // The peer's close frame came: the stream answers it and waits for the transport's end,
    // which a peer that keeps the connection open never sends (over TLS the stream's end may
    // fail without its close notice). The close frames were exchanged all the same: the end
    // comes within the close limit with the peer's code.
    void PeerClosed() {
        peerClosed_ = true;
        if (closing_) return;  // our own close is under its deadline already
        deadline_.expires_after(svc_->options().closeTimeout);
        deadline_.async_wait([self = Self()](error_code ec) {
            if (ec || self->finished_) return;
            BASE_LOG(kLogTag, 40, "%s:%s kept the connection after its close frame; dropping",
                     self->cfg_.url.host.c_str(), self->cfg_.url.port.c_str());
            self->Fail(self->ws_.reason().code);
        });
    }

    void OnRead(error_code ec) {
        if (finished_) return;
        if (ec) {
            if (ec == ws::error::closed || peerClosed_) return Fail(ws_.reason().code);
            if (ec == ws::error::message_too_big) {
                BASE_LOG(kLogTag, 40, "message from %s larger than %zu bytes; closing", cfg_.url.host.c_str(),
                         svc_->options().maxMessageBytes);
                return Fail(ws::close_code::too_big);
            }
            return OnError("read", ec);
        }
        heard_ = true;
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
                            if (const int period = self->ReadPeriod();
                                period > 0 && next.seq > self->answeredUpTo_.load(std::memory_order_acquire)) {
                                self->answerFor_ = next.seq;
                                self->answerUntil_ =
                                    std::chrono::steady_clock::now() + std::chrono::milliseconds(period);
                                self->Wake();
                            }
                            self->WriteNext();
                        });
    }

    void StartClose() {
        if (close_started_ || pinging_) return;
        close_started_ = true;
        ws_.async_close(ws::close_code::normal, [self = Self()](error_code) {
            // The read that sees the peer's answer normally ends the session first.
            self->Fail(ws::close_code::normal);
        });
    }

    std::shared_ptr<asio::ssl::context> tls_;  // kept alive for the stream
    tcp::resolver resolver_;
    Timer deadline_;
    Timer hold_;  // a quiet connection waits for its turn on it
    Timer idle_;  // the keep-alive
    ws::stream<Next> ws_;
    beast::flat_buffer in_;
    bool opened_ = false;
    bool close_started_ = false;
    bool quiet_ = false;              // no read waits: what arrives is taken at the next turn
    bool delivering_ = false;         // a turn's callback runs
    bool readAfterDelivery_ = false;  // it left the quiet spell: the stream reads after it
    bool turnAgain_ = false;          // a turn handed a frame over and goes on once it is read
    uint64_t turn_ = 0;               // a turn's wait of an earlier quiet spell is stale
    bool batched_ = false;            // counted among the loop's batched connections
    bool heard_ = false;              // something arrived since the keep-alive's last look
    bool pinging_ = false;
    bool peerClosed_ = false;  // the peer's close frame came
    int silentQuarters_ = 0;
    // Until then, after a send, messages are read as they come.
    std::chrono::steady_clock::time_point answerUntil_{};
    uint64_t answerFor_ = 0;  // the message whose send opened that period
};

}  // namespace sockline::detail
