#include "ui/sdl/sdl_display.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/base/message_loop.h"
#include "ui/core/modal_loop.h"
#include "ui/core/window.h"
#include "ui/sdl/sdl_pump.h"
#include "ui/sdl/sdl_window_backend.h"
#include "ui/sdl/x11_composite.h"
#include "ui/sdl/x11_display.h"

namespace ui {

namespace {

struct DisplayState {
    std::shared_ptr<sdl::SdlVideo> video;
    std::shared_ptr<sdl::SdlWindowBackend> backend;
    // The pump of the UI thread's loop, when that loop was made while the back-end was in
    // place; nested loops and test drivers drain its events.
    sdl::SdlMessagePump* pump = nullptr;
    bool transparency_was_disabled = false;
};

// UI thread only.
DisplayState& State() {
    static DisplayState state;
    return state;
}

bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strcmp(v, value) == 0;
}

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Hands an event to the back-end in place, if any (a pump may outlive it).
void DispatchToBackend(const SDL_Event& event) {
    if (auto& backend = State().backend) backend->Dispatch(event);
}

// The queue drained without a pump (no loop was made with ours): the events are still
// the back-end's.
bool DrainWithoutPump() {
    bool any = false;
    SDL_Event event;
    while (State().backend && SDL_PollEvent(&event)) {
        DispatchToBackend(event);
        any = true;
    }
    return any;
}

}  // namespace

bool InstallDisplayBackendIfAvailable() {
    auto& s = State();
    if (s.backend) return true;
    if (EnvIs("SKYLET_HEADLESS", "1")) return false;
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return false;
    auto video = sdl::SdlVideo::Start();
    if (!video) return false;
    // Translucent windows need a compositing X server; elsewhere windows are plain. Whether
    // a window manager stacks and focuses the windows is known from the start, and looked
    // at again as windows are mapped.
    unsigned long argb_visual = 0;
    bool managed = false;
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        const char* display = std::getenv("DISPLAY");
        argb_visual = sdl::FindCompositedArgbVisual(display ? display : "");
        managed = sdl::X11DisplayHasWindowManager(display ? display : "");
    }
    s.video = video;
    s.backend = std::make_shared<sdl::SdlWindowBackend>(video, argb_visual, managed);
    s.backend->UpdateMonitors();
    s.transparency_was_disabled = IsTransparencyDisabled();
    if (argb_visual == 0) SetTransparencyDisabled(true);
    SetWindowBackend(s.backend);
    nbase::MessageLoop::SetUIPumpFactory([video]() -> std::unique_ptr<nbase::MessagePump> {
        auto pump = std::make_unique<sdl::SdlMessagePump>(
            video, &DispatchToBackend, [] { return State().backend && State().backend->HasWindows(); });
        sdl::SdlMessagePump* raw = pump.get();
        pump->SetOnDestroyed([raw] {
            if (State().pump == raw) State().pump = nullptr;
        });
        State().pump = raw;
        return pump;
    });
    // Nested loops (modal boxes) and test drivers run the UI thread's work without the
    // pump's Run; they take the window events through this.
    SetNativeEventSource([] { return State().pump ? State().pump->DrainEvents() : DrainWithoutPump(); });
    SetNativeWorkWait([](std::chrono::microseconds most) {
        if (!State().pump) return false;  // a loop made before the backend: no wait of ours
        State().pump->WaitForWork(most);
        return true;
    });
    return true;
}

void UninstallDisplayBackend() {
    auto& s = State();
    if (!s.backend) return;
    SetNativeEventSource(nullptr);
    SetNativeWorkWait(nullptr);
    nbase::MessageLoop::SetUIPumpFactory(nullptr);
    SetWindowBackend(nullptr);
    s.backend->DestroyAll();
    s.backend.reset();
    s.pump = nullptr;
    s.video.reset();
    SetTransparencyDisabled(s.transparency_was_disabled);
    Screen::Reset();
}

bool IsDisplayBackendInstalled() { return State().backend != nullptr; }

void SetWindowInputMethodEnabled(HWND hwnd, bool enabled) {
    if (auto& backend = State().backend) backend->SetInputMethodEnabled(hwnd, enabled);
}

}  // namespace ui
