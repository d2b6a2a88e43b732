#include "startup_forms.h"

#include "account/login_form.h"
#include "settings/update_form.h"
#include "custom_controls.h"
#include "relogin_prompt.h"
#include "skin_archive.h"
#include "ui_ext/client_controls.h"

MainThread::FormMakers StartupFormMakers() {
    MainThread::FormMakers makers;
    makers.loginForm = []() -> nim_comp::WindowEx* { return new LoginForm(0, std::string()); };
    makers.updateForm = [](std::shared_ptr<VersionInfo> info, int mode) -> nim_comp::WindowEx* {
        return new UpdateForm(std::move(info), mode);
    };
    return makers;
}

MainThread::Options ProgramStartupOptions() {
    MainThread::Options options;
    options.skinArchive = EmbeddedSkinArchive();
    options.forms = StartupFormMakers();
    options.controlFactory = CreateCustomControl;
    options.toolkitStarted = [] {
        ui::RegisterClientControls();
        InstallReloginPrompt();
    };
    return options;
}
