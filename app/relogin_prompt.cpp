#include "relogin_prompt.h"

#include <functional>

#include "core/http_client.h"
#include "ui_ext/msgbox.h"

void InstallReloginPrompt() {
    HttpClient::GetInstance().SetReloginPrompt(
        [](const std::wstring& msg, const std::string& /*mobileNumber*/, std::function<void()> closed) {
            // Signing the user out first, and showing the box over the sign-in window that
            // opens, belongs to the main window, which is not part of this program yet: no
            // user is signed in, so the box has no parent.
            if (!OpenMsgBox(nullptr, [closed](MsgBoxResult) { closed(); }, msg, L"提示", L"STRING_OK", true, L"",
                            false)) {
                closed();
            }
        });
}
