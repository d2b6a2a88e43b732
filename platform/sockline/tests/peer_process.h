#pragma once

#include <string>
#include <vector>

#include "os/process.h"

namespace sockline_test {

// The python websocket peer (ws_peer.py) as a child process on a free loopback port.
class PyPeer {
public:
    explicit PyPeer(const std::vector<std::string>& extraArgs = {});
    ~PyPeer();
    PyPeer(const PyPeer&) = delete;
    PyPeer& operator=(const PyPeer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& scheme, const std::string& path) const;

private:
    os::Process process_;
    int port_ = 0;
};

}  // namespace sockline_test
