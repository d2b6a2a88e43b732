#include "sinks/packet_queue.h"

#include <algorithm>
#include <cstring>

namespace soundsink {

bool PacketQueue::Push(std::shared_ptr<codec_interface::CAudioDecodeOutParam> packet) {
    if (!packet || packet->sampleFormat != codec_interface::kSampleFloat || packet->channels != channels_ ||
        packet->count <= 0)
        return false;
    std::lock_guard l(mu_);
    packets_.push_back(std::move(packet));
    while (packets_.size() > maxPackets_) {
        packets_.pop_front();
        block_ = offset_ = 0;
        ++dropped_;
    }
    return true;
}

int PacketQueue::Fill(float* out, int frames) {
    const size_t frameBytes = sizeof(float) * size_t(channels_);
    size_t want = size_t(frames) * frameBytes, done = 0;
    auto* dst = reinterpret_cast<uint8_t*>(out);
    std::lock_guard l(mu_);
    while (done < want && !packets_.empty()) {
        const auto& packet = *packets_.front();
        if (block_ >= size_t(std::min(packet.count, codec_interface::kMaxAudioBlocks))) {
            packets_.pop_front();
            block_ = offset_ = 0;
            continue;
        }
        const auto& b = packet.blocks[block_];
        const size_t left = size_t(std::max(b.size, 0)) - std::min(offset_, size_t(std::max(b.size, 0)));
        const size_t n = std::min(left, want - done);
        if (n) std::memcpy(dst + done, b.data + offset_, n);
        done += n;
        offset_ += n;
        if (offset_ >= size_t(std::max(b.size, 0))) {
            ++block_;
            offset_ = 0;
        }
    }
    std::memset(dst + done, 0, want - done);
    played_ += int64_t(done / frameBytes);
    return int(done / frameBytes);
}

void PacketQueue::Clear() {
    std::lock_guard l(mu_);
    packets_.clear();
    block_ = offset_ = 0;
}

int64_t PacketQueue::played() const {
    std::lock_guard l(mu_);
    return played_;
}

int64_t PacketQueue::dropped() const {
    std::lock_guard l(mu_);
    return dropped_;
}

}  // namespace soundsink
