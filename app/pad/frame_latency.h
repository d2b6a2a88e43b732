#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "handset/handset.h"

// The last `capacity` samples of one delay (microseconds), with percentiles by nearest rank:
// the p-th percentile of n samples is the ceil(p / 100 * n)-th smallest.
class LatencyWindow {
public:
    explicit LatencyWindow(size_t capacity);

    void Add(int64_t us);
    size_t Count() const { return filled_; }
    // 0 when empty; p in (0, 100].
    int64_t Percentile(double p) const;
    int64_t Median() const { return Percentile(50); }
    int64_t P90() const { return Percentile(90); }

private:
    std::vector<int64_t> samples_;
    size_t next_ = 0;
    size_t filled_ = 0;
};

// One window's glass-to-glass record: from the phone's capture stamp to the decoded picture
// and to the picture on the window's surface, over the last frames. Pictures without a
// capture stamp are left out. Thread-safe: decoding and presenting run on different threads.
//
// With SKYLET_GLASS_LOG set (to anything but "0") it writes the figures to the log every
// kLogEvery presented frames.
class GlassToGlass {
public:
    static constexpr size_t kWindowFrames = 120;  // 4 s at 30 frames a second
    static constexpr size_t kLogEvery = 150;

    struct Summary {
        size_t decoded = 0;  // samples in each window
        size_t presented = 0;
        int64_t decodedMedianUs = 0;
        int64_t decodedP90Us = 0;
        int64_t presentedMedianUs = 0;
        int64_t presentedP90Us = 0;
    };

    explicit GlassToGlass(size_t frames = kWindowFrames);

    void Decoded(const handset::QvFrameTime& time);
    void Presented(const handset::QvFrameTime& time, int64_t presentedUs);
    Summary Get() const;
    // The capture stamp of the last picture presented (0 before one).
    handset::QvFrameTime LastPresented() const;

    static bool LogEnabled();

    // Called with each stamped picture as it is presented (on the presenting thread, under the
    // record's lock: it must be short and must not call back into the record). For benches that
    // follow single frames; null removes it.
    using PresentedHook = std::function<void(const handset::QvFrameTime& time, int64_t presentedUs)>;
    void SetPresentedHook(PresentedHook hook);

private:
    mutable std::mutex mu_;
    LatencyWindow decoded_;
    LatencyWindow presented_;
    handset::QvFrameTime lastPresented_;
    size_t sinceLog_ = 0;
    PresentedHook presentedHook_;
    const bool log_;
};
