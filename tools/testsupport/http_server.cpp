#include "testsupport/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testsupport/test_pki.h"

namespace testsupport {
namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

int BoundPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

}  // namespace

HttpServer::HttpServer(Scheme scheme) : scheme_(scheme) {
    if (scheme == Scheme::kHttps) {
        const TestPki& pki = TestPki::Get();
        auto ssl = std::make_unique<httplib::SSLServer>(pki.cert_file.c_str(), pki.key_file.c_str());
        if (!ssl->is_valid()) throw std::runtime_error("HttpServer: TLS set-up failed");
        server_ = std::move(ssl);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("HttpServer: bind failed");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("HttpServer: did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HttpServer::Stop() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string HttpServer::base_url() const {
    return scheme_ == Scheme::kHttps ? "https://localhost:" + std::to_string(port_)
                                     : "http://127.0.0.1:" + std::to_string(port_);
}

StallServer::StallServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listen_fd_, 128) != 0 || pipe2(wake_fd_, O_CLOEXEC) != 0) {
        throw std::runtime_error("StallServer: set-up failed");
    }
    port_ = BoundPort(listen_fd_);
    thread_ = std::thread([this] {
        std::vector<int> conns;
        std::vector<pollfd> fds;
        for (;;) {
            fds.clear();
            fds.push_back({wake_fd_[0], POLLIN, 0});
            fds.push_back({listen_fd_, POLLIN, 0});
            for (int c : conns) fds.push_back({c, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents) break;
            if (fds[1].revents & POLLIN) {
                int c = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    conns.push_back(c);
                    ++accepted_;
                }
            }
            char sink[4096];
            for (size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents) {
                    // Drain what the client sends and never answer; forget peers that hung up.
                    if (read(fds[i].fd, sink, sizeof(sink)) <= 0) {
                        close(fds[i].fd);
                        std::erase(conns, fds[i].fd);
                    }
                }
            }
        }
        for (int c : conns) close(c);
    });
}

StallServer::~StallServer() {
    Stop();
    if (listen_fd_ >= 0) close(listen_fd_);
    for (int fd : wake_fd_)
        if (fd >= 0) close(fd);
}

void StallServer::Stop() {
    if (thread_.joinable()) {
        char b = 1;
        (void)!write(wake_fd_[1], &b, 1);
        thread_.join();
    }
}

std::string StallServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

PendingConnectServer::PendingConnectServer() {
    // A backlog of 0 holds one finished handshake; the filler takes that place and is never
    // accepted, so every later handshake is dropped.
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listen_fd_, 0) != 0) {
        throw std::runtime_error("PendingConnectServer: set-up failed");
    }
    port_ = BoundPort(listen_fd_);
    filler_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = Loopback(port_);
    if (filler_fd_ < 0 || connect(filler_fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        throw std::runtime_error("PendingConnectServer: the filler did not connect");
    }
}

PendingConnectServer::~PendingConnectServer() {
    if (filler_fd_ >= 0) close(filler_fd_);
    if (listen_fd_ >= 0) close(listen_fd_);
}

std::string PendingConnectServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

bool PendingConnectServer::HasPendingConnect() const {
    // /proc/net/tcp: "sl local_address rem_address st ...", addresses as HEX_IP:HEX_PORT and
    // state 02 for a handshake sent and not answered.
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);
    char port[8];
    std::snprintf(port, sizeof(port), ":%04X", static_cast<unsigned>(port_));
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "02" && remote.size() > 5 && remote.compare(remote.size() - 5, 5, port) == 0) return true;
    }
    return false;
}

int RefusedPort() {
    // Bind a port, and close it without listening: connecting to it is refused.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    int port = BoundPort(fd);
    close(fd);
    return port;
}

}  // namespace testsupport
