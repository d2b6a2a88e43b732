#pragma once

#include <atomic>
#include <cstdint>

namespace skysdk {

// The life cycle every SDK object goes through. An object refuses calls that do not
// fit its current state; the values are fixed because they appear in log lines.
enum class LifeState : int32_t {
    kIdle = 0,
    kInitialising = 1,
    kReady = 2,
    kStopping = 3,  // also a transfer handle's clean-up
};

// An atomic life-cycle word. Transitions that may race (Init against Init, release
// against a second release) go through Move, a single compare-and-set.
class StateWord {
public:
    LifeState Get() const noexcept { return static_cast<LifeState>(value_.load(std::memory_order_acquire)); }
    bool Is(LifeState s) const noexcept { return Get() == s; }

    // Moves to `to` only when the word holds `from`; returns whether it did.
    bool Move(LifeState from, LifeState to) noexcept {
        auto expected = static_cast<int32_t>(from);
        return value_.compare_exchange_strong(expected, static_cast<int32_t>(to), std::memory_order_acq_rel,
                                              std::memory_order_acquire);
    }

    void Set(LifeState s) noexcept { value_.store(static_cast<int32_t>(s), std::memory_order_release); }

private:
    std::atomic<int32_t> value_{static_cast<int32_t>(LifeState::kIdle)};
};

// Guards an Init: enters initialising from idle, and unless Commit() was called goes
// back to idle when it leaves scope, so that every failure path of Init leaves the
// object ready for another try.
class InitScope {
public:
    explicit InitScope(StateWord& word) noexcept
        : word_(word), entered_(word.Move(LifeState::kIdle, LifeState::kInitialising)) {}
    ~InitScope() {
        if (entered_ && !committed_) word_.Set(LifeState::kIdle);
    }
    InitScope(const InitScope&) = delete;
    InitScope& operator=(const InitScope&) = delete;

    // False when the object was not idle: Init must refuse.
    bool entered() const noexcept { return entered_; }
    void Commit() noexcept {
        committed_ = true;
        word_.Set(LifeState::kReady);
    }

private:
    StateWord& word_;
    bool entered_;
    bool committed_ = false;
};

}  // namespace skysdk
