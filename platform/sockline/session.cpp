#include "sockline/session.h"

#include "sockline/service.h"

namespace sockline::detail {

void Session::Deliver(const char* data, size_t n, bool binary) {
    auto handle = handle_.lock();
    if (!handle) return;
    if (auto notic = cfg_.notic.lock()) {
        notic->OnWSRecv(handle, data, n, binary ? kFrameBinary : kFrameText);
    }
}

void Session::Opened() {
    {
        std::lock_guard l(qmu_);
        open_ = true;
    }
    auto handle = handle_.lock();
    auto notic = cfg_.notic.lock();
    if (handle && notic) notic->OnWSStatus(handle, kEventOpen, 0);
}

void Session::Finish(int value) {
    if (finished_) return;
    finished_ = true;
    {
        std::lock_guard l(qmu_);
        open_ = false;
        queue_.clear();
        queued_bytes_ = 0;
    }
    // Detach first, so that the closed callback may add the handle again.
    svc_->Remove(key_, this);
    auto handle = handle_.lock();
    if (!handle) return;
    handle->Detach(this);
    if (auto notic = cfg_.notic.lock()) notic->OnWSStatus(handle, kEventClosed, value);
}

int Session::Send(std::shared_ptr<std::vector<char>> buf, int frameType, bool withHead) {
    size_t offset = withHead ? kSendHeadLen : 0;
    if (!buf || buf->size() < offset || (frameType != kFrameBinary && frameType != kFrameText))
        return -1;
    size_t bytes = buf->size() - offset;
    {
        std::lock_guard l(qmu_);
        if (!open_ || queued_bytes_ + bytes > svc_->options().maxQueuedBytes) return -1;
        const uint64_t seq = sent_.load(std::memory_order_relaxed) + 1;
        queue_.push_back({std::move(buf), offset, frameType == kFrameBinary, seq});
        sent_.store(seq, std::memory_order_release);
        queued_bytes_ += bytes;
    }
    asio::post(svc_->io(), [self = shared_from_this()] { self->WriteNext(); });
    // A prompt connection's message (a touch on a shown phone) does not wait for the batch.
    if (watched_.load(std::memory_order_relaxed)) svc_->loop().Wake();
    return 0;
}

asio::io_context& Session::io() { return svc_->io(); }

}  // namespace sockline::detail
