#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "ui/base/message_pump.h"
#include "ui/base/task_clock.h"

namespace ui::sdl {

// SDL's video subsystem for as long as anything holds it: the back-end and every pump.
// Start() fails (null) when the video driver cannot reach a display.
class SdlVideo {
public:
    static std::shared_ptr<SdlVideo> Start();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // The event type that only wakes a pump waiting in SDL's event wait.
    Uint32 wake_event() const { return wake_event_; }
    // The X connection's descriptor, once the first window told it (-1: none, or not X11).
    // UI thread.
    int connection_fd() const { return connection_fd_; }
    void SetConnectionFd(int fd) { connection_fd_ = fd; }

private:
    SdlVideo() = default;
    Uint32 wake_event_ = 0;
    int connection_fd_ = -1;
};

// The UI thread's message pump while real windows exist. It sleeps until a window event,
// the next due task or ScheduleWork (any thread), so a window event wakes it at once and
// an idle UI costs nothing. On X11 it sleeps in poll() on the X connection and an event
// descriptor of its own, so a wake-up is never an X event sent to a window (SDL's own
// wait sends one to a window that may be destroyed by then); elsewhere (Wayland) it
// sleeps in SDL's event wait, woken by a pushed event. Each window event is handed to
// `dispatch` on the UI thread, between tasks. With no window open (`has_windows` false)
// only the event descriptor is waited on.
class SdlMessagePump final : public nbase::MessagePump, private nbase::TaskClock::Sleeper {
public:
    using Dispatch = std::function<void(const SDL_Event&)>;
    SdlMessagePump(std::shared_ptr<SdlVideo> video, Dispatch dispatch, std::function<bool()> has_windows);
    ~SdlMessagePump() override;

    void Run(Delegate* delegate) override;
    void Quit() override { quit_ = true; }
    void ScheduleWork() override;

    // Handles every event waiting now without blocking; says whether there was one.
    bool DrainEvents();
    // For loops that run the UI thread's work without Run (test drivers): sleeps until a
    // post, a window event or `most` has passed, as Run sleeps between its turns.
    void WaitForWork(std::chrono::microseconds most);
    // Called from the destructor (whoever keeps a pointer to the pump forgets it).
    void SetOnDestroyed(std::function<void()> on_destroyed) { on_destroyed_ = std::move(on_destroyed); }

private:
    void OnClockChanged() override { ScheduleWork(); }
    void Handle(const SDL_Event& event);
    // Sleeps until the wake-up descriptor (or `display_fd` when not -1) is readable, at
    // most `timeout_ms` (-1: no limit).
    void WaitForWake(int display_fd, int timeout_ms);

    std::shared_ptr<SdlVideo> video_;
    Dispatch dispatch_;
    std::function<bool()> has_windows_;
    std::function<void()> on_destroyed_;
    int wake_fd_ = -1;
    std::atomic<bool> work_scheduled_{false};
    std::atomic<bool> wake_pending_{false};
    bool quit_ = false;  // loop thread only
};

}  // namespace ui::sdl
