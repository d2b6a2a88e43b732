#pragma once

#include <cstdint>
#include <memory>

#include "ui/core/window_types.h"

namespace ui {

// Modifier flags of a global hot-key registration, with the values of the Windows API.
enum : UINT {
    MOD_ALT = 0x0001,
    MOD_CONTROL = 0x0002,
    MOD_SHIFT = 0x0004,
    MOD_WIN = 0x0008,
    // Holding the combination fires once, not again for every auto-repeat.
    MOD_NOREPEAT = 0x4000,
};

// Error codes of the hot-key calls, with the values of the Windows API.
enum : uint32_t {
    ERROR_SUCCESS = 0,
    ERROR_GEN_FAILURE = 31,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INVALID_WINDOW_HANDLE = 1400,
    ERROR_HOTKEY_ALREADY_REGISTERED = 1409,
    ERROR_HOTKEY_NOT_REGISTERED = 1419,
};

// The system side of global hot keys, which the program plugs in (the toolkit knows no
// desktop of its own). A pressed combination is handed back with DeliverHotKey.
class IHotKeyService {
public:
    virtual ~IHotKeyService() = default;
    // Takes the combination (MOD_* flags, virtual key) for the window under the id; an id
    // the window holds already moves to the new combination. ERROR_SUCCESS or the reason of
    // the refusal (ERROR_HOTKEY_ALREADY_REGISTERED when any registration holds it).
    virtual uint32_t Register(HWND hwnd, int id, UINT modifiers, UINT vk) = 0;
    // ERROR_HOTKEY_NOT_REGISTERED when the window holds no such id.
    virtual uint32_t Unregister(HWND hwnd, int id) = 0;
};

// The service in use (none at first: every registration is refused with
// ERROR_NOT_SUPPORTED). Any thread.
void SetHotKeyService(std::shared_ptr<IHotKeyService> service);
std::shared_ptr<IHotKeyService> GetHotKeyService();

// RegisterHotKey and UnregisterHotKey as the Windows API has them: false on failure, the
// reason then readable with GetLastHotKeyError on the same thread.
bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
bool UnregisterHotKey(HWND hwnd, int id);
// The result of the calling thread's last RegisterHotKey or UnregisterHotKey.
uint32_t GetLastHotKeyError();

// A registered combination was pressed: WM_HOTKEY (wparam the id, lparam the MOD_* flags in
// the low word and the virtual key in the high word) is queued for the window. Any thread;
// false when the window is gone.
bool DeliverHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);

}  // namespace ui
