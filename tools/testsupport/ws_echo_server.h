#pragma once

#include <string>

#include "os/process.h"

namespace testsupport {

// An independent websocket peer on an ephemeral loopback port (python3-websockets in a
// child process). It greets every connection with the text message "hello", echoes each
// message with its type, and answers the text "frag:<n>" with one binary message of n
// fragments of 1000 bytes 'x'. The child ends with the object.
class WsEchoServer {
public:
    WsEchoServer();
    ~WsEchoServer();
    WsEchoServer(const WsEchoServer&) = delete;
    WsEchoServer& operator=(const WsEchoServer&) = delete;

    int port() const { return port_; }
    // "ws://127.0.0.1:<port><path>"
    std::string Url(const std::string& path = "/") const;

private:
    void Shutdown();

    os::Process process_;
    int port_ = 0;
};

}  // namespace testsupport
