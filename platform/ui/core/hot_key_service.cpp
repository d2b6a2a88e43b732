#include "ui/core/hot_key_service.h"

#include <mutex>

#include "ui/core/window.h"

namespace ui {

namespace {

std::mutex g_service_mutex;
std::shared_ptr<IHotKeyService> g_service;
thread_local uint32_t t_last_error = ERROR_SUCCESS;

bool Finish(uint32_t error) {
    t_last_error = error;
    return error == ERROR_SUCCESS;
}

}  // namespace

void SetHotKeyService(std::shared_ptr<IHotKeyService> service) {
    std::lock_guard lock(g_service_mutex);
    g_service = std::move(service);
}

std::shared_ptr<IHotKeyService> GetHotKeyService() {
    std::lock_guard lock(g_service_mutex);
    return g_service;
}

bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    if (!IsWindow(hwnd)) return Finish(ERROR_INVALID_WINDOW_HANDLE);
    auto service = GetHotKeyService();
    if (!service) return Finish(ERROR_NOT_SUPPORTED);
    return Finish(service->Register(hwnd, id, modifiers, vk));
}

bool UnregisterHotKey(HWND hwnd, int id) {
    auto service = GetHotKeyService();
    if (!service) return Finish(ERROR_HOTKEY_NOT_REGISTERED);
    return Finish(service->Unregister(hwnd, id));
}

uint32_t GetLastHotKeyError() { return t_last_error; }

bool DeliverHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    const LPARAM lparam = static_cast<LPARAM>((modifiers & 0xFFFF) | ((vk & 0xFFFF) << 16));
    return PostMessage(hwnd, WM_HOTKEY, static_cast<WPARAM>(id), lparam);
}

}  // namespace ui
