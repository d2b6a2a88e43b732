#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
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

    // The event type that only wakes a waiting pump.
    Uint32 wake_event() const { return wake_event_; }

private:
    SdlVideo() = default;
    Uint32 wake_event_ = 0;
};

// The UI thread's message pump while real windows exist. It sleeps in SDL's own event
// wait, so a window event wakes it at once and an idle UI costs nothing: the wait ends
// at the next due task, or when ScheduleWork (any thread) pushes a wake-up event. Each
// window event is handed to `dispatch` on the UI thread, between tasks. SDL can only
// sleep in its wait while a window exists (without one it would poll every millisecond),
// so with no window open (`has_windows` false) the pump sleeps on a condition variable
// as the default pump does.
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
    // Called from the destructor (whoever keeps a pointer to the pump forgets it).
    void SetOnDestroyed(std::function<void()> on_destroyed) { on_destroyed_ = std::move(on_destroyed); }

private:
    void OnClockChanged() override { ScheduleWork(); }
    void Handle(const SDL_Event& event);

    std::shared_ptr<SdlVideo> video_;
    Dispatch dispatch_;
    std::function<bool()> has_windows_;
    std::function<void()> on_destroyed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> work_scheduled_{false};
    std::atomic<bool> wake_pending_{false};
    bool quit_ = false;  // loop thread only
};

}  // namespace ui::sdl
