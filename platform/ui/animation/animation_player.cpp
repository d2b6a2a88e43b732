#include "ui/animation/animation_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "ui/base/task_clock.h"
#include "ui/core/timer_manager.h"

namespace ui {

namespace {

int64_t NowUs() { return nbase::TaskClock::now().time_since_epoch().count(); }

}  // namespace

AnimationPlayer::~AnimationPlayer() { run_token_.reset(); }

void AnimationPlayer::Start() { Run(start_value_, end_value_); }

void AnimationPlayer::Continue() { Run(current_, end_value_); }

void AnimationPlayer::ReverseFromCurrent() { Run(current_, start_value_); }

void AnimationPlayer::Stop() {
    playing_ = false;
    run_token_.reset();
}

AnimationPlayer::Motion AnimationPlayer::MotionFor(double distance) const {
    Motion m;
    if (distance <= 0) return m;
    const double up_share = std::min(speed_up_ratio_, 1.0);
    const double down_share = std::clamp(speed_down_ratio_, 0.0, 1.0 - up_share);
    const double a = speed_up_factor_;
    m.up_way = up_share * distance;
    m.speed = std::sqrt(2 * a * m.up_way);
    m.up_ms = m.speed / a;
    m.cruise_way = distance * (1.0 - up_share - down_share);
    m.cruise_ms = m.cruise_way / m.speed;
    m.down_ms = 2 * (distance * down_share) / m.speed;
    return m;
}

double AnimationPlayer::Motion::WayAt(double ms, double distance) const {
    if (distance <= 0 || ms >= TotalMs()) return 1.0;
    double way;
    if (ms < up_ms) {
        way = speed / up_ms * ms * ms / 2;
    } else if (ms < up_ms + cruise_ms) {
        way = up_way + speed * (ms - up_ms);
    } else {
        const double t = ms - up_ms - cruise_ms;
        way = up_way + cruise_way + speed * t - speed / down_ms * t * t / 2;
    }
    return std::clamp(way / distance, 0.0, 1.0);
}

int AnimationPlayer::RunDurationMs(int64_t from, int64_t to) const {
    if (HasMotion()) {
        const double ms = std::ceil(MotionFor(static_cast<double>(std::llabs(to - from))).TotalMs());
        return ms < 1 ? 0 : static_cast<int>(std::min(ms, 86400000.0));
    }
    if (total_ms_ <= 0) return 0;
    const int64_t full = std::llabs(end_value_ - start_value_);
    if (full == 0) return total_ms_;
    const int64_t part = std::llabs(to - from);
    // Rounded up, so that a short way left still takes at least a frame.
    return static_cast<int>((static_cast<int64_t>(total_ms_) * part + full - 1) / full);
}

void AnimationPlayer::Run(int64_t from, int64_t to) {
    run_token_ = std::make_shared<int>(0);
    std::weak_ptr<int> token = run_token_;
    playing_ = true;
    current_ = from;
    run_from_ = from;
    run_to_ = to;
    run_ms_ = RunDurationMs(from, to);
    run_motion_ = HasMotion() ? MotionFor(static_cast<double>(std::llabs(to - from))) : Motion{};
    run_start_us_ = NowUs();
    if (OwnerGone()) {
        Stop();
        return;
    }
    bool timed = run_ms_ > 0 && TimerManager::GetInstance()->AddCancelableTimer(
                                     token, [this, token] { Tick(token); }, static_cast<unsigned>(frame_interval_ms_));
    if (!timed) {
        // Nothing to wait for (no duration, or no UI thread to time it): land on the end
        // at once. A loop cannot run without time, so it ends here too.
        const bool loop = loop_;
        loop_ = false;
        std::weak_ptr<int> alive = alive_;
        Emit(to, true, token);
        if (!alive.expired()) loop_ = loop;
    }
}

void AnimationPlayer::Tick(const std::weak_ptr<int>& token) {
    // The timer is bound to the token, so `this` is alive here.
    if (OwnerGone()) {
        Stop();
        return;
    }
    const int64_t elapsed_us = NowUs() - run_start_us_;
    const int64_t run_us = static_cast<int64_t>(run_ms_) * 1000;
    if (elapsed_us >= run_us) {
        Emit(run_to_, true, token);
        return;
    }
    double share = static_cast<double>(elapsed_us) / static_cast<double>(run_us);
    if (HasMotion()) {
        share = run_motion_.WayAt(static_cast<double>(elapsed_us) / 1000.0, static_cast<double>(std::llabs(run_to_ - run_from_)));
    } else if (easing_) {
        share = std::clamp(easing_(share), 0.0, 1.0);
    }
    const double value = static_cast<double>(run_from_) + static_cast<double>(run_to_ - run_from_) * share;
    Emit(static_cast<int64_t>(std::llround(value)), false, token);
}

bool AnimationPlayer::Emit(int64_t value, bool at_end, const std::weak_ptr<int>& token) {
    current_ = value;
    if (frame_callback_) {
        // A copy: the callback may replace itself or destroy the player.
        FrameCallback callback = frame_callback_;
        callback(value);
        if (token.expired()) return false;
    }
    if (!at_end) return true;
    if (loop_) {
        Run(run_to_, run_to_ == end_value_ ? start_value_ : end_value_);
        return false;
    }
    playing_ = false;
    run_token_.reset();
    if (complete_callback_) {
        CompleteCallback callback = complete_callback_;
        callback();
    }
    return false;
}

}  // namespace ui
