#pragma once

// The X11 side shared by the real desktop services. Only their sources include this header:
// Xlib's macros (None, Bool, Status...) stay out of everyone else's code.

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "base/blocking_check.h"

namespace os::x11 {

// One private connection to the X display, driven by a thread of its own. Every Xlib call on
// the connection is made on that thread (Xlib connections are not safe to share between
// threads), so the services hand their work to it with Post or Call. Events are passed to the
// handler on the same thread.
class Connection {
public:
    using EventHandler = std::function<void(XEvent&)>;

    // Connects to `display_name`, or to $DISPLAY when it is null. Null when no display can be
    // reached. The thread starts at once; `handler` sees every event of the connection.
    static std::unique_ptr<Connection> Open(EventHandler handler, const char* display_name = nullptr);

    ~Connection();
    Connection(const Connection&) = delete;

    // Stops the thread (waiting for a handler that is running) and closes the display; later
    // tasks run on the caller's thread and see a null display(). Idempotent; not to be called
    // from the connection's own thread.
    void Close();
    Connection& operator=(const Connection&) = delete;

    // Runs `task` on the connection's thread. Once the connection is closed or lost, tasks
    // run at once on the caller's thread and see a null display().
    void Post(std::function<void()> task);

    // How long the UI thread may wait for a call: a task is a few requests to the X
    // server, or a clipboard read under its own deadline.
    static constexpr std::chrono::seconds kUiThreadCallBound{1};

    // Runs `fn` on the connection's thread and returns its result (inline when already there).
    // On the UI thread a call that takes longer than kUiThreadCallBound fails the blocking
    // check (see base::CheckMayBlock).
    template <class F>
    auto Call(F&& fn) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (OnThread()) return fn();
        std::packaged_task<R()> task(std::forward<F>(fn));
        auto result = task.get_future();
        Post([&task] { task(); });
        if (base::AreBlockingWaitsForbidden() && result.wait_for(kUiThreadCallBound) != std::future_status::ready) {
            base::CheckMayBlock("a call on an X connection of the desktop services");
        }
        return result.get();
    }

    // The display, for use on the connection's thread only; null once the connection is lost.
    Display* display() const { return lost_ ? nullptr : display_; }
    Window root() const { return root_; }
    bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Interned once per connection.
    Atom Intern(const char* name);

private:
    Connection(Display* display, EventHandler handler);
    void Run();
    void Wake();
    static void OnIoErrorExit(Display*, void* self);

    Display* display_;
    Window root_;
    EventHandler handler_;
    int wake_fd_ = -1;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    bool finished_ = false;
    std::atomic<bool> lost_{false};
    std::atomic<bool> broken_{false};  // the server went away
    std::thread thread_;
};

// Collects the X protocol errors raised by the requests made while it lives (on the
// connection's thread). Errors on the connection outside a trap are ignored rather than
// ending the process.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has handled every request so far; the first error code seen
    // (Success when none).
    int Sync();

private:
    friend int HandleError(Display*, XErrorEvent*);
    Display* display_;
    int first_error_ = Success;
    ErrorTrap* outer_;
};

// The keysym of a Windows virtual-key code; NoSymbol when the key has none.
KeySym VirtualKeyToKeysym(int vk);

// The modifier masks of the keyboard's current modifier map.
struct ModifierMasks {
    unsigned alt = Mod1Mask;
    unsigned super = Mod4Mask;
    unsigned num_lock = Mod2Mask;
};
ModifierMasks ReadModifierMasks(Display* display);

}  // namespace os::x11
