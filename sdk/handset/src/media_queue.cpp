#include "media_queue.h"

#include <cstring>

#include "handset_log.h"

namespace handset {

std::shared_ptr<Buff> MediaQueue::Take(int type, size_t length) {
    Pool& pool = pools_[type];
    std::shared_ptr<Buff> buff;
    {
        std::lock_guard lock(pool.mu);
        if (!pool.buffs.empty()) {
            buff = std::move(pool.buffs.front());
            pool.buffs.pop_front();
        }
    }
    if (buff) {
        pooledBytes_ -= buff->data.capacity();
    } else {
        buff = std::make_shared<Buff>();
        buff->data.reserve(length);
    }
    buff->type = type;
    return buff;
}

void MediaQueue::GiveBack(std::shared_ptr<Buff> buff) {
    if (!buff) return;
    const size_t bytes = buff->data.capacity();
    // A pool past the cap frees the buffer instead: the pools only save allocations.
    if (pooledBytes_.load() + bytes > capBytes_) return;
    pooledBytes_ += bytes;
    Pool& pool = pools_[buff->type];
    std::lock_guard lock(pool.mu);
    pool.buffs.push_back(std::move(buff));
}

template <typename Pick>
void MediaQueue::DropLocked(Pick pick, size_t need, std::vector<std::shared_ptr<Buff>>& dropped) {
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (need != 0 && FitsLocked(need)) return;
        if (!pick(**it)) {
            ++it;
            continue;
        }
        queuedBytes_ -= (*it)->data.size();
        dropped.push_back(std::move(*it));
        it = queue_.erase(it);
    }
}

void MediaQueue::NoteOverflowLocked() {
    if (overflowing_) return;
    overflowing_ = true;
    HANDSET_LOG(skysdk::kLogWarning,
                "media queue full[%zu bytes]; dropping video up to the next key picture and the oldest sound",
                queuedBytes_);
}

bool MediaQueue::Push(int type, const uint8_t* data, size_t length, int64_t captureUs, int64_t sequence,
                      int64_t receivedUs) {
    // An empty packet carries nothing, and would make a decoder drain for good.
    if (data == nullptr || length == 0 || type < Buff::kVideoKey || type > Buff::kSound) return false;
    const bool video = type != Buff::kSound;
    auto isVideo = [](const Buff& b) { return b.type != Buff::kSound; };
    auto isSound = [](const Buff& b) { return b.type == Buff::kSound; };

    std::shared_ptr<Buff> buff;
    if (length <= capBytes_) {
        buff = Take(type, length);
        buff->data.assign(data, data + length);
        buff->captureUs = captureUs;
        buff->sequence = sequence;
        buff->receivedUs = receivedUs;
    }

    std::vector<std::shared_ptr<Buff>> dropped;
    bool queued = false;
    {
        std::lock_guard lock(mu_);
        if (!buff) {
            NoteOverflowLocked();
            if (video) droppingVideo_ = true;
        } else if (video && droppingVideo_ && type != Buff::kVideoKey) {
            dropped.push_back(std::move(buff));
        } else {
            bool dropping = false;
            if (!FitsLocked(length)) {
                NoteOverflowLocked();
                dropping = true;
                DropLocked(isSound, length, dropped);
                if (video && !FitsLocked(length)) {
                    DropLocked(isVideo, 0, dropped);
                    if (type != Buff::kVideoKey) droppingVideo_ = true;
                }
            }
            if (type == Buff::kVideoKey) droppingVideo_ = false;
            if (video && droppingVideo_) {
                dropped.push_back(std::move(buff));
            } else if (!FitsLocked(length)) {
                // Nothing else can go; a picture lost here takes its successors with it.
                if (video) droppingVideo_ = true;
                dropped.push_back(std::move(buff));
            } else {
                queuedBytes_ += length;
                queue_.push_back(std::move(buff));
                queued = true;
                if (!dropping && !droppingVideo_) overflowing_ = false;
            }
        }
    }
    for (auto& b : dropped) GiveBack(std::move(b));
    if (queued) cv_.notify_all();
    return queued;
}

void MediaQueue::WaitLocked(std::unique_lock<std::mutex>& lock, const std::atomic<bool>& stop) {
    cv_.wait(lock, [&] { return woken_ || stop.load() || !queue_.empty(); });
    woken_ = false;
}

void MediaQueue::Wake() {
    {
        // Under the lock, so a waiter that has just found nothing to do cannot miss it.
        std::lock_guard lock(mu_);
        woken_ = true;
    }
    cv_.notify_all();
}

std::shared_ptr<Buff> MediaQueue::PopFrontLocked() {
    auto buff = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= buff->data.size();
    return buff;
}

void MediaQueue::Clear() {
    std::deque<std::shared_ptr<Buff>> released;
    {
        std::lock_guard lock(mu_);
        released.swap(queue_);
        queuedBytes_ = 0;
        droppingVideo_ = false;
        overflowing_ = false;
    }
}

void MediaQueue::ClearPools() {
    for (Pool& pool : pools_) {
        std::deque<std::shared_ptr<Buff>> released;
        {
            std::lock_guard lock(pool.mu);
            released.swap(pool.buffs);
        }
        for (const auto& b : released) pooledBytes_ -= b->data.capacity();
    }
}

size_t MediaQueue::QueuedBytes() const {
    std::lock_guard lock(mu_);
    return queuedBytes_;
}

size_t MediaQueue::QueuedCount() const {
    std::lock_guard lock(mu_);
    return queue_.size();
}

}  // namespace handset
