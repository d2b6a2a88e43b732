#include "startup_forms.h"

#include "account/login_form.h"
#include "settings/update_form.h"
#include "shop/chat_form.h"
#include "custom_controls.h"
#include "handset/handset.h"
#include "main/main_desktop.h"
#include "main/tray_menu.h"
#include "navigator.h"
#include "os/committed_text.h"
#include "relogin_prompt.h"
#include "skin_archive.h"
#include "os/desktop_services.h"
#include "ui/core/clipboard.h"
#include "ui/core/hot_key_service.h"
#include "ui/sdl/sdl_display.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/desktop_clipboard.h"
#include "ui_ext/hotkey_adapter.h"

MainThread::FormMakers StartupFormMakers() {
    MainThread::FormMakers makers;
    makers.loginForm = []() -> nim_comp::WindowEx* { return new LoginForm(0, ""); };
    makers.updateForm = [](std::shared_ptr<VersionInfo> info, int mode) -> nim_comp::WindowEx* {
        return new UpdateForm(std::move(info), mode);
    };
    return makers;
}

void ReleaseDesktopServices() {
    handset::IHandset::SetInputSeam(nullptr);
    ui::SetHotKeyService(nullptr);
    ui::SetClipboard(nullptr);
    SetMainDesktop({});
}

MainThread::Options ProgramStartupOptions() {
    MainThread::Options options;
    options.skinArchive = EmbeddedSkinArchive();
    options.forms = StartupFormMakers();
    options.controlFactory = CreateCustomControl;
    options.toolkitStarted = [] {
        ui::RegisterClientControls();
        InstallReloginPrompt();
        InstallProgramNavigator();
        LoginForm::SetChatOpener([] { ShowChatForm(); });
        // On a real display the controls' clipboard and the windows' global hot keys are
        // the desktop's; headless they stay within the process.
        if (ui::IsDisplayBackendInstalled()) {
            const os::DesktopServices desktop = os::CreateDesktopServices();
            ui::SetClipboard(std::make_shared<ui::DesktopClipboard>(desktop.clipboard));
            ui::ConnectDesktopHotKeys(desktop);
            // The main window's clipboard history, tray icon and web pages.
            desktop.tray->SetMenuPresenter(MakeTrayMenuPresenter());
            SetMainDesktop({desktop.clipboard, desktop.tray, desktop.url_opener});
            // Phones ask the desktop whether Control is down and what an input method
            // committed in their window.
            handset::IHandset::SetInputSeam(os::CreateDesktopInputSeam(desktop.key_states));
        }
    };
    return options;
}
