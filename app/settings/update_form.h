#pragma once

#include <memory>
#include <string>

#include "core/version_info.h"
#include "ui/comp/window_ex.h"

// The update window, registered as "UpdateForm" (class name and window id). This first
// version shows the new version and its release notes; closing it ends the program.
class UpdateForm : public nim_comp::WindowEx {
public:
    // mode 1: opened by the start-up version check.
    UpdateForm(std::shared_ptr<VersionInfo> info, int mode);
    ~UpdateForm() override;

    int mode() const { return mode_; }
    const std::shared_ptr<VersionInfo>& info() const { return info_; }

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"update.xml"; }
    void InitWindow() override;
    void OnFinalMessage(ui::HWND hwnd) override;

private:
    const std::shared_ptr<VersionInfo> info_;
    const int mode_;
};
