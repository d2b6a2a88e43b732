#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "os/desktop_types.h"

namespace os {

// What turns a window's key presses into composed text (pinyin and the like). 0 is none:
// a window without an input context gets the plain keys.
using InputContext = std::uint64_t;
inline constexpr InputContext kNoInputContext = 0;

// The input method of each window. Detaching it (associating no context) and giving the
// kept context back later is how a window takes raw keys for a while: a shortcut capture,
// key mapping for games.
class InputMethod {
public:
    virtual ~InputMethod() = default;

    // Gives `window` the context `context` and returns the context it had; a window not seen
    // before has a default context of its own. Associating kNoInputContext detaches the
    // input method, associating the returned context restores it.
    InputContext Associate(WindowId window, InputContext context);
    InputContext Detach(WindowId window) { return Associate(window, kNoInputContext); }
    bool IsEnabled(WindowId window);
    // The window is gone: its entry is dropped.
    void ForgetWindow(WindowId window);

protected:
    // Switches composition on or off for the window on the desktop.
    virtual void Apply(WindowId window, bool enabled) = 0;
    // The window is gone (after its entry was dropped).
    virtual void Forgotten(WindowId) {}

private:
    InputContext ContextLocked(WindowId window);

    std::mutex mutex_;
    std::map<WindowId, InputContext> contexts_;
    InputContext next_default_ = 1;
};

// The input method as the display back-end runs it: `apply` (set by the window layer, which
// owns text input on the display) switches composition for a window; until it is set the
// associations are kept and applied at once when it comes.
class DesktopInputMethod : public InputMethod {
public:
    using Switch = std::function<void(WindowId window, bool enabled)>;
    void SetSwitch(Switch apply);

protected:
    void Apply(WindowId window, bool enabled) override;
    void Forgotten(WindowId window) override;

private:
    std::mutex switch_mutex_;
    Switch switch_;
    std::map<WindowId, bool> states_;
};

// Records every switch, for tests.
class RecordingInputMethod : public InputMethod {
public:
    std::vector<std::pair<WindowId, bool>> switches() const;

protected:
    void Apply(WindowId window, bool enabled) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<WindowId, bool>> switches_;
};

}  // namespace os
