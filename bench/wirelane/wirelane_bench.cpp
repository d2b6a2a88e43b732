// Round trip of a small input message through wirelane and sockline, next to a bare
// Beast client doing the same exchange with the same server in the same run, and the
// receive rate of 34 KB video frames.

#include <benchmark/benchmark.h>

#include <utility>  // before asio: its coroutine header needs std::exchange

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstring>
#include <thread>

#include "wirelane/ws_manager.h"
#include "wirelane_generated.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

constexpr uint32_t kKey = 3003, kCursor = 4008, kMode = 2014, kVideo = 4009;
constexpr size_t kVideoBytes = 34 * 1024;

std::string Frame(uint32_t type, const void* payload, size_t n) {
    std::string out(8 + n, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>(type >> (24 - 8 * i));
        out[4 + i] = static_cast<char>(n >> (24 - 8 * i));
    }
    std::memcpy(out.data() + 8, payload, n);
    return out;
}

template <class Build>
std::string TableFrame(uint32_t type, Build&& build) {
    flatbuffers::FlatBufferBuilder fbb;
    build(fbb);
    return Frame(type, fbb.GetBufferPointer(), fbb.GetSize());
}

uint32_t TypeOf(const std::string& m) {
    const auto* u = reinterpret_cast<const unsigned char*>(m.data());
    return m.size() < 8 ? 0 : (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}

// A bare Beast server, one thread per connection: answers the handshake, echoes delay
// probes, answers each key message with a cursor event and each input-mode message with
// that many video frames.
class Server {
public:
    Server() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        thread_ = std::thread([this] { AcceptLoop(); });
    }
    ~Server() {
        stop_ = true;
        asio::io_context io;
        tcp::socket wake(io);
        boost::system::error_code ec;
        wake.connect(acceptor_.local_endpoint(), ec);
        thread_.join();
        for (auto& t : conns_) t.join();
    }
    unsigned short port() const { return acceptor_.local_endpoint().port(); }

private:
    void AcceptLoop() {
        while (!stop_) {
            tcp::socket s(io_);
            boost::system::error_code ec;
            acceptor_.accept(s, ec);
            if (ec || stop_) return;
            conns_.emplace_back([this, s = std::move(s)]() mutable { Serve(std::move(s)); });
        }
    }
    void Serve(tcp::socket s) {
        ws::stream<tcp::socket> w(std::move(s));
        boost::system::error_code ec;
        w.accept(ec);
        if (ec) return;
        w.binary(true);
        const std::string cursor = TableFrame(kCursor, [](auto& f) { f.Finish(wirelane::fb::CreateCursor(f, 1)); });
        const std::string video = Frame(kVideo, std::string(kVideoBytes + 16, 'v').data(), kVideoBytes + 16);
        beast::flat_buffer buf;
        while (!stop_) {
            w.read(buf, ec);
            if (ec) return;
            std::string m = beast::buffers_to_string(buf.data());
            buf.consume(buf.size());
            uint32_t type = TypeOf(m);
            if (type == 1000) {
                w.write(asio::buffer(TableFrame(1001, [](auto& f) { f.Finish(wirelane::fb::CreateAuthRes(f)); })), ec);
            } else if (type == 1002) {
                w.write(asio::buffer(TableFrame(1003, [](auto& f) {
                            f.Finish(wirelane::fb::CreatePlayRes(f, 0, 0, 264, 2048, 30, 720, 1280));
                        })), ec);
            } else if (type == 2009) {
                w.write(asio::buffer(m), ec);
            } else if (type == kKey) {
                w.write(asio::buffer(cursor), ec);
            } else if (type == kMode) {
                auto* t = flatbuffers::GetRoot<wirelane::fb::InputModeReq>(m.data() + 8);
                for (int i = 0; i < t->mode() && !ec; ++i) w.write(asio::buffer(video), ec);
            }
        }
    }

    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> conns_;
};

class Notic : public wirelane::IWirelaneNotic {
public:
    void OnConnectStatus(int status, void*) override { Bump(status == 2 ? &playing_ : nullptr); }
    void OnCursor(bool, void*) override { Bump(&cursors_); }
    void OnVideoData(int64_t, int64_t, const char*, int, void*) override { Bump(&frames_); }
    // Spins rather than sleeping so that the figures are the channel's, not the time the
    // scheduler takes to wake this thread again.
    void WaitAtLeast(std::atomic<int64_t>& counter, int64_t n) {
        while (counter.load(std::memory_order_acquire) < n) {
        }
    }
    std::atomic<int64_t> playing_{0}, cursors_{0}, frames_{0};

private:
    static void Bump(std::atomic<int64_t>* c) {
        if (c) c->fetch_add(1, std::memory_order_release);
    }
};

struct Channel {
    Channel() {
        manager = wirelane::IWSManagerInterface::Create();
        manager->Start(10);
        wirelane::WSSessionInfo session{};
        std::strcpy(session.sessionId, "bench");
        std::strcpy(session.instanceNo, "pad");
        wirelane::WSVideoParam video{};
        video.format = 264;
        video.width = 720;
        video.height = 1280;
        video.fps = 30;
        wirelane::WSAudioParam audio{1, 48000, 2};
        wirelane::WSSystemParam system{0, 5000, 1000, 0};
        std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
        conn = manager->AddWirelane("bench", url.c_str(), &session, &video, &audio, &system, notic, nullptr);
        notic->WaitAtLeast(notic->playing_, 1);
    }
    ~Channel() { manager->Stop(); }
    Server server;
    std::shared_ptr<Notic> notic = std::make_shared<Notic>();
    std::shared_ptr<wirelane::IWSManagerInterface> manager;
    std::shared_ptr<wirelane::IWirelane> conn;
};

void BM_RoundTrip_BareBeast(benchmark::State& state) {
    Server server;
    asio::io_context io;
    ws::stream<tcp::socket> w(io);
    w.next_layer().connect({asio::ip::make_address("127.0.0.1"), server.port()});
    w.next_layer().set_option(tcp::no_delay(true));
    w.handshake("127.0.0.1", "/");
    w.binary(true);
    const std::string key = TableFrame(kKey, [](auto& f) { f.Finish(wirelane::fb::CreateInKeyboardReq(f, 4)); });
    beast::flat_buffer buf;
    for (auto _ : state) {
        w.write(asio::buffer(key));
        w.read(buf);
        buf.consume(buf.size());
    }
    w.close(ws::close_code::normal);
}
BENCHMARK(BM_RoundTrip_BareBeast)->UseRealTime();

void BM_RoundTrip_Wirelane(benchmark::State& state) {
    Channel ch;
    int64_t sent = ch.notic->cursors_;
    for (auto _ : state) {
        ch.conn->SendInKeyReq(true, 4);
        ch.notic->WaitAtLeast(ch.notic->cursors_, ++sent);
    }
}
BENCHMARK(BM_RoundTrip_Wirelane)->UseRealTime();

// What a sender costs its caller: build the frame and queue it for the callback thread.
// Every 1000 sends it waits, untimed, for the answers, so that no backlog builds up
// behind which the delay heartbeat would starve and close the channel.
void BM_SendKeyCall(benchmark::State& state) {
    Channel ch;
    int64_t sent = ch.notic->cursors_;
    int64_t refused = 0;
    for (auto _ : state) {
        if (ch.conn->SendInKeyReq(true, 4) == 0)
            ++sent;
        else
            ++refused;
        if (sent % 1000 == 0) {
            state.PauseTiming();
            ch.notic->WaitAtLeast(ch.notic->cursors_, sent);
            state.ResumeTiming();
        }
    }
    state.counters["refused"] = static_cast<double>(refused);
    ch.notic->WaitAtLeast(ch.notic->cursors_, sent);
}
BENCHMARK(BM_SendKeyCall);

void BM_ReceiveVideoFrames(benchmark::State& state) {
    Channel ch;
    const int batch = 300;
    int64_t expected = 0;
    for (auto _ : state) {
        ch.conn->SendInputModeReq(batch);
        expected += batch;
        ch.notic->WaitAtLeast(ch.notic->frames_, expected);
    }
    state.SetItemsProcessed(expected);
    state.SetBytesProcessed(expected * static_cast<int64_t>(kVideoBytes));
}
BENCHMARK(BM_ReceiveVideoFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
