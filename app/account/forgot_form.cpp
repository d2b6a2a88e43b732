#include "account/forgot_form.h"

#include "account/account_requests.h"
#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "ui/base/task_threads.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/request_hold.h"

namespace {

constexpr std::uint32_t kFormStyle = 0xCE0000;  // caption, system menu, sizing frame, minimise box
constexpr int kMobileLimit = 11;
constexpr int kCodeLimit = 6;
constexpr int kPasswordLimit = 12;

}  // namespace

ForgotForm::~ForgotForm() { InvalidateCrossThreadCallbacks(); }

std::wstring ForgotForm::GetWindowClassName() const { return window_class::ForgotForm; }

std::wstring ForgotForm::RegistryId() const { return window_class::ForgotForm; }

void ForgotForm::SetUpControls() {
    rich_account_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_account"));
    rich_sms_code_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_sms_code"));
    rich_new_password_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_new_password"));
    btn_sms_code_ = dynamic_cast<ui::Button*>(FindControl(L"btn_sms_code"));
    if (!rich_account_ || !rich_sms_code_ || !rich_new_password_ || !btn_sms_code_) return;  // not our skin
    AttachCaptionButtons();
    rich_account_->SetLimitText(kMobileLimit);
    rich_sms_code_->SetLimitText(kCodeLimit);
    rich_new_password_->SetLimitText(kPasswordLimit);
    btn_sms_code_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnSendCode();
        return true;
    }));
    if (ui::Control* cancel = FindControl(L"btn_cancel")) {
        cancel->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            Close();
            return true;
        }));
    }
    if (ui::Control* save = FindControl(L"btn_save_password")) {
        save->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            OnSave();
            return true;
        }));
    }
}

void ForgotForm::OnSendCode() {
    // Any number but an empty one is sent: the service judges it.
    const std::string number = WideToUtf8(rich_account_->GetText());
    if (number.empty()) return ShowBox(L"请输入您的手机号");
    countdown_.Start(kResendSeconds, [this](std::int64_t left) { OnCountdownTick(left); });
    rich_sms_code_->SetFocus();
    btn_sms_code_->SetEnabled(false);
    btn_sms_code_->SetText(L"重新发送(" + std::to_wstring(kResendSeconds) + L"s)");
    SendCode(number, "passwordLogin");
}

void ForgotForm::OnCountdownTick(std::int64_t left) {
    if (left > 0) {
        btn_sms_code_->SetText(L"重新发送(" + std::to_wstring(left) + L"s)");
        return;
    }
    btn_sms_code_->SetEnabled(true);
    btn_sms_code_->SetText(L"发送验证码");
}

void ForgotForm::OnSave() {
    const std::string number = WideToUtf8(rich_account_->GetText());
    const std::string password = WideToUtf8(rich_new_password_->GetText());
    const std::string code = WideToUtf8(rich_sms_code_->GetText());
    if (number.empty()) return ShowBox(L"请输入您的账号");
    if (password.empty()) return ShowBox(L"请输入您的密码");
    if (code.empty()) return ShowBox(L"请输入手机验证码");
    ResetPassword(number, password, code);
}

void ForgotForm::SendCode(const std::string& number, const std::string& businessType) {
    PostAccountRequest("/app/sendCode", StringBody({{"mobile", number}, {"businessType", businessType}}),
                       [](const Json::Value&) {});
}

void ForgotForm::ResetPassword(const std::string& number, const std::string& password, const std::string& code) {
    // 确定 is inactive until the answer: one reset per click however quick the clicks.
    PostAccountRequest("/app/reset/password",
                       StringBody({{"password", password}, {"phoneNumber", number}, {"code", code}}),
                       ToCrossThreadCallback([this](const Json::Value& reply) { OnResetResponse(reply); }), "POST",
                       ReleaseOnAnswer(HoldUntilAnswer(FindControl(L"btn_save_password"))));
}

void ForgotForm::OnResetResponse(const Json::Value&) {
    // Nothing is shown or stored: the user signs in with the new password.
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this] { Close(); }));
}

void ForgotForm::ShowBox(const std::wstring& text) {
    OpenMsgBox(GetHWND(), nullptr, text, L"系统提示", L"STRING_OK", true, L"", false);
}

ForgotForm* ShowForgotForm(ui::HWND owner) {
    auto* form = new ForgotForm;
    if (!form->RegisterAndCreate(owner, window_class::ForgotForm, kFormStyle, 0, true)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowModalFake(owner);
    return form;
}
