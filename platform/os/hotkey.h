#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "os/desktop_types.h"

namespace os {

// Modifier flags of a registration (the values the Windows API uses).
inline constexpr unsigned kModAlt = 0x0001;
inline constexpr unsigned kModControl = 0x0002;
inline constexpr unsigned kModShift = 0x0004;
inline constexpr unsigned kModWin = 0x0008;
// Holding the keys down fires once, not again for every auto-repeat.
inline constexpr unsigned kModNoRepeat = 0x4000;

// The modifier flags of a stored shortcut value's high byte (Shift 1, Ctrl 2, Alt 4,
// Windows key 8) as registration flags, always with kModNoRepeat.
unsigned HotKeyModifiersFromShortcut(unsigned shortcut_flags);

// System-wide hot keys: a key combination registered for a window under an id fires the
// pressed handler with that window and id, whichever program has the focus.
class HotKeys {
public:
    // Runs on the service's own thread (the caller's for the double): hand the work to the
    // UI thread from there.
    using PressedHandler = std::function<void(WindowId window, int id)>;

    virtual ~HotKeys() = default;

    void SetPressedHandler(PressedHandler handler);

    // Registers virtual key `vk` with `modifiers` (kMod* flags) for `window` under `id`.
    // False when refused, with LastError saying why: kHotKeyAlreadyRegistered when another
    // registration, of this program or another one, holds the combination. Registering an
    // id the window already holds moves it to the new combination (the old one stays when
    // the new one is refused). The id goes to the end of the window's list.
    bool Register(WindowId window, int id, unsigned modifiers, int vk);
    // False (kHotKeyNotRegistered) when the window holds no such id.
    bool Unregister(WindowId window, int id);
    // Unregisters every id the window still holds: done when the window is destroyed.
    void ReleaseWindow(WindowId window);
    // The window's ids in the order of their last registration.
    std::vector<int> IdsOf(WindowId window) const;
    // The reason of the last refusal of Register or Unregister (kNone after a success).
    DesktopError LastError() const;

protected:
    // The system side: take or give back the combination for this program.
    virtual DesktopError Grab(unsigned modifiers, int vk) = 0;
    virtual void Ungrab(unsigned modifiers, int vk) = 0;

    // Called by the system side when a grabbed combination is pressed; `repeat` marks an
    // auto-repeat of a combination that is still held. True when the handler ran.
    bool Fire(unsigned modifiers, int vk, bool repeat);

private:
    struct Binding {
        WindowId window;
        int id;
        unsigned modifiers;  // with kModNoRepeat
        int vk;
    };
    static unsigned Combination(unsigned modifiers) { return modifiers & (kModAlt | kModControl | kModShift | kModWin); }
    const Binding* FindLocked(WindowId window, int id) const;
    void RemoveLocked(WindowId window, int id);
    DesktopError Fail(DesktopError error);

    std::mutex api_mutex_;            // one registration change at a time
    mutable std::mutex table_mutex_;  // the tables; never held while calling out
    std::vector<Binding> bindings_;
    std::map<WindowId, std::vector<int>> ids_;
    DesktopError last_error_ = DesktopError::kNone;
    PressedHandler handler_;
};

// Hot keys of the X display `display` ("" for $DISPLAY): passive key grabs on the root
// window, whatever the state of Num Lock and Caps Lock. Without a display every
// registration is refused with kUnavailable.
std::unique_ptr<HotKeys> CreateDesktopHotKeys(const std::string& display = "");

// Hot keys for tests: records what is grabbed, lets the test mark a combination as held by
// another program and press combinations.
class RecordingHotKeys : public HotKeys {
public:
    void HoldByOtherProgram(unsigned modifiers, int vk);
    void SetAvailable(bool available);
    bool IsGrabbed(unsigned modifiers, int vk) const;
    // The user presses the combination (again while held, with `repeat`); true when a
    // registration was fired.
    bool Press(unsigned modifiers, int vk, bool repeat = false);

protected:
    DesktopError Grab(unsigned modifiers, int vk) override;
    void Ungrab(unsigned modifiers, int vk) override;

private:
    mutable std::mutex mutex_;
    std::set<std::pair<unsigned, int>> grabbed_;
    std::set<std::pair<unsigned, int>> others_;
    bool available_ = true;
};

}  // namespace os
