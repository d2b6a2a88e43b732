#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace nbase {

// The token whose lifetime stands for an owner's. Closures keep only a weak reference
// to it; once it is gone they do nothing. `thread` is the owner's thread, the only one its
// closures may run on (none for a cancel flag, whose closures run anywhere).
struct WeakFlag {
    std::atomic<std::thread::id> thread{};
};

class WeakCallbackBase {
public:
    explicit WeakCallbackBase(std::weak_ptr<WeakFlag> flag) : flag_(std::move(flag)) {}
    bool Expired() const { return flag_.expired(); }
    const std::weak_ptr<WeakFlag>& flag() const { return flag_; }

protected:
    // A closure bound to an owner is only as safe as the check before it runs: the owner
    // must not go while it runs, which holds when both happen on the owner's thread. A
    // build with assertions ends the program when one runs on another thread.
    void CheckThread() const {
#ifndef NDEBUG
        const std::shared_ptr<WeakFlag> flag = flag_.lock();
        const std::thread::id owner = flag ? flag->thread.load() : std::thread::id();
        if (owner != std::thread::id() && owner != std::this_thread::get_id()) {
            std::fprintf(stderr, "a weak callback bound to an owner ran off the owner's thread\n");
            std::abort();
        }
#endif
    }

private:
    std::weak_ptr<WeakFlag> flag_;
};

// A callable that runs `F` only while its owner's flag is alive. When the owner is
// gone the call does nothing (and returns a default value for non-void results).
// The check is as good as the owner's thread discipline: a closure bound to an owner runs
// on the owner's thread (checked in a build with assertions); one that runs elsewhere is
// bound with ToCrossThreadCallback, or to a cancel flag whose closure touches nothing the
// cancelling thread frees.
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
        CheckThread();
        return f_(std::forward<Args>(args)...);
    }

private:
    F f_;
};

template <class T>
inline constexpr bool kIsWeakCallback = std::is_base_of_v<WeakCallbackBase, std::decay_t<T>>;

// What keeps an owner alive for the closures of it that run on other threads: each call
// enters it for its length, and the owner's destruction (Invalidate) waits until the calls
// running have left, after which no call starts.
class CrossThreadFlag {
public:
    bool Enter() {
        std::lock_guard lock(mutex_);
        if (!alive_) return false;
        ++running_;
        return true;
    }
    void Leave() {
        std::lock_guard lock(mutex_);
        if (--running_ == 0) left_.notify_all();
    }
    // Never from inside one of the owner's own cross-thread closures: it would wait for itself.
    void Invalidate() {
        std::unique_lock lock(mutex_);
        alive_ = false;
        left_.wait(lock, [this] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable left_;
    bool alive_ = true;
    int running_ = 0;
};

// A callable for any thread that runs `F` while its owner lives, and keeps the owner from
// going until `F` has returned. Once the owner is going the call does nothing (and returns
// a default value for non-void results).
template <class F>
class CrossThreadCallback {
public:
    CrossThreadCallback(std::shared_ptr<CrossThreadFlag> flag, F f) : flag_(std::move(flag)), f_(std::move(f)) {}

    template <class... Args>
    decltype(auto) operator()(Args&&... args) const {
        using R = std::invoke_result_t<const F&, Args&&...>;
        if (!flag_->Enter()) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        struct Leave {
            CrossThreadFlag& flag;
            ~Leave() { flag.Leave(); }
        } leave{*flag_};
        return f_(std::forward<Args>(args)...);
    }

private:
    std::shared_ptr<CrossThreadFlag> flag_;
    F f_;
};

// Base of anything that closures may be bound to weakly (windows, controls, the UI
// thread object): closures made by ToWeakCallback are dropped once the object is gone.
// A copy of an object gets a flag of its own; closures stay with the original.
//
// The object's thread is the one that made it (AdoptCurrentThread moves it): closures made
// by ToWeakCallback run there. Closures that run on other threads are made by
// ToCrossThreadCallback; an object that makes any must call InvalidateCrossThreadCallbacks
// first thing in its own destructor, before the members those closures use are gone.
class SupportWeakCallback {
public:
    SupportWeakCallback() : flag_(NewFlag()) {}
    SupportWeakCallback(const SupportWeakCallback&) : SupportWeakCallback() {}
    SupportWeakCallback& operator=(const SupportWeakCallback&) { return *this; }
    virtual ~SupportWeakCallback() { InvalidateCrossThreadCallbacks(); }

    std::weak_ptr<WeakFlag> GetWeakFlag() const { return flag_; }

    template <class F>
    WeakCallback<std::decay_t<F>> ToWeakCallback(F&& f) const {
        return WeakCallback<std::decay_t<F>>(flag_, std::forward<F>(f));
    }

    template <class F>
    CrossThreadCallback<std::decay_t<F>> ToCrossThreadCallback(F&& f) const {
        return CrossThreadCallback<std::decay_t<F>>(cross_thread_, std::forward<F>(f));
    }

    // The calling thread becomes the object's thread (an object made on one thread that
    // lives on another, such as a thread object).
    void AdoptCurrentThread() { flag_->thread = std::this_thread::get_id(); }

    // Waits until the cross-thread closures running now have returned; later calls do nothing.
    void InvalidateCrossThreadCallbacks() { cross_thread_->Invalidate(); }

private:
    static std::shared_ptr<WeakFlag> NewFlag() {
        auto flag = std::make_shared<WeakFlag>();
        flag->thread = std::this_thread::get_id();
        return flag;
    }

    std::shared_ptr<WeakFlag> flag_;
    std::shared_ptr<CrossThreadFlag> cross_thread_ = std::make_shared<CrossThreadFlag>();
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
