#include "ui/sdl/sdl_pump.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ui/sdl/x11_display.h"

namespace ui::sdl {

std::shared_ptr<SdlVideo> SdlVideo::Start() {
    // The program keeps its own signal handling (the crash handler); SDL must not turn
    // Ctrl+C into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The input method draws its own composition window; we take the committed text.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // Closing the last window is the program's decision, not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates a window also reaches it, as on the desktop.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The pictures are drawn in memory; they go to the window through the window system's
    // own image path (shared memory on X11) rather than through an OpenGL context that
    // would only copy them once more (and load a GL driver for it).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A desktop program's windows stay composited (translucency, the desktop's effects).
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The screen saver is the desktop's business.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Before SDL's video starts, so that SDL's own handler passes errors on to ours.
    InstallX11ErrorHandler();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    // Only a desktop's display counts: a fallback driver (the console's, an offscreen one)
    // would make windows nobody sees.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::shared_ptr<SdlVideo> video(new SdlVideo());
    video->wake_event_ = SDL_RegisterEvents(1);
    if (video->wake_event_ == std::numeric_limits<Uint32>::max()) return nullptr;
    return video;
}

SdlVideo::~SdlVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

SdlMessagePump::SdlMessagePump(std::shared_ptr<SdlVideo> video, Dispatch dispatch, std::function<bool()> has_windows)
    : video_(std::move(video)),
      dispatch_(std::move(dispatch)),
      has_windows_(std::move(has_windows)),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    nbase::TaskClock::AddSleeper(this);
}

SdlMessagePump::~SdlMessagePump() {
    nbase::TaskClock::RemoveSleeper(this);
    if (wake_fd_ >= 0) close(wake_fd_);
    if (on_destroyed_) on_destroyed_();
}

void SdlMessagePump::Handle(const SDL_Event& event) {
    if (event.type == video_->wake_event()) {
        wake_pending_ = false;
        return;
    }
    if (dispatch_) dispatch_(event);
}

bool SdlMessagePump::DrainEvents() {
    bool any = false;
    SDL_Event event;
    while (!quit_ && SDL_PollEvent(&event)) {
        Handle(event);
        any = true;
    }
    return any;
}

void SdlMessagePump::Run(Delegate* delegate) {
    quit_ = false;
    for (;;) {
        const std::optional<nbase::TaskClock::time_point> next = delegate->DoWork();
        if (quit_) return;
        DrainEvents();
        if (quit_) return;
        const auto now = nbase::TaskClock::now();
        if (next && *next <= now) continue;
        if (work_scheduled_.exchange(false)) continue;
        // -1 waits without a limit: for a window event or a wake-up. A frozen clock moves
        // only by a test's hand, and that wakes us.
        int timeout_ms = -1;
        if (next && !nbase::TaskClock::IsFrozen()) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
            timeout_ms = static_cast<int>(std::min<long long>(wait, std::numeric_limits<int>::max()));
        }
        const bool windows = has_windows_ && has_windows_();
        const int display_fd = windows ? video_->connection_fd() : -1;
        if (windows && display_fd < 0) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, timeout_ms)) Handle(event);
            continue;
        }
        if (windows) {
            // What Xlib read while the events were handled is not on the connection any
            // more: looked at before sleeping on it.
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) continue;
        }
        WaitForWake(display_fd, timeout_ms);
    }
}

void SdlMessagePump::WaitForWork(std::chrono::microseconds most) {
    if (work_scheduled_.exchange(false)) return;
    const int timeout_ms =
        static_cast<int>(std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(most).count()));
    const bool windows = has_windows_ && has_windows_();
    const int display_fd = windows ? video_->connection_fd() : -1;
    if (windows && display_fd < 0) {
        // No descriptor to sleep on: SDL's own wait, which a pushed wake-up ends.
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout_ms)) Handle(event);
        return;
    }
    if (windows) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    }
    WaitForWake(display_fd, timeout_ms);
}

void SdlMessagePump::WaitForWake(int display_fd, int timeout_ms) {
    std::array<pollfd, 2> fds{{{wake_fd_, POLLIN, 0}, {display_fd, POLLIN, 0}}};
    if (poll(fds.data(), display_fd >= 0 ? 2 : 1, timeout_ms) < 0 && errno != EINTR) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof(count));
}

void SdlMessagePump::ScheduleWork() {
    work_scheduled_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof(one));
    if (wake_pending_.exchange(true)) return;  // one wake-up in the queue is enough
    SDL_Event event{};
    event.type = video_->wake_event();
    if (SDL_PushEvent(&event) <= 0) wake_pending_ = false;
}

}  // namespace ui::sdl
