#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "os/desktop_services.h"
#include "os/hotkey.h"
#include "ui/core/hot_key_service.h"

namespace ui {

// The toolkit's global hot keys on the desktop's (os::HotKeys): registrations go through to
// the desktop, and a pressed combination reaches its window as WM_HOTKEY on the UI thread.
class DesktopHotKeyService : public IHotKeyService, public std::enable_shared_from_this<DesktopHotKeyService> {
public:
    explicit DesktopHotKeyService(std::shared_ptr<os::HotKeys> hot_keys);
    ~DesktopHotKeyService() override;

    // Takes the desktop's pressed handler; done by Connect.
    void Attach();

    uint32_t Register(HWND hwnd, int id, UINT modifiers, UINT vk) override;
    uint32_t Unregister(HWND hwnd, int id) override;

    // Makes the desktop's hot keys the toolkit's: creates the service, attaches it and sets
    // it as the toolkit's hot-key service. Returns it (the toolkit keeps it too).
    static std::shared_ptr<DesktopHotKeyService> Connect(std::shared_ptr<os::HotKeys> hot_keys);

private:
    void OnPressed(os::WindowId window, int id);

    std::shared_ptr<os::HotKeys> hot_keys_;
    std::mutex mutex_;
    // What each registration holds, for the message's lparam: (window, id) -> (MOD_*, vk).
    std::map<std::pair<os::WindowId, int>, std::pair<UINT, UINT>> combos_;
};

// Plugs the desktop into the toolkit's keyboard features at start-up: the global hot keys of
// windows, and the key states and input method of the hot-key capture control.
std::shared_ptr<DesktopHotKeyService> ConnectDesktopHotKeys(const os::DesktopServices& services);

}  // namespace ui
