#include "testsupport/raw_capture_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
// How long a started request may take to arrive whole.
constexpr int kReadTimeoutMs = 5000;

// The value of Content-Length in a raw header block; 0 when there is none.
size_t ContentLength(std::string_view head) {
    for (const std::string& line : RawCaptureServer::HeaderLines(head)) {
        constexpr std::string_view name = "content-length:";
        if (line.size() > name.size() && strncasecmp(line.c_str(), name.data(), name.size()) == 0) {
            return std::strtoull(line.c_str() + name.size(), nullptr, 10);
        }
    }
    return 0;
}

void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        data.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

RawCaptureServer::RawCaptureServer(std::string response) : response_(std::move(response)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(listen_fd_, 8) != 0 || ::pipe2(wake_fd_, O_CLOEXEC) != 0) {
        throw std::runtime_error("RawCaptureServer: set-up failed");
    }
    socklen_t len = sizeof(addr);
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

RawCaptureServer::~RawCaptureServer() {
    const char wake = 1;
    (void)!::write(wake_fd_[1], &wake, 1);
    thread_.join();
    ::close(listen_fd_);
    ::close(wake_fd_[0]);
    ::close(wake_fd_[1]);
}

std::string RawCaptureServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void RawCaptureServer::Serve() {
    pollfd waits[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) <= 0 || (waits[1].revents & POLLIN) != 0) return;
    const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return;
    {
        std::lock_guard lock(mutex_);
        accepted_ = true;
    }
    std::string raw;
    bool whole = false;
    for (;;) {
        const size_t headEnd = raw.find(kHeaderEnd);
        if (headEnd != std::string::npos &&
            raw.size() >= headEnd + kHeaderEnd.size() + ContentLength(std::string_view(raw).substr(0, headEnd))) {
            whole = true;
            break;
        }
        pollfd reads[2] = {{conn, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
        if (::poll(reads, 2, kReadTimeoutMs) <= 0 || (reads[1].revents & POLLIN) != 0) break;
        char buffer[4096];
        const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        raw.append(buffer, static_cast<size_t>(n));
    }
    if (whole) WriteAll(conn, response_);
    ::close(conn);
    std::lock_guard lock(mutex_);
    if (whole) request_ = std::move(raw);
    arrived_.notify_all();
}

std::optional<std::string> RawCaptureServer::WaitForRequest(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return request_.has_value(); });
    return request_;
}

bool RawCaptureServer::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::string RawCaptureServer::OkResponse(std::string_view jsonBody) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(jsonBody.size()) + "\r\nConnection: close\r\n\r\n" + std::string(jsonBody);
}

std::vector<std::string> RawCaptureServer::HeaderLines(std::string_view raw) {
    std::vector<std::string> lines;
    const size_t headEnd = raw.find(kHeaderEnd);
    std::string_view head = raw.substr(0, headEnd);
    const size_t firstEnd = head.find("\r\n");
    if (firstEnd == std::string_view::npos) return lines;  // the request line alone
    head.remove_prefix(firstEnd + 2);
    while (!head.empty()) {
        const size_t end = head.find("\r\n");
        lines.emplace_back(head.substr(0, end));
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 2);
    }
    return lines;
}

std::string RawCaptureServer::Body(std::string_view raw) {
    const size_t headEnd = raw.find(kHeaderEnd);
    return headEnd == std::string_view::npos ? std::string() : std::string(raw.substr(headEnd + kHeaderEnd.size()));
}

}  // namespace testsupport
