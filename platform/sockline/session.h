#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "sockline/detail.h"
#include "sockline/websocket_handle.h"

namespace sockline::detail {

// Room for a websocket frame head (at most 14 bytes), rounded up so the message behind
// it starts 8-byte aligned. Beast writes its own head, so these bytes are skipped.
constexpr uint32_t kSendHeadLen = 16;

class Service;

// One connection attempt of a handle, from connecting to its closed event. Lives on
// the service's callback thread; Send is the only entry from other threads.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<Service> svc, std::shared_ptr<WebsocketHandle> handle, WebsocketHandle::Config cfg)
        : svc_(std::move(svc)), handle_(handle), key_(handle.get()), cfg_(std::move(cfg)) {}
    virtual ~Session() = default;

    virtual void Start() = 0;
    // A deletion: what is queued goes out, then the closing handshake, then the closed
    // event; all within the close limit, after which the connection is dropped.
    virtual void Close() = 0;
    // Drops the connection now, then the closed event.
    virtual void Abort() = 0;
    // The service stops or the handle went away: a connection that is closing finishes
    // its close (which is bounded); any other is dropped now.
    void Abandon() {
        if (!closing_) Abort();
    }
    int Send(std::shared_ptr<std::vector<char>> buf, int frameType, bool withHead);
    // Any thread: what was sent until now needs no quick reading of its answers.
    void Answered() { answeredUpTo_.store(sent_.load(std::memory_order_acquire), std::memory_order_release); }
    // Callback thread: the handle's read period changed.
    virtual void ReadPeriodChanged() = 0;
    // Callback thread: the loop serves an open connection's socket at once while its
    // handle is prompt, and stops before the socket closes (its number may be reused).
    virtual void ApplyPrompt() = 0;
    asio::io_context& io();

protected:
    struct Outgoing {
        std::shared_ptr<std::vector<char>> buf;
        size_t offset;
        bool binary;
        uint64_t seq;  // the how-manieth message sent
    };
    void Deliver(const char* data, size_t n, bool binary);
    void Opened();
    // Ends the session once: detaches it and reports the closed event.
    void Finish(int value);
    virtual void WriteNext() = 0;

    std::shared_ptr<Service> svc_;
    std::weak_ptr<WebsocketHandle> handle_;
    const WebsocketHandle* const key_;  // the service's key, valid after the handle is gone
    WebsocketHandle::Config cfg_;
    bool finished_ = false;
    bool closing_ = false;  // callback thread only
    bool writing_ = false;  // callback thread only
    // The loop watches the socket for a prompt read (set on the callback thread; Send reads
    // it to wake the loop for a prompt connection's message).
    std::atomic<bool> watched_{false};

    std::mutex qmu_;  // guards the fields below (Send runs on any thread)
    bool open_ = false;
    std::deque<Outgoing> queue_;
    size_t queued_bytes_ = 0;
    std::atomic<uint64_t> sent_{0};          // messages queued so far (written under qmu_)
    std::atomic<uint64_t> answeredUpTo_{0};  // the answers to these have come
};

}  // namespace sockline::detail
