#include "pad/frame_latency.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/util/core_log.h"

namespace {

constexpr int kInfoLevel = 20;

}  // namespace

LatencyWindow::LatencyWindow(size_t capacity) : samples_(std::max<size_t>(capacity, 1)) {}

void LatencyWindow::Add(int64_t us) {
    samples_[next_] = us;
    next_ = (next_ + 1) % samples_.size();
    filled_ = std::min(filled_ + 1, samples_.size());
}

int64_t LatencyWindow::Percentile(double p) const {
    if (filled_ == 0) return 0;
    std::vector<int64_t> sorted(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(filled_));
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(filled_));
    const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(filled_))) - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
    return sorted[index];
}

GlassToGlass::GlassToGlass(size_t frames) : decoded_(frames), presented_(frames), log_(LogEnabled()) {}

bool GlassToGlass::LogEnabled() {
    const char* value = std::getenv("SKYLET_GLASS_LOG");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

void GlassToGlass::Decoded(const handset::QvFrameTime& time) {
    if (time.captureUs == 0 || time.decodedUs == 0) return;
    std::lock_guard lock(mu_);
    decoded_.Add(time.decodedUs - time.captureUs);
}

void GlassToGlass::Presented(const handset::QvFrameTime& time, int64_t presentedUs) {
    if (time.captureUs == 0) return;
    Summary summary;
    {
        std::lock_guard lock(mu_);
        presented_.Add(presentedUs - time.captureUs);
        lastPresented_ = time;
        if (presentedHook_) presentedHook_(time, presentedUs);
        if (!log_ || ++sinceLog_ < kLogEvery) return;
        sinceLog_ = 0;
    }
    summary = Get();
    CoreLog(kInfoLevel,
            "glass to glass over %zu frames: capture->decoded median %.1f ms p90 %.1f ms; capture->presented median "
            "%.1f ms p90 %.1f ms",
            summary.presented, summary.decodedMedianUs / 1000.0, summary.decodedP90Us / 1000.0,
            summary.presentedMedianUs / 1000.0, summary.presentedP90Us / 1000.0);
}

void GlassToGlass::SetPresentedHook(PresentedHook hook) {
    std::lock_guard lock(mu_);
    presentedHook_ = std::move(hook);
}

GlassToGlass::Summary GlassToGlass::Get() const {
    std::lock_guard lock(mu_);
    Summary s;
    s.decoded = decoded_.Count();
    s.presented = presented_.Count();
    s.decodedMedianUs = decoded_.Median();
    s.decodedP90Us = decoded_.P90();
    s.presentedMedianUs = presented_.Median();
    s.presentedP90Us = presented_.P90();
    return s;
}

handset::QvFrameTime GlassToGlass::LastPresented() const {
    std::lock_guard lock(mu_);
    return lastPresented_;
}
