#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "codec/codec_interface.h"

namespace soundsink {

// The packets that wait to be played, bounded in number: a packet beyond the bound pushes
// the oldest out. Filled by the decoding thread, read by the output's thread.
class PacketQueue {
public:
    PacketQueue(int channels, int maxPackets) : channels_(channels), maxPackets_(maxPackets) {}

    // False (and nothing kept) for a packet not in float samples of the queue's channels.
    bool Push(std::shared_ptr<codec_interface::CAudioDecodeOutParam> packet);
    // Fills `frames` frames (all channels) from the front, silence where nothing waits.
    // Returns the frames that came from packets.
    int Fill(float* out, int frames);
    void Clear();

    int64_t played() const;   // frames taken from packets so far
    int64_t dropped() const;  // packets pushed out unplayed

private:
    const int channels_;
    const size_t maxPackets_;
    mutable std::mutex mu_;
    std::deque<std::shared_ptr<codec_interface::CAudioDecodeOutParam>> packets_;
    size_t block_ = 0;   // in the front packet
    size_t offset_ = 0;  // bytes into that block
    int64_t played_ = 0;
    int64_t dropped_ = 0;
};

}  // namespace soundsink
