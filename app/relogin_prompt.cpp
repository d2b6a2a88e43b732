#include "relogin_prompt.h"

#include <functional>
#include <memory>

#include "core/http_client.h"
#include "ui_ext/msgbox.h"

namespace {

// Calls its function when the last holder lets go: the box's result callback holds it, so
// the prompt ends when the box has closed, and also when no box could be opened and the
// callback was dropped unseen.
class CallOnRelease {
public:
    explicit CallOnRelease(std::function<void()> f) : f_(std::move(f)) {}
    CallOnRelease(const CallOnRelease&) = delete;
    CallOnRelease& operator=(const CallOnRelease&) = delete;
    ~CallOnRelease() {
        if (f_) f_();
    }

private:
    std::function<void()> f_;
};

}  // namespace

void InstallReloginPrompt() {
    HttpClient::GetInstance().SetReloginPrompt(
        [](const std::wstring& msg, const std::string& /*mobileNumber*/, std::function<void()> closed) {
            auto ended = std::make_shared<CallOnRelease>(std::move(closed));
            // Signing the user out first, and showing the box over the sign-in window that
            // opens, belongs to the main window, which is not part of this program yet: no
            // user is signed in, so the box has no parent.
            OpenMsgBox(nullptr, [ended](MsgBoxResult) {}, msg, L"提示", L"STRING_OK", true, L"", false);
        });
}
