#pragma once

#include "settings/setting_host.h"

class MainForm;

// What the settings window reaches through the main window: its hot keys, the open phone
// windows (from the window registry, each checked to be still open before every call), the
// sessions of the phone list in its order, the desktop's browser and the site addresses of
// the configuration. Lives as long as the settings window it is given to; UI thread.
class MainSettingHost : public SettingHost {
public:
    explicit MainSettingHost(MainForm* main) : main_(main) {}

    void RegisterHotKeyWithNotice(std::uint16_t word, int id) override;
    std::vector<std::shared_ptr<PhoneWindowPort>> OpenPhoneWindows() override;
    std::vector<std::shared_ptr<PreviewSessionPort>> SessionsInListOrder() override;
    void OpenWebPage(const std::string& url) override;
    std::string SiteUrl() const override;
    std::string StaticSiteUrl() const override;

private:
    MainForm* const main_;
};
