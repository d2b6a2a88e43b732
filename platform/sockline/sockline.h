#pragma once

// sockline: the websocket client service the SDK's control channel runs on.
//
// The services of a process share a small fixed pool of network threads; each service
// runs on one of them, so callbacks of one service (receive, connection events, timers)
// never run at the same time, and a hundred connections cost no more threads than one.
// A callback holds up the other services on its thread: callbacks must be short. Handles and timers are created on
// their own and added to a service; a connection that closed can be added again to reconnect. No call of this library
// ever calls back from inside itself: outcomes always arrive later on the callback
// thread, so deleting a connection or stopping the service from inside a callback is
// safe and never waits on the callback thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sockline {

#define SOCKLINE_API __attribute__((visibility("default")))

class IWebsocketHandleInterface;
class ITimerHandleInterface;

// Frame types of Send and OnWSRecv.
constexpr int kFrameText = 1;
constexpr int kFrameBinary = 2;

// Connection events of OnWSStatus.
constexpr int kEventOpen = 0;
constexpr int kEventClosed = 4;

// The value that comes with kEventClosed: the websocket close code when a close frame
// was exchanged (the peer's, or ours: 1000 for a deletion, 1009 for an oversize
// message), kCloseNoFrame when the connection failed or dropped without one.
constexpr int kCloseNoFrame = -1;

class SOCKLINE_API IWebsocketHandleNotic {
public:
    // One complete (reassembled) message; the data is valid only during the call.
    virtual void OnWSRecv(const std::shared_ptr<IWebsocketHandleInterface>& handle,
                          const char* data, size_t length, int frameType) = 0;
    virtual void OnWSStatus(const std::shared_ptr<IWebsocketHandleInterface>& handle, int event,
                            int value) = 0;
    virtual ~IWebsocketHandleNotic() = default;
};

class SOCKLINE_API ITimerHandleNotic {
public:
    virtual void OnTimer(const std::shared_ptr<ITimerHandleInterface>& timer) = 0;
    virtual ~ITimerHandleNotic() = default;
};

class SOCKLINE_API IWebsocketHandleInterface {
public:
    static std::shared_ptr<IWebsocketHandleInterface> Create();

    // Bytes a sender reserves in front of its message in a Send buffer (see Send).
    static uint32_t GetSendDataBuffHeadLen();

    // url: ws://host[:port][/path] or wss://...; connectTimeoutMs bounds name lookup,
    // TCP, TLS and websocket handshakes together. flags: reserved, must be 0.
    // The handle holds the callback weakly. Refused while the handle is added.
    virtual int Init(const char* url, std::weak_ptr<IWebsocketHandleNotic> notic,
                     int connectTimeoutMs, int flags) = 0;

    // Queues one whole message (kFrameBinary or kFrameText) from any thread. With
    // withHead the buffer begins with GetSendDataBuffHeadLen() reserved bytes that are
    // not sent. The buffer is shared, not copied. 0 when queued; -1 when the connection
    // is not open (or already closing), the frame type is unknown or too much is
    // already waiting.
    virtual int Send(std::shared_ptr<std::vector<char>> buffer, int frameType, bool withHead) = 0;

    // How the connection is read, from any thread; kept for the handle's later connections.
    // 0 (the default): each message is read as it arrives. periodMs > 0: for a connection
    // whose messages may wait, the messages that arrived are read together about once a
    // period, which costs far fewer wake-ups than reading each as it comes. For a period
    // after a message is sent on it, what arrives is read at once, so an answer is not held;
    // the peer's pings are answered within a period. Switching back to 0 reads at once what
    // waits.
    virtual void SetReadPeriod(int periodMs) = 0;

    // For a connection with a read period: the answers to everything sent so far have come
    // (the caller knows which message was awaited), so it goes back to its turns now rather
    // than at the end of the period after its last send. A later send opens a new period.
    // From any thread, usually from inside OnWSRecv; nothing for a connection without one.
    virtual void Answered() = 0;

    // A prompt connection's messages are read the moment they arrive, even while its
    // network thread gathers other connections' trickles into batches: for a connection
    // someone watches (a shown phone's pictures). Off at first; kept across reconnects;
    // from any thread.
    virtual void SetPrompt(bool prompt) = 0;

    virtual ~IWebsocketHandleInterface() = default;
};

class SOCKLINE_API ITimerHandleInterface {
public:
    // firstMs: the delay of the first firing (and of every Again); repeatMs: the period
    // after that, 0 for a one-shot timer. The timer holds its callback strongly until it
    // is deleted from its service. reserved must be null.
    static std::shared_ptr<ITimerHandleInterface> Create(std::shared_ptr<ITimerHandleNotic> notic,
                                                         int64_t firstMs, int64_t repeatMs,
                                                         void* reserved);
    // Arms the timer once more with its first delay (restarting a pending wait).
    // -1 when it is not added to a running service.
    virtual int Again() = 0;
    virtual ~ITimerHandleInterface() = default;
};

struct ServiceOptions {
    // Largest message accepted; a larger one closes the connection with 1009.
    size_t maxMessageBytes = 8u << 20;
    // Bytes that may wait to be sent on one connection before Send refuses more.
    size_t maxQueuedBytes = 64u << 20;
    // PEM file of the certificate authorities wss peers are verified against; empty:
    // the system's default trust store.
    std::string caFile;
    // How long a deleted connection may take to send what it had queued and exchange
    // the close frames; after that it is dropped. Bounds Stop as well.
    std::chrono::milliseconds closeTimeout{2000};
    // An open connection that hears nothing (no message, no control frame) for half of this
    // pings its peer, and one still silent after all of it is dropped (kCloseNoFrame).
    std::chrono::milliseconds idleTimeout{30000};
};

class SOCKLINE_API ISockline {
public:
    // maxConnections: how many connections the service carries at once (0: no limit).
    static std::shared_ptr<ISockline> Create(unsigned maxConnections,
                                             ServiceOptions options = {});

    // Starts taking connections and timers. 0 on success; -1 when running (or called from
    // a callback thread while a Stop of this service has not finished).
    virtual int Start() = 0;
    // Drops every connection (each reports kEventClosed on the callback thread), except
    // those already deleted, which finish their close within the close limit; removes
    // every timer. From another thread it returns once every connection has reported its
    // close; from a callback thread it returns at once. Start may follow.
    virtual void Stop() = 0;

    // Starts connecting an initialised handle; the outcome comes as kEventOpen or
    // kEventClosed. -1 when the service is not running, the handle is not initialised
    // or still added, the connection limit is reached, or TLS cannot be set up.
    virtual int AddWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& handle) = 0;
    // Closes the connection and removes it; kEventClosed follows. What was queued before
    // is sent first, then the close frames are exchanged, all within the close limit
    // (ServiceOptions::closeTimeout); a handle released meanwhile does not cut this
    // short. -1 when not added.
    virtual int DelWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& handle) = 0;

    // Arms a timer with its first delay. -1 when not running or already added.
    virtual int AddTimer(const std::shared_ptr<ITimerHandleInterface>& timer) = 0;
    // Stops and removes a timer; it fires no more once this returns (a firing already
    // running on the callback thread finishes). -1 when not added.
    virtual int DelTimer(const std::shared_ptr<ITimerHandleInterface>& timer) = 0;

    virtual ~ISockline() = default;
};

}  // namespace sockline
