#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {

// Plays a value from a start to an end over a duration, one frame per UI timer tick.
// Frames follow the UI thread's task clock, so a test clock drives them exactly.
// A looping player swaps start and end at each end and plays again, without end.
// The player may be bound to an owner (a control's weak flag): once the owner is
// gone, no callback runs any more. Destroying or stopping the player cancels its
// timer; a callback may stop, restart or destroy the player safely.
class AnimationPlayer {
public:
    using FrameCallback = std::function<void(int64_t value)>;
    using CompleteCallback = std::function<void()>;
    // Maps the share of the run that has passed (0..1) to the share of the way done.
    using Easing = std::function<double(double)>;

    static constexpr int kDefaultFrameIntervalMs = 10;

    AnimationPlayer() = default;
    ~AnimationPlayer();
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    void SetStartValue(int64_t value) { start_value_ = value; }
    int64_t GetStartValue() const { return start_value_; }
    void SetEndValue(int64_t value) { end_value_ = value; }
    int64_t GetEndValue() const { return end_value_; }
    // Duration of a full run from start to end; 0 or less jumps straight to the end.
    void SetTotalMillSeconds(int ms) { total_ms_ = ms; }
    int GetTotalMillSeconds() const { return total_ms_; }
    // Time between frames (at least 1 ms).
    void SetFrameInterval(int ms) { frame_interval_ms_ = ms < 1 ? 1 : ms; }
    int GetFrameInterval() const { return frame_interval_ms_; }
    void SetReverseLoop(bool loop) { loop_ = loop; }
    bool IsReverseLoop() const { return loop_; }
    // Linear when empty.
    void SetEasing(Easing easing) { easing_ = std::move(easing); }
    // Three-phase motion in place of a fixed duration: the value speeds up at
    // `speed_up_factor` units per ms² over the first `speed_up_ratio` share of the way,
    // keeps the speed it reached, and slows down evenly to rest over the last
    // `speed_down_ratio` share. A run then takes as long as that motion needs for its
    // distance. A factor or speed-up share of 0 or below switches it off.
    void SetSpeedUpRatio(double ratio) { speed_up_ratio_ = ratio; }
    void SetSpeedUpFactor(double factor) { speed_up_factor_ = factor; }
    void SetSpeedDownRatio(double ratio) { speed_down_ratio_ = ratio; }
    bool HasMotion() const { return speed_up_factor_ > 0 && speed_up_ratio_ > 0; }

    void SetCallback(FrameCallback callback) { frame_callback_ = std::move(callback); }
    void SetCompleteCallback(CompleteCallback callback) { complete_callback_ = std::move(callback); }
    void SetOwner(std::weak_ptr<void> owner) {
        owner_ = std::move(owner);
        has_owner_ = true;
    }

    // Plays from the start value to the end value.
    void Start();
    // Plays from the current value to the end value, taking the share of the duration
    // that the remaining distance needs.
    void Continue();
    // Plays from the current value back to the start value the same way (a fade-in
    // broken off by a fade-out turns around where it is).
    void ReverseFromCurrent();
    // Plays from one value to another; the duration is the share of the full run
    // (start to end) that this distance takes.
    void PlayTo(int64_t from, int64_t to) { Run(from, to); }
    // Stops where it is; no completion callback.
    void Stop();

    bool IsPlaying() const { return playing_; }
    int64_t GetCurrentValue() const { return current_; }
    // Where the current run is heading.
    int64_t GetTargetValue() const { return run_to_; }

private:
    void Run(int64_t from, int64_t to);
    void Tick(const std::weak_ptr<int>& token);
    // Emits a value and, at the end of a run, loops or completes. False when the
    // player was stopped, restarted or destroyed by a callback.
    bool Emit(int64_t value, bool at_end, const std::weak_ptr<int>& token);
    bool OwnerGone() const { return has_owner_ && owner_.expired(); }
    int RunDurationMs(int64_t from, int64_t to) const;
    // The three phases of a run over `distance`: their durations (ms) and the top speed.
    struct Motion {
        double up_ms = 0, cruise_ms = 0, down_ms = 0, speed = 0, up_way = 0, cruise_way = 0;
        double TotalMs() const { return up_ms + cruise_ms + down_ms; }
        // The share of the way done after `ms`.
        double WayAt(double ms, double distance) const;
    };
    Motion MotionFor(double distance) const;

    int64_t start_value_ = 0;
    int64_t end_value_ = 0;
    int total_ms_ = 0;
    int frame_interval_ms_ = kDefaultFrameIntervalMs;
    bool loop_ = false;
    Easing easing_;
    double speed_up_ratio_ = 0;
    double speed_up_factor_ = 0;
    double speed_down_ratio_ = 0;
    Motion run_motion_;
    FrameCallback frame_callback_;
    CompleteCallback complete_callback_;
    std::weak_ptr<void> owner_;
    bool has_owner_ = false;

    bool playing_ = false;
    int64_t current_ = 0;
    int64_t run_from_ = 0;
    int64_t run_to_ = 0;
    int run_ms_ = 0;
    int64_t run_start_us_ = 0;
    // One per run: the run's timer is bound to it, and a callback that finds it gone
    // knows the player was stopped, restarted or destroyed meanwhile.
    std::shared_ptr<int> run_token_;
    // Lives as long as the player: tells a caller whether a callback destroyed it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui
