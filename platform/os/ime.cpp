#include "os/ime.h"

namespace os {

InputContext InputMethod::ContextLocked(WindowId window) {
    auto [it, inserted] = contexts_.try_emplace(window, kNoInputContext);
    if (inserted) it->second = next_default_++;
    return it->second;
}

InputContext InputMethod::Associate(WindowId window, InputContext context) {
    InputContext previous;
    {
        std::lock_guard lock(mutex_);
        previous = ContextLocked(window);
        contexts_[window] = context;
    }
    const bool was_enabled = previous != kNoInputContext;
    const bool enabled = context != kNoInputContext;
    if (was_enabled != enabled) Apply(window, enabled);
    return previous;
}

bool InputMethod::IsEnabled(WindowId window) {
    std::lock_guard lock(mutex_);
    return ContextLocked(window) != kNoInputContext;
}

void InputMethod::ForgetWindow(WindowId window) {
    {
        std::lock_guard lock(mutex_);
        contexts_.erase(window);
    }
    Forgotten(window);
}

void DesktopInputMethod::SetSwitch(Switch apply) {
    std::lock_guard lock(switch_mutex_);
    switch_ = std::move(apply);
    if (!switch_) return;
    for (const auto& [window, enabled] : states_) switch_(window, enabled);
    states_.clear();
}

void DesktopInputMethod::Apply(WindowId window, bool enabled) {
    std::lock_guard lock(switch_mutex_);
    if (switch_) {
        switch_(window, enabled);
    } else {
        states_[window] = enabled;
    }
}

void DesktopInputMethod::Forgotten(WindowId window) {
    std::lock_guard lock(switch_mutex_);
    states_.erase(window);  // nothing to apply to a window that is gone
}

std::vector<std::pair<WindowId, bool>> RecordingInputMethod::switches() const {
    std::lock_guard lock(mutex_);
    return switches_;
}

void RecordingInputMethod::Apply(WindowId window, bool enabled) {
    std::lock_guard lock(mutex_);
    switches_.emplace_back(window, enabled);
}

}  // namespace os
