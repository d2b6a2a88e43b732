#include "phone_peer.h"

#include <utility>  // before asio: its coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <future>
#include <list>
#include <thread>

#include "wirelane_generated.h"
#include "ws_frame.h"

namespace wirelane_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

std::string AuthRes(int code, const char* msg) {
    flatbuffers::FlatBufferBuilder fbb;
    auto m = fbb.CreateString(msg);
    auto hub = fbb.CreateString("hub-2");
    auto codecs = fbb.CreateString("264,265");
    fbb.Finish(wirelane::fb::CreateAuthRes(fbb, code, m, 0, 0, hub, codecs));
    return std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
}

std::string PlayRes(int code, const char* msg) {
    flatbuffers::FlatBufferBuilder fbb;
    auto m = fbb.CreateString(msg);
    fbb.Finish(wirelane::fb::CreatePlayRes(fbb, code, m, 264, 2048, 30, 720, 1280, 1, 48000, 2));
    return std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
}

namespace {

std::string FrameBytes(uint32_t type, const std::string& payload) {
    std::string out(wirelane::kFrameHeadLen + payload.size(), '\0');
    wirelane::WriteFrame(out.data(), out.size(), type, payload.data(), payload.size());
    return out;
}

}  // namespace

struct PhonePeer::Impl {
    struct Conn : std::enable_shared_from_this<Conn> {
        Conn(Impl* owner, tcp::socket s, int id) : impl(owner), stream(std::move(s)), id(id) {}
        Impl* impl;
        ws::stream<beast::tcp_stream> stream;
        int id;
        std::string path;
        beast::flat_buffer in;
        std::deque<std::pair<std::string, bool>> out;
        bool writing = false;

        void Read() {
            stream.async_read(in, [self = shared_from_this()](beast::error_code ec, size_t) {
                if (ec) return;
                std::string msg = beast::buffers_to_string(self->in.data());
                self->in.consume(self->in.size());
                self->impl->OnMessage(*self, msg);
                self->Read();
            });
        }
        void Write(std::string bytes, bool binary) {
            out.emplace_back(std::move(bytes), binary);
            if (!writing) WriteNext();
        }
        void WriteNext() {
            if (out.empty()) return;
            writing = true;
            stream.binary(out.front().second);
            stream.async_write(asio::buffer(out.front().first),
                               [self = shared_from_this()](beast::error_code ec, size_t) {
                                   self->writing = false;
                                   if (ec) return;
                                   self->out.pop_front();
                                   self->WriteNext();
                               });
        }
    };

    explicit Impl(PhonePeer* peer) : owner(peer), acceptor(io, {asio::ip::make_address("127.0.0.1"), 0}) {
        Accept();
        thread = std::thread([this] { io.run(); });
    }
    ~Impl() {
        std::promise<void> closed;
        asio::post(io, [this, &closed] {
            acceptor.close();
            for (auto& weak : conns)
                if (auto c = weak.lock()) beast::get_lowest_layer(c->stream).close();
            closed.set_value();
        });
        closed.get_future().wait();
        io.stop();
        thread.join();
    }

    void Accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
            if (ec) return;
            int id = ++owner->connections_;
            auto c = std::make_shared<Conn>(this, std::move(s), id);
            conns.push_back(c);
            latest = c;
            // Read the request path before the upgrade to choose the behaviour.
            auto req = std::make_shared<beast::http::request<beast::http::string_body>>();
            auto buf = std::make_shared<beast::flat_buffer>();
            beast::http::async_read(c->stream.next_layer(), *buf, *req,
                                    [c, req, buf](beast::error_code ec, size_t) {
                                        if (ec) return;
                                        c->path = std::string(req->target());
                                        c->stream.async_accept(*req, [c](beast::error_code ec) {
                                            if (!ec) c->Read();
                                        });
                                    });
            Accept();
        });
    }

    void OnMessage(Conn& c, const std::string& msg) {
        wirelane::FrameView f;
        if (wirelane::ParseFrame(msg.data(), msg.size(), &f) != wirelane::FrameParse::kOk) return;
        {
            std::lock_guard l(mu);
            frames.push_back({f.type, std::string(f.payload, f.length), c.id});
        }
        cv.notify_all();
        if (f.type == 1000) {
            c.Write(FrameBytes(1001, AuthRes(c.path == "/auth-fail" ? 7 : 0, "auth")), true);
        } else if (f.type == 1002) {
            c.Write(FrameBytes(1003, PlayRes(c.path == "/play-fail" ? 7 : 0, "play")), true);
        } else if (f.type == 2009 && owner->echo) {
            c.Write(msg, true);
        }
    }

    PhonePeer* owner;
    asio::io_context io;
    tcp::acceptor acceptor;
    std::thread thread;
    std::list<std::weak_ptr<Conn>> conns;
    std::weak_ptr<Conn> latest;

    std::mutex mu;
    std::condition_variable cv;
    std::deque<Frame> frames;  // deque: pointers stay valid while it grows
};

PhonePeer::PhonePeer() : impl_(std::make_unique<Impl>(this)) {}
PhonePeer::~PhonePeer() = default;

std::string PhonePeer::Url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port()) + path;
}

void PhonePeer::SendFrame(uint32_t type, const std::string& payload) {
    SendMessage(FrameBytes(type, payload), true);
}

void PhonePeer::SendMessage(const std::string& bytes, bool binary) {
    asio::post(impl_->io, [this, bytes, binary] {
        if (auto c = impl_->latest.lock()) c->Write(bytes, binary);
    });
}

const PhonePeer::Frame* PhonePeer::WaitFrame(uint32_t type, int count,
                                             std::chrono::milliseconds timeout) {
    std::unique_lock l(impl_->mu);
    const Frame* found = nullptr;
    impl_->cv.wait_for(l, timeout, [&] {
        int seen = 0;
        for (const auto& f : impl_->frames) {
            if (f.type == type && ++seen == count) {
                found = &f;
                return true;
            }
        }
        return false;
    });
    return found;
}

int PhonePeer::CountFrames(uint32_t type) {
    std::lock_guard l(impl_->mu);
    int n = 0;
    for (const auto& f : impl_->frames) n += f.type == type;
    return n;
}

}  // namespace wirelane_test
