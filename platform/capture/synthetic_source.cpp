#include "capture/synthetic_source.h"

#include <algorithm>
#include <chrono>

namespace capture {

SyntheticSource::SyntheticSource(const CaptureFrameDesc& desc, int rate) : desc_(desc), rate_(rate) {}

SyntheticSource::~SyntheticSource() {
    std::unique_lock l(core_->mu);
    std::thread thread = Halt();
    l.unlock();
    Finish(std::move(thread));
}

std::thread SyntheticSource::Halt() {
    core_->running = false;
    ++core_->generation;
    core_->notify.reset();
    core_->wake.notify_all();
    return std::move(thread_);
}

void SyntheticSource::Finish(std::thread thread) {
    if (!thread.joinable()) return;
    // Called from inside a frame call: the frame under way is the thread's last.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

int SyntheticSource::Start(std::shared_ptr<ICaptureNotify> notify) {
    if (!notify) return -1;
    std::unique_lock l(core_->mu);
    core_->notify = notify;
    if (core_->running) return 0;          // the running thread delivers to the new notify from its next frame
    std::thread old = std::move(thread_);  // one stopped from inside its own frame call
    core_->running = true;
    thread_ = std::thread(&SyntheticSource::Run, core_, weak_from_this(), ++core_->generation, rate_);
    l.unlock();
    Finish(std::move(old));
    return 0;
}

int SyntheticSource::Stop(std::shared_ptr<ICaptureNotify> notify) {
    std::unique_lock l(core_->mu);
    if (!core_->running || !notify || core_->notify.lock() != notify) return -1;
    std::thread thread = Halt();
    l.unlock();
    Finish(std::move(thread));
    return 0;
}

std::shared_ptr<CaptureFrameDesc> SyntheticSource::Describe(const uint8_t* data, int size) {
    if (!data || size <= 0) return nullptr;
    return std::make_shared<CaptureFrameDesc>(desc_);
}

void SyntheticSource::Run(std::shared_ptr<Core> core, std::weak_ptr<SyntheticSource> source, uint64_t generation,
                          int rate) {
    const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
    auto due = std::chrono::steady_clock::now();
    std::vector<uint8_t> frame;
    for (uint64_t index = 0;; ++index) {
        std::shared_ptr<ICaptureNotify> notify;
        {
            std::unique_lock l(core->mu);
            const bool ended =
                core->wake.wait_until(l, due, [&] { return !core->running || core->generation != generation; });
            if (ended) return;
            notify = core->notify.lock();
        }
        // A late frame does not make the next ones come in a burst.
        due = std::max(due + period, std::chrono::steady_clock::now());
        std::shared_ptr<SyntheticSource> self = source.lock();
        if (!self) return;
        if (!notify) continue;
        {
            std::lock_guard l(self->make_);
            if (!self->Make(index, &frame)) continue;
        }
        // Without the lock, so that the call may stop (or drop) this source.
        notify->OnCaptureData(self, frame.data(), static_cast<int>(frame.size()));
    }
}

}  // namespace capture
