// The main window's global hot keys, its close button and its tray icon.
#include <cstdio>

#include "core/threads/thread_id.h"
#include "core/model/window_messages.h"
#include "core/store/user_settings.h"
#include "main/main_desktop.h"
#include "main/main_form.h"
#include "main/main_form_parts.h"
#include "main/program_icon.h"
#include "ui/base/task_threads.h"
#include "ui/control/checkbox.h"
#include "ui/core/hot_key_service.h"
#include "ui/core/window_backend.h"
#include "ui_ext/hot_key.h"

using namespace main_form_parts;

namespace {

constexpr const char* kTrayTip = "Skylet云手机";

}  // namespace

void MainForm::RegisterHotKeyWithNotice(std::uint16_t word, int id) {
    RemoveGlobalHotKey(id);
    const auto key = static_cast<std::uint8_t>(word & 0xFF);
    const auto modifiers = static_cast<std::uint8_t>(word >> 8);
    if (key == 0) return;
    if (AddGlobalHotKey(key, modifiers, id)) return;
    if (!UserSettings::GetInstance().keyConflictHint ||
        ui::GetLastHotKeyError() != ui::ERROR_HOTKEY_ALREADY_REGISTERED) {
        return;
    }
    const std::wstring keys = ui::HotKey::ShortcutText(key, modifiers);
    wchar_t text[128];
    std::swprintf(text, 128, L"快捷键【%ls】被其他程序占用了！", keys.c_str());
    SystemNotice(GetHWND(), text);
}

void MainForm::RegisterSettingHotKeys() {
    const UserSettings& settings = UserSettings::GetInstance();
    RegisterHotKeyWithNotice(settings.keyCloseWindow, kHotKeyClosePads);
    RegisterHotKeyWithNotice(settings.keyAlignWindow, kHotKeyAlignPads);
    RegisterHotKeyWithNotice(settings.keySyncSwitch, kHotKeySyncSwitch);
    RegisterHotKeyWithNotice(settings.keyBoss, kHotKeyBoss);
}

ui::LRESULT MainForm::OnHotKey(ui::UINT, ui::WPARAM wparam, ui::LPARAM, bool& handled) {
    handled = true;
    OnGlobalHotKey(static_cast<int>(wparam));
    return 0;
}

void MainForm::OnGlobalHotKey(int id) {
    switch (id) {
        case kHotKeyClosePads:
            CloseAllPadWindows();
            break;
        case kHotKeyAlignPads:
            AlignPadWindows();
            break;
        case kHotKeySyncSwitch:
            // Through the check box's own handlers, exactly as a click.
            if (auto* sync = Find<ui::CheckBox>(this, L"option_sync")) sync->Selected(!sync->IsSelected(), true);
            break;
        case kHotKeyBoss:
            ToggleAllWindows();
            break;
        default:
            break;
    }
}

void MainForm::OnCloseButton() {
    if (UserSettings::GetInstance().settingExit) {
        CloseAllPadWindows();
        Close(1);
    } else {
        AddTrayIcon();
    }
}

void MainForm::AddTrayIcon() {
    tray_ = GetMainDesktop().tray;
    if (!tray_ || tray_->Show(ProgramIconImage(), kTrayTip) != os::DesktopError::kNone) {
        // Without a notification area a hidden window could never be brought back.
        tray_.reset();
        Minimize();
        return;
    }
    const ui::HWND hwnd = GetHWND();
    // The tray calls back on its own thread: the click reaches this window as 3049.
    tray_->SetClickHandler([hwnd](os::TrayClick click, int, int) {
        ui::PostMessage(hwnd, WM_TRAY_NOTIFY, 0,
                        click == os::TrayClick::kLeftDown ? ui::WM_LBUTTONDOWN : ui::WM_RBUTTONDOWN);
    });
    ShowWindow(false, false);
}

void MainForm::RemoveTrayIcon() {
    if (!tray_) return;
    tray_->SetClickHandler(nullptr);
    tray_->Remove();
    tray_.reset();
}

void MainForm::ShowFromTray() {
    RemoveTrayIcon();
    ShowWindow(true, true);
    ActivateWindow();
}

void MainForm::OnTrayMessage(ui::LPARAM mouseMessage) {
    if (mouseMessage == ui::WM_LBUTTONDOWN) {
        ShowFromTray();
        return;
    }
    if (mouseMessage != ui::WM_RBUTTONDOWN || !tray_) return;
    SetForegroundWindow();
    const ui::UiPoint at = ui::Screen::GetCursorPos();
    auto chosen = ToWeakCallback([this](int command) {
        if (command == ID_TRAY_EXIT) {
            Close(1);
        } else if (command == ID_TRAY_SHOW) {
            ShowFromTray();
        }
    });
    const std::vector<os::TrayMenuItem> items = {
        {static_cast<int>(ID_TRAY_SHOW), "显示主面板"}, {0, ""}, {static_cast<int>(ID_TRAY_EXIT), "退出"}};
    tray_->ShowMenu(items, static_cast<int>(at.x), static_cast<int>(at.y), [chosen](int command) {
        nbase::TaskThreads::Post(kThreadUI, [chosen, command] { chosen(command); });
    });
}
