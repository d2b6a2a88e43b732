#include "relogin_prompt.h"

#include <functional>

#include "account/login_form.h"
#include "core/http_client.h"
#include "core/startup_tables.h"
#include "main/main_form.h"
#include "ui/comp/windows_manager.h"
#include "ui_ext/msgbox.h"

void InstallReloginPrompt() {
    HttpClient::GetInstance().SetReloginPrompt(
        [](const std::wstring& msg, const std::string& mobileNumber, std::function<void()> closed) {
            // A signed-in user is signed out first; the box then stands over the sign-in
            // window that opens.
            ui::HWND parent = nullptr;
            auto* main = dynamic_cast<MainForm*>(nim_comp::WindowsManager::GetInstance()->GetWindow(
                window_class::MainForm, window_class::MainForm));
            if (main && ui::IsWindow(main->GetHWND())) {
                if (LoginForm* login = main->Logout(true, mobileNumber)) parent = login->GetHWND();
            }
            if (!OpenMsgBox(parent, [closed](MsgBoxResult) { closed(); }, msg, L"提示", L"STRING_OK", true, L"",
                            false)) {
                closed();
            }
        });
}
