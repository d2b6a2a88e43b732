#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// A real HTTP or HTTPS server on an ephemeral loopback port, run on its own thread.
// Register handlers on server() before Start(). HTTPS uses TestPki's server certificate,
// so clients verify it against TestPki::Get().ca_file.
class HttpServer {
public:
    enum class Scheme { kHttp, kHttps };

    explicit HttpServer(Scheme scheme = Scheme::kHttp);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    httplib::Server& server() { return *server_; }
    // Binds 127.0.0.1 on a free port and returns once the server accepts connections.
    void Start();
    void Stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" or "https://localhost:<port>" (the name the certificate carries).
    std::string base_url() const;
    std::string Url(std::string_view path) const { return base_url() + std::string(path); }

private:
    Scheme scheme_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// A TCP listener on loopback that accepts connections and reads what they send but never
// answers: a stalled peer. Connections are closed on Stop or destruction.
class StallServer {
public:
    StallServer();
    ~StallServer();
    int port() const { return port_; }
    std::string Url(std::string_view path = "/") const;
    // How many connections were accepted so far.
    int accepted() const { return accepted_.load(); }
    void Stop();

private:
    int listen_fd_ = -1;
    int wake_fd_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// A loopback listener whose queue of waiting connections is full, so the system drops the
// handshake of any further connection: a connect to it stays pending (SYN sent, no answer)
// for as long as the listener lives.
class PendingConnectServer {
public:
    PendingConnectServer();
    ~PendingConnectServer();
    int port() const { return port_; }
    std::string Url(std::string_view path = "/") const;
    // Whether some socket of this machine is waiting for this listener's answer.
    bool HasPendingConnect() const;

private:
    int listen_fd_ = -1;
    int filler_fd_ = -1;
    int port_ = 0;
};

// A loopback port where nothing listens (connections are refused).
int RefusedPort();

}  // namespace testsupport
