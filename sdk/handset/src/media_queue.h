#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace handset {

// One received packet.
struct Buff {
    enum Type : int {
        kVideoKey = 0,    // a video picture that begins with a parameter set
        kVideoOther = 1,  // any other video picture
        kSound = 2,
    };
    int type = kVideoOther;
    std::vector<uint8_t> data;
    // A picture's stamps (QvFrameTime's fields as far as they are known on arrival).
    int64_t captureUs = 0;
    int64_t sequence = -1;
    int64_t receivedUs = 0;
};

// The packets between the control channel's thread and the phone's decode thread: one
// queue, and a pool of reusable buffers per packet type (key pictures, much larger, have
// their own so that small buffers are not grown for them).
//
// Queue and pools are capped, so a stalled decoder cannot take the process's memory: a
// packet that does not fit first pushes out the oldest queued sound; a picture that still
// does not fit drops the queued video and, unless it is a key picture itself, every picture
// up to the next key picture (nothing between could be decoded). Each such episode is
// logged once.
class MediaQueue {
public:
    static constexpr size_t kDefaultCapBytes = size_t{32} << 20;

    explicit MediaQueue(size_t capBytes = kDefaultCapBytes) : capBytes_(capBytes) {}
    MediaQueue(const MediaQueue&) = delete;
    MediaQueue& operator=(const MediaQueue&) = delete;

    // Copies the packet into a pooled buffer and queues it, then wakes the decode thread.
    // False when the packet was dropped (empty, or the cap's rule above).
    bool Push(int type, const uint8_t* data, size_t length) { return Push(type, data, length, 0, -1, 0); }
    bool Push(int type, const uint8_t* data, size_t length, int64_t captureUs, int64_t sequence, int64_t receivedUs);

    // The decode thread's side. The lock guards the queue; the *Locked calls need it.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mu_); }
    // Waits, without a time limit, until something is queued, `stop` is set (Wake follows
    // setting it) or Wake was called since the last wait.
    void WaitLocked(std::unique_lock<std::mutex>& lock, const std::atomic<bool>& stop);
    bool EmptyLocked() const { return queue_.empty(); }
    const std::shared_ptr<Buff>& FrontLocked() const { return queue_.front(); }
    std::shared_ptr<Buff> PopFrontLocked();
    // Ends the decode thread's wait: for a stop flag set before, or a setting it should see.
    void Wake();

    // A buffer that is done with goes back to the pool of its type.
    void GiveBack(std::shared_ptr<Buff> buff);
    // Releases every queued packet.
    void Clear();
    // Frees the pools' buffers.
    void ClearPools();

    size_t QueuedBytes() const;
    size_t QueuedCount() const;

private:
    struct Pool {
        std::mutex mu;
        std::deque<std::shared_ptr<Buff>> buffs;
    };

    std::shared_ptr<Buff> Take(int type, size_t length);
    // Drops queued packets the predicate picks, oldest first, until `need` more bytes fit
    // (all of them with need 0). Under the queue lock.
    template <typename Pick>
    void DropLocked(Pick pick, size_t need, std::vector<std::shared_ptr<Buff>>& dropped);
    bool FitsLocked(size_t length) const { return queuedBytes_ + length <= capBytes_; }
    void NoteOverflowLocked();

    const size_t capBytes_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Buff>> queue_;
    size_t queuedBytes_ = 0;
    bool woken_ = false;          // Wake was called since the last wait
    bool droppingVideo_ = false;  // until the next key picture
    bool overflowing_ = false;    // an episode is under way (and was logged)

    std::array<Pool, 3> pools_;
    std::atomic<size_t> pooledBytes_{0};
};

}  // namespace handset
