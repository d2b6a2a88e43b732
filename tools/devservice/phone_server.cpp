#include "devservice/phone_server.h"

#include <utility>  // before asio: its coroutine support needs std::exchange

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include "devservice/phone_capture.h"
#include "devservice/phone_protocol.h"
#include "devservice/phone_session.h"
#include "devservice/phone_stream.h"

namespace devservice {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Records kept for tests; the oldest go first.
constexpr size_t kMaxInputs = 4096;
// Raw media a record keeps of its payload.
constexpr size_t kMaxRecordedBytes = 4096;
constexpr auto kTlsHandshakeTimeout = std::chrono::seconds(10);

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// One accepted websocket, plain or TLS, carrying a phone session.
template <typename Stream>
class Connection final : public phone::Session {
public:
    template <typename... Extra>
    Connection(phone::ServerContext& server, int id, std::function<void()> on_end, tcp::socket socket,
               Extra&... extra)
        : Session(server, id, socket.get_executor()), ws_(std::move(socket), extra...), on_end_(std::move(on_end)) {}

    void Run(size_t max_message_bytes) {
        ws_.read_message_max(max_message_bytes);
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        auto self = std::static_pointer_cast<Connection>(shared_from_this());
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            beast::get_lowest_layer(ws_).expires_after(kTlsHandshakeTimeout);
            ws_.next_layer().async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
                if (ec) return self->End();
                beast::get_lowest_layer(self->ws_).expires_never();
                self->Accept();
            });
        } else {
            beast::get_lowest_layer(ws_).expires_never();
            Accept();
        }
    }

    void Write(std::string message, bool binary) override {
        if (closed_) return;
        queued_bytes_ += message.size();
        out_.push_back({std::move(message), binary, false});
        if (!writing_) WriteNext();
    }

    void Close() override {
        if (closed_) return;
        out_.push_back({{}, false, true});
        if (!writing_) WriteNext();
    }

    void Cut() override {
        closed_ = true;
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(ws_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

private:
    struct Out {
        std::string data;
        bool binary;
        bool close;  // a close handshake in place of a message
    };

    void Accept() {
        ws_.async_accept([self = std::static_pointer_cast<Connection>(shared_from_this())](beast::error_code ec) {
            if (ec) return self->End();
            self->OnOpen();
            self->Read();
        });
    }

    void Read() {
        ws_.async_read(in_, [self = std::static_pointer_cast<Connection>(shared_from_this())](beast::error_code ec,
                                                                                               size_t) {
            if (ec) return self->End();
            const auto data = self->in_.cdata();
            self->OnMessage(std::string_view(static_cast<const char*>(data.data()), data.size()),
                            self->ws_.got_binary());
            self->in_.consume(self->in_.size());
            self->Read();
        });
    }

    void WriteNext() {
        if (out_.empty() || closed_) return;
        writing_ = true;
        auto self = std::static_pointer_cast<Connection>(shared_from_this());
        if (out_.front().close) {
            closed_ = true;
            ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->writing_ = false; });
            return;
        }
        ws_.binary(out_.front().binary);
        ws_.async_write(asio::buffer(out_.front().data), [self](beast::error_code ec, size_t) {
            self->writing_ = false;
            self->queued_bytes_ -= self->out_.front().data.size();
            self->out_.pop_front();
            if (ec) return;
            self->WriteNext();
        });
    }

    void End() {
        if (ended_once_) return;
        ended_once_ = true;
        Shutdown();
        if (on_end_) on_end_();
    }

    Stream ws_;
    std::function<void()> on_end_;
    beast::flat_buffer in_;
    std::deque<Out> out_;
    bool writing_ = false;
    bool closed_ = false;
    bool ended_once_ = false;
};

}  // namespace

struct PhoneServer::Impl final : phone::ServerContext {
    Impl(const PhoneOptions& o, const SdkService& s) : opts(o), sdk_service(s) {}

    const PhoneOptions& options() const override { return opts; }
    const SdkService& sdk() const override { return sdk_service; }

    std::shared_ptr<phone::PhoneDevice> Device(const std::string& instance_no) override {
        std::lock_guard l(mu);
        auto& device = devices[instance_no];
        if (!device) {
            device = std::make_shared<phone::PhoneDevice>();
            device->screen.video = opts.default_video;
            device->screen.tag = opts.screen_tag;
            device->screen.frame_mark = opts.frame_mark;
            device->screen.instance = instance_no;
        }
        return device;
    }

    void Record(PhoneInput input) override {
        // The phone decodes the client's camera and microphone from the whole message.
        if (!input.instance_no.empty() &&
            (input.type == phone::msg::kInCameraHeadReq || input.type == phone::msg::kInCameraData ||
             input.type == phone::msg::kInMicHeadReq || input.type == phone::msg::kInMicData))
            Capture(input.instance_no).Take(input);
        if (input.bytes.size() > kMaxRecordedBytes) input.bytes.resize(kMaxRecordedBytes);
        {
            std::lock_guard l(mu);
            if (inputs.size() == kMaxInputs) inputs.pop_front();
            inputs.push_back(std::move(input));
        }
        cv.notify_all();
    }

    static std::optional<std::pair<int, std::string>> Take(std::deque<std::pair<int, std::string>>& queue) {
        if (queue.empty()) return std::nullopt;
        auto front = std::move(queue.front());
        queue.pop_front();
        return front;
    }
    std::optional<std::pair<int, std::string>> TakeAuthRefusal() override {
        std::lock_guard l(mu);
        return Take(auth_refusals);
    }
    std::optional<std::pair<int, std::string>> TakePlayRefusal() override {
        std::lock_guard l(mu);
        return Take(play_refusals);
    }
    bool echo_delay() const override { return echo; }
    void VideoSent(const std::string& instance_no, int64_t sequence) override {
        std::lock_guard l(mu);
        if (!video_sent) return;
        const int64_t now =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        video_sent(instance_no, sequence, now);
    }
    void PlayAnswered(const std::string& instance_no) override {
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        std::lock_guard l(mu);
        plays[instance_no] = now;
    }
    std::chrono::milliseconds RestartLeft(const std::string& instance_no) const override {
        std::lock_guard l(mu);
        const auto until = down_until.find(instance_no);
        if (until == down_until.end()) return {};
        const auto left = until->second - std::chrono::steady_clock::now();
        // Rounded up, so that a phone a fraction of a millisecond from up still counts as down.
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds::zero());
    }

    phone::CaptureDecoder& Capture(const std::string& instance_no) {
        std::lock_guard l(mu);
        auto& capture = captures[instance_no];
        if (!capture) capture = std::make_unique<phone::CaptureDecoder>();
        return *capture;
    }

    // Runs fn on the network thread and waits for it; nothing when the server is not running.
    void RunOnIo(const std::function<void()>& fn) {
        if (!io) return;
        if (thread.get_id() == std::this_thread::get_id()) return fn();
        std::promise<void> done;
        asio::post(*io, [&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }

    // The live sessions (network thread only).
    template <typename Fn>
    void ForEachSession(Fn fn) {
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (auto s = it->lock()) {
                fn(*s);
                ++it;
            } else {
                it = sessions.erase(it);
            }
        }
    }

    void Accept() {
        acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;  // the acceptor closed
            // Control messages and pictures go out as they are written, as a real phone's do.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            const int id = ++accepted;
            ++open;
            auto on_end = [this] { --open; };
            std::shared_ptr<phone::Session> session;
            if (ssl) {
                auto c = std::make_shared<Connection<TlsStream>>(*this, id, on_end, std::move(socket), *ssl);
                c->Run(opts.max_message_bytes);
                session = c;
            } else {
                auto c = std::make_shared<Connection<PlainStream>>(*this, id, on_end, std::move(socket));
                c->Run(opts.max_message_bytes);
                session = c;
            }
            sessions.push_back(session);
            Accept();
        });
    }

    const PhoneOptions& opts;
    const SdkService& sdk_service;

    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<asio::ssl::context> ssl;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::thread thread;
    int port = 0;
    std::list<std::weak_ptr<phone::Session>> sessions;  // network thread only

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::deque<PhoneInput> inputs;
    std::map<std::string, std::shared_ptr<phone::PhoneDevice>> devices;
    std::map<std::string, std::unique_ptr<phone::CaptureDecoder>> captures;  // never dropped: handed out by reference
    std::deque<std::pair<int, std::string>> auth_refusals, play_refusals;
    std::map<std::string, std::chrono::steady_clock::time_point> down_until;  // restarting instances
    std::atomic<bool> echo{true};
    PhoneServer::VideoSentHook video_sent;  // under mu
    std::map<std::string, int64_t> plays;   // under mu
    std::atomic<int> accepted{0};
    std::atomic<int> open{0};
};

PhoneServer::PhoneServer(PhoneOptions options, const SdkService& sdk)
    : options_(std::move(options)), impl_(std::make_unique<Impl>(options_, sdk)) {}

PhoneServer::~PhoneServer() { Stop(); }

bool PhoneServer::Start() {
    if (impl_->io) return false;
    auto io = std::make_unique<asio::io_context>(1);
    if (tls()) {
        auto ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        boost::system::error_code ec;
        ssl->use_certificate_chain_file(options_.cert_file.string(), ec);
        if (!ec) ssl->use_private_key_file(options_.key_file.string(), asio::ssl::context::pem, ec);
        if (ec) return false;
        impl_->ssl = std::move(ssl);
    }
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(options_.bind_address, ec);
    if (ec) return false;
    auto acceptor = std::make_unique<tcp::acceptor>(*io);
    const tcp::endpoint where(address, static_cast<unsigned short>(options_.port));
    acceptor->open(where.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(where, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return false;
    impl_->port = acceptor->local_endpoint().port();
    impl_->acceptor = std::move(acceptor);
    impl_->io = std::move(io);
    impl_->Accept();
    impl_->thread = std::thread([io = impl_->io.get()] { io->run(); });
    return true;
}

void PhoneServer::Stop() {
    if (!impl_->io) return;
    // Media threads post to the network thread: they end before it does.
    impl_->RunOnIo([this] {
        beast::error_code ignored;
        impl_->acceptor->close(ignored);
        impl_->ForEachSession([](phone::Session& s) {
            s.Shutdown();
            s.Cut();
        });
    });
    impl_->io->stop();
    impl_->thread.join();
    impl_->sessions.clear();
    impl_->acceptor.reset();
    impl_->io.reset();  // destroys what was still pending, and with it the last sessions
    impl_->ssl.reset();
}

int PhoneServer::port() const { return impl_->port; }

PhoneEndpoint PhoneServer::endpoint() const {
    return PhoneEndpoint{tls() ? "localhost" : options_.bind_address, impl_->port};
}

std::string PhoneServer::url() const {
    const PhoneEndpoint e = endpoint();
    return std::string(tls() ? "wss://" : "ws://") + e.host + ":" + std::to_string(e.port);
}

bool PhoneServer::WithDevice(const std::string& instance_no,
                             const std::function<void(phone::PhoneDevice&)>& fn) const {
    std::shared_ptr<phone::PhoneDevice> device;
    {
        std::lock_guard l(impl_->mu);
        auto it = impl_->devices.find(instance_no);
        if (it == impl_->devices.end()) return false;
        device = it->second;
    }
    std::lock_guard l(device->mu);
    fn(*device);
    return true;
}

std::map<std::string, PhoneServer::Plays> PhoneServer::plays() const {
    std::map<std::string, Plays> out;
    {
        std::lock_guard l(impl_->mu);
        for (const auto& [instance, ms] : impl_->plays) out[instance].newest_ms = ms;
    }
    impl_->RunOnIo([&] {
        impl_->ForEachSession([&](phone::Session& s) {
            if (s.playing()) ++out[s.instance_no()].live;
        });
    });
    return out;
}

std::optional<PhoneScreen> PhoneServer::screen(const std::string& instance_no) const {
    std::optional<PhoneScreen> found;
    WithDevice(instance_no, [&](phone::PhoneDevice& device) { found = device.screen; });
    return found;
}

phone::CaptureDecoder& PhoneServer::CaptureOf(const std::string& instance_no) const {
    return impl_->Capture(instance_no);
}

PhoneCapture PhoneServer::capture(const std::string& instance_no) const { return CaptureOf(instance_no).report(); }

std::vector<PhoneInput> PhoneServer::inputs() const {
    std::lock_guard l(impl_->mu);
    return {impl_->inputs.begin(), impl_->inputs.end()};
}

std::optional<PhoneInput> PhoneServer::WaitInput(uint32_t type, int count, std::chrono::milliseconds timeout) const {
    std::unique_lock l(impl_->mu);
    std::optional<PhoneInput> found;
    impl_->cv.wait_for(l, timeout, [&] {
        int seen = 0;
        for (const auto& in : impl_->inputs) {
            if (in.type == type && ++seen == count) {
                found = in;
                return true;
            }
        }
        return false;
    });
    return found;
}

int PhoneServer::CountInputs(uint32_t type) const {
    std::lock_guard l(impl_->mu);
    return static_cast<int>(
        std::count_if(impl_->inputs.begin(), impl_->inputs.end(), [&](const PhoneInput& in) { return in.type == type; }));
}

void PhoneServer::ClearInputs() {
    std::lock_guard l(impl_->mu);
    impl_->inputs.clear();
}

int PhoneServer::connections_accepted() const { return impl_->accepted; }
int PhoneServer::connections_open() const { return impl_->open; }

void PhoneServer::RefuseAuth(int code, std::string msg, int times) {
    std::lock_guard l(impl_->mu);
    for (int i = 0; i < times; ++i) impl_->auth_refusals.emplace_back(code, msg);
}

void PhoneServer::RefusePlay(int code, std::string msg, int times) {
    std::lock_guard l(impl_->mu);
    for (int i = 0; i < times; ++i) impl_->play_refusals.emplace_back(code, msg);
}

void PhoneServer::SetEchoDelay(bool echo) { impl_->echo = echo; }

void PhoneServer::SetVideoSentHook(VideoSentHook hook) {
    std::lock_guard l(impl_->mu);
    impl_->video_sent = std::move(hook);
}

void PhoneServer::SendError(int code, std::string msg) {
    const std::string payload = phone::ErrorRes(code, msg);
    impl_->RunOnIo([&] {
        impl_->ForEachSession([&](phone::Session& s) {
            if (s.authenticated()) s.SendFrame(phone::msg::kError, payload);
        });
    });
}

void PhoneServer::SendError(const std::string& instance_no, int code, const std::string& msg) {
    SendToInstance(instance_no, phone::msg::kError, phone::ErrorRes(code, msg));
}

void PhoneServer::DropConnections() {
    impl_->RunOnIo([&] { impl_->ForEachSession([](phone::Session& s) { s.Cut(); }); });
}

void PhoneServer::SendMalformed(PhoneMalformed kind) {
    std::string message;
    bool binary = true;
    switch (kind) {
    case PhoneMalformed::kShortMessage:
        message = phone::Frame(phone::msg::kOutCopy, "").substr(0, 7);
        break;
    case PhoneMalformed::kLengthMismatch:
        message = phone::Frame(phone::msg::kOutCopy, phone::OutCopy("mismatch")) + "xx";
        break;
    case PhoneMalformed::kBadTable: {
        // A root offset far beyond the payload's end.
        std::string payload = phone::PlayRes(0, "bad", PhoneVideo{}, phone::kCodecOpus, 48000, 2, "");
        payload[0] = payload[1] = payload[2] = '\x7f';
        message = phone::Frame(phone::msg::kPlayRes, payload);
        break;
    }
    case PhoneMalformed::kUnknownType:
        message = phone::Frame(4999, "unknown");
        break;
    case PhoneMalformed::kShortVideo:
        message = phone::Frame(phone::msg::kVideoData, std::string(15, '\0'));
        break;
    case PhoneMalformed::kTextMessage:
        // Valid UTF-8: a text message that is not, breaks the websocket itself.
        message = "{\"type\":4001,\"data\":\"text\"}";
        binary = false;
        break;
    }
    impl_->RunOnIo([&] {
        impl_->ForEachSession([&](phone::Session& s) {
            if (s.authenticated()) s.Write(message, binary);
        });
    });
}

void PhoneServer::Restart(const std::string& instance_no, std::chrono::milliseconds down, bool wipe) {
    {
        std::lock_guard l(impl_->mu);
        impl_->down_until[instance_no] = std::chrono::steady_clock::now() + down;
    }
    if (wipe) {
        WithDevice(instance_no, [](phone::PhoneDevice& device) {
            // What the phone was given is gone; what it streams stays until the next play.
            PhoneScreen fresh;
            fresh.video = device.screen.video;
            fresh.tag = device.screen.tag;
            fresh.frame_mark = device.screen.frame_mark;
            fresh.instance = device.screen.instance;
            device.screen = std::move(fresh);
        });
    }
    impl_->RunOnIo([&] {
        impl_->ForEachSession([&](phone::Session& s) {
            if (s.instance_no() == instance_no) s.Cut();
        });
    });
}

void PhoneServer::SendClipboard(const std::string& instance_no, const std::string& text) {
    SendToInstance(instance_no, phone::msg::kOutCopy, phone::OutCopy(text));
}

void PhoneServer::SendToInstance(const std::string& instance_no, uint32_t type, const std::string& payload) {
    impl_->RunOnIo([&] {
        impl_->ForEachSession([&](phone::Session& s) {
            if (s.authenticated() && s.instance_no() == instance_no) s.SendFrame(type, payload);
        });
    });
}

}  // namespace devservice
