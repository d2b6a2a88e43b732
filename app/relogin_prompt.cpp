#include "relogin_prompt.h"

#include <functional>

#include "core/net/http_client.h"
#include "core/model/startup_tables.h"
#include "main/main_form.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/window.h"
#include "ui_ext/msgbox.h"

namespace {

// The window the user sees in front: the highest shown one that takes activation (not a
// pop-up menu), null when none is shown.
ui::HWND FrontWindow() {
    for (ui::Window* w : ui::GetAllWindows()) {
        if (w->IsWindowVisible() && !w->IsIconic() && !w->IsNoActivate()) return w->GetHWND();
    }
    return nullptr;
}

}  // namespace

void InstallReloginPrompt() {
    HttpClient::GetInstance().SetReloginPrompt(
        [](const std::wstring& msg, const std::string& mobileNumber, std::function<void()> closed) {
            // A signed-in user is signed out first; the box then stands over the sign-in
            // window that opens. Otherwise it is owned by the window in front, so it is never
            // hidden under it.
            ui::HWND owner = nullptr;
            auto* main = dynamic_cast<MainForm*>(nim_comp::WindowsManager::GetInstance()->GetWindow(
                window_class::MainForm, window_class::MainForm));
            if (main && ui::IsWindow(main->GetHWND())) {
                if (nim_comp::WindowEx* login = main->Logout(true, mobileNumber)) owner = login->GetHWND();
            }
            if (owner == nullptr) owner = FrontWindow();
            if (!OpenMsgBox(owner, [closed](MsgBoxResult) { closed(); }, msg, L"提示", L"STRING_OK", true, L"",
                            false)) {
                closed();
                return;
            }
            // Opened with no window shown (an answer before the first window at start-up):
            // the box, active now, stays above every window, also one shown after it.
            if (owner == nullptr) {
                if (auto* box = dynamic_cast<nim_comp::MsgBox*>(ui::WindowFromHandle(ui::GetActiveWindow()))) {
                    box->SetWindowPos(ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
                }
            }
        });
}
