#include "peer_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>

namespace sockline_test {

PyPeer::PyPeer(const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {(std::filesystem::path(SOCKLINE_TEST_DIR) / "ws_peer.py").string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    os::SpawnOptions options;
    options.output = os::ChildOutput::kPipe;
    // Debian's interpreter: the one that has python3-websockets.
    process_ = os::Process::Spawn("/usr/bin/python3", args, options);
    if (!process_.started()) {
        ADD_FAILURE() << "cannot start the python peer";
        return;
    }
    // The first line is the port; give the interpreter a few seconds to start.
    const auto line = process_.ReadLine(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    port_ = line ? std::atoi(line->c_str()) : 0;
    if (port_ <= 0) ADD_FAILURE() << "the python peer did not report its port";
}

PyPeer::~PyPeer() {
    process_.Signal(SIGTERM);
    process_.Wait();
}

std::string PyPeer::Url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace sockline_test
