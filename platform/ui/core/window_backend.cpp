#include "ui/core/window_backend.h"

#include <mutex>

namespace ui {

namespace {

struct BackendState {
    std::mutex mutex;
    std::shared_ptr<IWindowBackend> backend = std::make_shared<IWindowBackend>();
    std::vector<MonitorInfo> monitors;
    UiPoint cursor;
};

BackendState& State() {
    static BackendState state;
    return state;
}

std::vector<MonitorInfo> DefaultMonitors() { return {MonitorInfo{UiRect(0, 0, 1920, 1080), UiRect(0, 0, 1920, 1040)}}; }

}  // namespace

void SetWindowBackend(std::shared_ptr<IWindowBackend> backend) {
    std::lock_guard lock(State().mutex);
    State().backend = backend ? std::move(backend) : std::make_shared<IWindowBackend>();
}

IWindowBackend& GetWindowBackend() {
    std::lock_guard lock(State().mutex);
    return *State().backend;
}

void Screen::SetMonitors(std::vector<MonitorInfo> monitors) {
    std::lock_guard lock(State().mutex);
    State().monitors = std::move(monitors);
}

std::vector<MonitorInfo> Screen::GetMonitors() {
    std::lock_guard lock(State().mutex);
    return State().monitors.empty() ? DefaultMonitors() : State().monitors;
}

MonitorInfo Screen::GetPrimaryMonitor() { return GetMonitors().front(); }

MonitorInfo Screen::MonitorFromPoint(UiPoint pt) {
    for (const auto& m : GetMonitors()) {
        if (m.rect.Contains(pt)) return m;
    }
    return GetPrimaryMonitor();
}

MonitorInfo Screen::MonitorFromRect(const UiRect& rc) {
    auto monitors = GetMonitors();
    MonitorInfo best = monitors.front();
    double best_area = -1;
    for (const auto& m : monitors) {
        UiRect i = m.rect.Intersect(rc);
        double area = i.GetWidth() * i.GetHeight();
        if (area > best_area) {
            best_area = area;
            best = m;
        }
    }
    return best_area > 0 ? best : GetPrimaryMonitor();
}

UiPoint Screen::GetCursorPos() {
    std::lock_guard lock(State().mutex);
    return State().cursor;
}

void Screen::SetCursorPos(UiPoint pt) {
    std::lock_guard lock(State().mutex);
    State().cursor = pt;
}

void Screen::Reset() {
    std::lock_guard lock(State().mutex);
    State().monitors.clear();
    State().cursor = UiPoint{};
}

}  // namespace ui
