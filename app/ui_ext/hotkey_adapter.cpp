#include "ui_ext/hotkey_adapter.h"

#include "ui_ext/hot_key.h"

namespace ui {

namespace {

os::WindowId IdOf(HWND hwnd) { return reinterpret_cast<os::WindowId>(hwnd); }

unsigned DesktopModifiers(UINT modifiers) {
    unsigned flags = 0;
    if (modifiers & MOD_ALT) flags |= os::kModAlt;
    if (modifiers & MOD_CONTROL) flags |= os::kModControl;
    if (modifiers & MOD_SHIFT) flags |= os::kModShift;
    if (modifiers & MOD_WIN) flags |= os::kModWin;
    if (modifiers & MOD_NOREPEAT) flags |= os::kModNoRepeat;
    return flags;
}

uint32_t ErrorCode(os::DesktopError error) {
    switch (error) {
        case os::DesktopError::kNone: return ERROR_SUCCESS;
        case os::DesktopError::kHotKeyAlreadyRegistered: return ERROR_HOTKEY_ALREADY_REGISTERED;
        case os::DesktopError::kHotKeyNotRegistered: return ERROR_HOTKEY_NOT_REGISTERED;
        case os::DesktopError::kInvalidArgument: return ERROR_INVALID_PARAMETER;
        case os::DesktopError::kUnavailable: return ERROR_NOT_SUPPORTED;
        default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace

DesktopHotKeyService::DesktopHotKeyService(std::shared_ptr<os::HotKeys> hot_keys) : hot_keys_(std::move(hot_keys)) {}

DesktopHotKeyService::~DesktopHotKeyService() = default;

void DesktopHotKeyService::Attach() {
    if (!hot_keys_) return;
    // Bound weakly: a press that comes after the service is gone is dropped.
    std::weak_ptr<DesktopHotKeyService> weak = weak_from_this();
    hot_keys_->SetPressedHandler([weak](os::WindowId window, int id) {
        if (auto self = weak.lock()) self->OnPressed(window, id);
    });
}

std::shared_ptr<DesktopHotKeyService> DesktopHotKeyService::Connect(std::shared_ptr<os::HotKeys> hot_keys) {
    auto service = std::make_shared<DesktopHotKeyService>(std::move(hot_keys));
    service->Attach();
    SetHotKeyService(service);
    return service;
}

uint32_t DesktopHotKeyService::Register(HWND hwnd, int id, UINT modifiers, UINT vk) {
    if (!hot_keys_) return ERROR_NOT_SUPPORTED;
    if (!hot_keys_->Register(IdOf(hwnd), id, DesktopModifiers(modifiers), static_cast<int>(vk))) {
        return ErrorCode(hot_keys_->LastError());
    }
    std::lock_guard lock(mutex_);
    combos_[{IdOf(hwnd), id}] = {modifiers & ~static_cast<UINT>(MOD_NOREPEAT), vk};
    return ERROR_SUCCESS;
}

uint32_t DesktopHotKeyService::Unregister(HWND hwnd, int id) {
    if (!hot_keys_) return ERROR_HOTKEY_NOT_REGISTERED;
    {
        std::lock_guard lock(mutex_);
        combos_.erase({IdOf(hwnd), id});
    }
    if (!hot_keys_->Unregister(IdOf(hwnd), id)) return ErrorCode(hot_keys_->LastError());
    return ERROR_SUCCESS;
}

void DesktopHotKeyService::OnPressed(os::WindowId window, int id) {
    std::pair<UINT, UINT> combo{0, 0};
    {
        std::lock_guard lock(mutex_);
        auto it = combos_.find({window, id});
        if (it != combos_.end()) combo = it->second;
    }
    DeliverHotKey(reinterpret_cast<HWND>(window), id, combo.first, combo.second);
}

std::shared_ptr<DesktopHotKeyService> ConnectDesktopHotKeys(const os::DesktopServices& services) {
    HotKey::SetDesktop(services.key_states, services.input_method);
    return DesktopHotKeyService::Connect(services.hot_keys);
}

}  // namespace ui
