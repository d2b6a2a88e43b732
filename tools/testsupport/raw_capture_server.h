#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// A plain-HTTP listener on a loopback port that takes exactly one request, keeps its raw
// bytes and answers it with a canned response, then closes the connection. For checks a
// parsed request cannot make, such as the order of the header lines as they were sent.
class RawCaptureServer {
public:
    // `response`: the whole answer as it goes on the wire.
    explicit RawCaptureServer(std::string response = OkResponse(R"({"code":200,"msg":"OK"})"));
    ~RawCaptureServer();
    RawCaptureServer(const RawCaptureServer&) = delete;
    RawCaptureServer& operator=(const RawCaptureServer&) = delete;

    int port() const { return port_; }
    std::string Url(std::string_view path = "/") const;

    // The request as received (request line, header lines, blank line, body), once it has
    // come in whole; none when it did not within `timeout`.
    std::optional<std::string> WaitForRequest(std::chrono::milliseconds timeout);
    // Whether a connection was accepted at all.
    bool accepted() const;

    // "HTTP/1.1 200 OK" with a JSON body and its length.
    static std::string OkResponse(std::string_view jsonBody);
    // The header lines of a raw request, in order, without the request line.
    static std::vector<std::string> HeaderLines(std::string_view raw);
    // The body of a raw request (what follows the blank line).
    static std::string Body(std::string_view raw);

private:
    void Serve();

    const std::string response_;
    int listen_fd_ = -1;
    int wake_fd_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    bool accepted_ = false;
    std::optional<std::string> request_;
    std::thread thread_;
};

}  // namespace testsupport
