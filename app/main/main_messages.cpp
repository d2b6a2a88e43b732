#include "main/main_messages.h"

#include "ui/core/window.h"

namespace main_msg {

namespace {

ui::WPARAM Text(const std::string& text) { return reinterpret_cast<ui::WPARAM>(text.c_str()); }

}  // namespace

void SendRefreshTree(ui::HWND main) { ui::SendMessage(main, WM_MAIN_REFRESH_TREE, 0, 0); }

void SendTickChanged(ui::HWND main, bool noRebuild, const TickAction* action) {
    ui::SendMessage(main, WM_MAIN_TICK_CHANGED, noRebuild ? 1 : 0, reinterpret_cast<ui::LPARAM>(action));
}

void SendSetSync(ui::HWND main, bool on) { ui::SendMessage(main, WM_MAIN_SET_SYNC, on ? 1 : 0, 0); }

void SendOpenPad(ui::HWND main, const std::string& instanceCode) {
    ui::SendMessage(main, WM_MAIN_OPEN_PAD, Text(instanceCode), 0);
}

int SendGetIntSetting(ui::HWND main, const std::string& key, int fallback) {
    return static_cast<int>(ui::SendMessage(main, WM_MAIN_GET_INT_SETTING, Text(key), fallback));
}

void SendSetIntSetting(ui::HWND main, const std::string& key, int value) {
    ui::SendMessage(main, WM_MAIN_SET_INT_SETTING, Text(key), value);
}

void SendMessageRedDot(ui::HWND main, bool on) { ui::SendMessage(main, WM_MAIN_MESSAGE_RED_DOT, on ? 1 : 0, 0); }

void SendSignRedDot(ui::HWND main, bool on) { ui::SendMessage(main, WM_MAIN_SIGN_RED_DOT, on ? 1 : 0, 0); }

void SendRefreshList(ui::HWND main) { ui::SendMessage(main, WM_MAIN_REFRESH_LIST, 0, 0); }

int SendGetSyncTargets(ui::HWND main, const std::string& masterCode,
                       std::vector<std::shared_ptr<PadControl>>& targets) {
    return static_cast<int>(
        ui::SendMessage(main, WM_MAIN_GET_SYNC_TARGETS, Text(masterCode), reinterpret_cast<ui::LPARAM>(&targets)));
}

void SendSyncStateChanged(ui::HWND main, bool on) { ui::SendMessage(main, WM_MAIN_SYNC_STATE_CHANGED, on ? 1 : 0, 0); }

void SendRebootPad(ui::HWND main, const std::string& instanceCode) {
    ui::SendMessage(main, WM_MAIN_REBOOT_PAD, Text(instanceCode), 0);
}

void SendPadCloseRemoved(ui::HWND padWindow) { ui::SendMessage(padWindow, WM_PAD_CLOSE_REMOVED, 0, 0); }

}  // namespace main_msg
