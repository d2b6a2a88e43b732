#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace wirelane_test {

// A small websocket server on loopback that plays the phone's access point: it answers
// auth and play, echoes delay probes and records every frame it receives. The request
// path chooses misbehaviour: "/auth-fail" and "/play-fail" refuse with code 7.
class PhonePeer {
public:
    struct Frame {
        uint32_t type;
        std::string payload;
        int connection;  // 1 for the first accepted connection, and so on
    };

    PhonePeer();
    ~PhonePeer();

    std::string Url(const std::string& path = "/") const;

    // Whether delay probes are echoed at once (the default).
    std::atomic<bool> echo{true};

    // Frames sent to the most recent connection (from any thread).
    void SendFrame(uint32_t type, const std::string& payload);
    void SendMessage(const std::string& bytes, bool binary = true);

    // Waits for the count-th received frame of a type (1-based); nullptr on time-out.
    const Frame* WaitFrame(uint32_t type, int count = 1,
                           std::chrono::milliseconds timeout = std::chrono::seconds(4));
    int CountFrames(uint32_t type);
    int connections() const { return connections_.load(); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<int> connections_{0};
};

// Payload builders for what the peer sends.
std::string AuthRes(int code, const char* msg);
std::string PlayRes(int code, const char* msg);

}  // namespace wirelane_test
