#include "main/setting_host_impl.h"

#include "core/model/startup_tables.h"
#include "core/store/config_manager.h"
#include "core/model/user_data.h"
#include "main/main_desktop.h"
#include "main/main_form.h"
#include "pad/pad_control.h"
#include "pad/pad_form.h"
#include "ui/comp/windows_manager.h"
#include "ui_ext/page_opener.h"

namespace {

// A phone window by its handle: a window closed meanwhile is left alone.
class PadFormPort : public PhoneWindowPort {
public:
    explicit PadFormPort(PadForm* form) : hwnd_(form->GetHWND()) {}

    bool IsMinimizedOrMaximized() const override {
        PadForm* form = Form();
        return form && (form->IsIconic() || form->IsZoomed());
    }
    void ResetWindowSize() override {
        if (PadForm* form = Form()) form->ResetWindowSize();
    }
    bool IsPortrait() const override {
        PadForm* form = Form();
        return form && form->GetOrientation() == 1;
    }
    void SetOrientation(bool portrait, bool animate) override {
        if (PadForm* form = Form()) form->SetOrientation(portrait ? 1 : 0, animate);
    }
    // The key-position strip under the picture, the part of the height the tool bar adds.
    int ToolbarHeight() const override {
        PadForm* form = Form();
        return form ? form->StripHeight() : 0;
    }
    void Resize(int width, int height) override {
        if (PadForm* form = Form()) form->SetClientSize(width, height);
    }

private:
    PadForm* Form() const {
        for (nim_comp::WindowEx* window :
             nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(PadForm::kClassName)) {
            if (window->GetHWND() == hwnd_) return dynamic_cast<PadForm*>(window);
        }
        return nullptr;
    }

    const ui::HWND hwnd_;
};

class SessionPort : public PreviewSessionPort {
public:
    explicit SessionPort(std::shared_ptr<PadControl> session) : session_(std::move(session)) {}

    bool GetWindowOpenFlag() const override { return session_->GetWindowOpenFlag() != 0; }
    void SetQualityLevel(int level) override { session_->SetQualityLevel(level); }

private:
    const std::shared_ptr<PadControl> session_;
};

}  // namespace

void MainSettingHost::RegisterHotKeyWithNotice(std::uint16_t word, int id) {
    main_->RegisterHotKeyWithNotice(word, id);
}

std::vector<std::shared_ptr<PhoneWindowPort>> MainSettingHost::OpenPhoneWindows() {
    std::vector<std::shared_ptr<PhoneWindowPort>> ports;
    for (nim_comp::WindowEx* window :
         nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(PadForm::kClassName)) {
        if (auto* form = dynamic_cast<PadForm*>(window)) ports.push_back(std::make_shared<PadFormPort>(form));
    }
    return ports;
}

std::vector<std::shared_ptr<PreviewSessionPort>> MainSettingHost::SessionsInListOrder() {
    std::vector<std::shared_ptr<PreviewSessionPort>> ports;
    const UserData& store = UserData::GetInstance();
    for (const std::string& code : store.orderedCodes) {
        const auto session = store.sessions.find(code);
        if (session != store.sessions.end() && session->second) {
            ports.push_back(std::make_shared<SessionPort>(session->second));
        }
    }
    return ports;
}

void MainSettingHost::OpenWebPage(const std::string& url) {
    // A failure is said over the settings window that asked, or the main window without one.
    ui::Window* owner =
        nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::SettingForm, window_class::SettingForm);
    if (!owner) owner = main_;
    if (!owner) return;
    if (const std::shared_ptr<os::UrlOpener> opener = GetMainDesktop().urlOpener) {
        OpenPageOrSayWhyNot(*opener, url, *owner);
    } else {
        OpenPageOrSayWhyNot(url, *owner);
    }
}

std::string MainSettingHost::SiteUrl() const { return ConfigManager::GetInstance().GetWebSiteUrl(); }

std::string MainSettingHost::StaticSiteUrl() const { return ConfigManager::GetInstance().GetStaticSiteUrl(); }
