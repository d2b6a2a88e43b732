#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace nbase {

// The token whose lifetime stands for an owner's. Closures keep only a weak reference
// to it; once it is gone they do nothing.
struct WeakFlag {};

class WeakCallbackBase {
public:
    explicit WeakCallbackBase(std::weak_ptr<WeakFlag> flag) : flag_(std::move(flag)) {}
    bool Expired() const { return flag_.expired(); }
    const std::weak_ptr<WeakFlag>& flag() const { return flag_; }

private:
    std::weak_ptr<WeakFlag> flag_;
};

// A callable that runs `F` only while its owner's flag is alive. When the owner is
// gone the call does nothing (and returns a default value for non-void results).
// The check is as good as the owner's thread discipline: bind a closure to an owner
// only when it runs on the thread that destroys the owner, or to a cancel flag whose
// closure touches nothing the cancelling thread frees.
template <class F>
class WeakCallback : public WeakCallbackBase {
public:
    WeakCallback(std::weak_ptr<WeakFlag> flag, F f) : WeakCallbackBase(std::move(flag)), f_(std::move(f)) {}

    template <class... Args>
    decltype(auto) operator()(Args&&... args) const {
        using R = std::invoke_result_t<const F&, Args&&...>;
        if (Expired()) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return f_(std::forward<Args>(args)...);
    }

private:
    F f_;
};

template <class T>
inline constexpr bool kIsWeakCallback = std::is_base_of_v<WeakCallbackBase, std::decay_t<T>>;

// Base of anything that closures may be bound to weakly (windows, controls, the UI
// thread object): closures made by ToWeakCallback are dropped once the object is gone.
// A copy of an object gets a flag of its own; closures stay with the original.
class SupportWeakCallback {
public:
    SupportWeakCallback() : flag_(std::make_shared<WeakFlag>()) {}
    SupportWeakCallback(const SupportWeakCallback&) : SupportWeakCallback() {}
    SupportWeakCallback& operator=(const SupportWeakCallback&) { return *this; }
    virtual ~SupportWeakCallback() = default;

    std::weak_ptr<WeakFlag> GetWeakFlag() const { return flag_; }

    template <class F>
    WeakCallback<std::decay_t<F>> ToWeakCallback(F&& f) const {
        return WeakCallback<std::decay_t<F>>(flag_, std::forward<F>(f));
    }

private:
    std::shared_ptr<WeakFlag> flag_;
};

// A cancel flag: closures bound to it run until Cancel(); closures bound after a
// Cancel() are live again (a countdown that is stopped and started anew). Safe to
// use from several threads.
class WeakCallbackFlag {
public:
    WeakCallbackFlag() : flag_(std::make_shared<WeakFlag>()) {}
    WeakCallbackFlag(const WeakCallbackFlag&) = delete;
    WeakCallbackFlag& operator=(const WeakCallbackFlag&) = delete;

    // Drops every closure bound so far.
    void Cancel() {
        std::lock_guard lock(mutex_);
        flag_ = std::make_shared<WeakFlag>();
    }

    std::weak_ptr<WeakFlag> GetWeakFlag() const {
        std::lock_guard lock(mutex_);
        return flag_;
    }

    template <class F>
    WeakCallback<std::decay_t<F>> ToWeakCallback(F&& f) const {
        return WeakCallback<std::decay_t<F>>(GetWeakFlag(), std::forward<F>(f));
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<WeakFlag> flag_;
};

}  // namespace nbase
