#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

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
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace sockline_test
