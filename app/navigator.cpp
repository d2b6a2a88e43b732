#include "navigator.h"

#include "account/info_form.h"
#include "account/login_form.h"
#include "devices/upload_task_manager.h"
#include "main/main_form.h"

void ProgramNavigator::OpenMainWindow(bool noPasswordFlag) {
    ShowMainForm(noPasswordFlag);
    // Files stored in an earlier run whose registration failed are listed again, and tried
    // again, from the first sign-in on.
    UploadTaskManager::GetInstance().Restore();
}

nim_comp::WindowEx* ProgramNavigator::OpenSignInWindow(int mode, const std::string& phone) {
    return ShowLoginForm(mode, phone);
}

void ProgramNavigator::OpenAccountWindow(AccountWindowOwner* owner, bool passwordPage) {
    ShowInfoForm(owner, passwordPage);
}

void InstallProgramNavigator() {
    static ProgramNavigator navigator;
    SetWindowNavigator(&navigator);
}
