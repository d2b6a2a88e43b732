#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/store/user_settings.h"
#include "core/startup/version_info.h"
#include "settings/setting_host.h"
#include "ui/comp/window_ex.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"

namespace Json {
class Value;
}

// The settings window, registered as "SettingForm". Every control writes its setting into
// the in-memory settings the moment it changes; "保存" writes them to the settings file,
// "取消" and the close button only close (nothing is undone). Esc does not close it.
class SettingForm : public nim_comp::WindowEx {
public:
    // Hot keys are registered under these ids, in the order of the page.
    static constexpr int kHotKeyIds[4] = {1000, 1001, 1002, 1003};

    explicit SettingForm(SettingHost* host);
    ~SettingForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"setting_form.xml"; }
    void InitWindow() override { SetUpControls(); }
    void EscapePressed(bool& handled) override { handled = true; }

    void SetUpControls();
    void OnDelayTimeChanged();
    void OnWindowWidthChanged();
    void OnWindowHeightChanged();
    void OnAlignColumnsChanged();
    void OnPadSizeChanged(double percent);
    void OnPreviewQualityChanged(int quality);
    void Save();
    void CheckUpdate();
    // Thread 2: a new record from the version check's reply, handed to `show` on the UI
    // thread (a callback bound weakly to the window: it does nothing once the window is gone).
    static void OnCheckUpdateReply(const Json::Value& reply, std::function<void(std::shared_ptr<VersionInfo>)> show);
    void ShowCheckUpdateResult(std::shared_ptr<VersionInfo> info);
    void OpenSitePage();
    void OpenDisclaimerPage();
    void OpenAgreementPage();
    void OpenPrivacyPage();

    const UserSettings& snapshot() const { return snapshot_; }

private:
    void BindChoices();
    void BindHotKeys();
    void BindNumberFields();
    void BindButtons();
    // The controls that follow another setting.
    void UpdateEnables();
    // Shows the number in the field unless it shows it already (a change comes back here).
    static void ShowNumber(ui::RichEdit* field, int value);

    SettingHost* const host_;
    UserSettings snapshot_;
    std::shared_ptr<VersionInfo> version_;
    ui::TabBox* tabbox_ = nullptr;
    ui::RichEdit* rich_delay_time_ = nullptr;
    ui::RichEdit* rich_window_w_ = nullptr;
    ui::RichEdit* rich_window_h_ = nullptr;
    ui::RichEdit* rich_window_col_ = nullptr;
};
