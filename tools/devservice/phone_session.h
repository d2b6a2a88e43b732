#pragma once

// One client connection of the emulated phone: the protocol side (auth, play, input, media),
// independent of how the websocket is carried. Everything here runs on the server's network
// thread except the media stream's deliveries, which are posted there.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "devservice/phone_server.h"
#include "devservice/phone_stream.h"

namespace devservice::phone {

// What a session needs of its server.
class ServerContext {
public:
    virtual const PhoneOptions& options() const = 0;
    virtual const SdkService& sdk() const = 0;
    virtual std::shared_ptr<PhoneDevice> Device(const std::string& instance_no) = 0;
    virtual void Record(PhoneInput input) = 0;
    // A refusal queued on demand, taken by the request it applies to.
    virtual std::optional<std::pair<int, std::string>> TakeAuthRefusal() = 0;
    virtual std::optional<std::pair<int, std::string>> TakePlayRefusal() = 0;
    virtual bool echo_delay() const = 0;
    // How long the instance stays down restarting; zero when it is up.
    virtual std::chrono::milliseconds RestartLeft(const std::string& instance_no) const = 0;
    // A video frame of the instance was handed to its connection's socket.
    virtual void VideoSent(const std::string& instance_no, int64_t sequence) = 0;
    // A play request of the instance was answered with success.
    virtual void PlayAnswered(const std::string& instance_no) = 0;

protected:
    ~ServerContext() = default;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(ServerContext& server, int id, boost::asio::any_io_executor executor);
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- the transport, implemented by the websocket connection ----
    // Queues one whole message; messages go out in the order queued.
    virtual void Write(std::string message, bool binary) = 0;
    // Closes with a close handshake after what is queued went out.
    virtual void Close() = 0;
    // Cuts the connection at once, without a close handshake.
    virtual void Cut() = 0;

    // ---- the protocol ----
    // The websocket is open: the client has auth_timeout_ms to authenticate.
    void OnOpen();
    void OnMessage(std::string_view message, bool binary);
    // The connection ended (or the server stops): no more media, nothing more handled.
    void Shutdown();

    int id() const { return id_; }
    bool authenticated() const { return state_ != State::kAwaitAuth; }
    const std::string& instance_no() const { return instance_no_; }
    // Play was answered and the connection has not ended.
    bool playing() const { return state_ == State::kPlaying && !ended_; }
    void SendFrame(uint32_t type, std::string_view payload);

protected:
    // Bytes queued and not yet written, kept by the transport; the media stream reads it.
    std::atomic<size_t> queued_bytes_{0};

private:
    enum class State { kAwaitAuth, kAuthenticated, kPlaying };

    void HandleAuth(const PhoneInput& in);
    // The instance restarts: the hub waits for it a while before it answers or drops the channel.
    void HoldAuth(const PhoneInput& in, std::chrono::milliseconds left);
    void HandlePlay(const PhoneInput& in);
    void Apply(const PhoneInput& in, std::string_view message);
    void DeliverMedia(uint32_t type, std::string payload);
    void StopMedia();

    ServerContext& server_;
    const int id_;
    boost::asio::any_io_executor executor_;
    boost::asio::steady_timer auth_timer_;
    State state_ = State::kAwaitAuth;
    bool ended_ = false;
    bool auth_held_ = false;
    std::string instance_no_;
    std::string session_id_;
    std::shared_ptr<PhoneDevice> device_;
    std::unique_ptr<MediaStream> media_;
};

}  // namespace devservice::phone
