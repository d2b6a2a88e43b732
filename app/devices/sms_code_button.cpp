#include "devices/sms_code_button.h"

#include <string>

#include "ui/control/button.h"

namespace {

std::wstring ResendText(std::int64_t left) { return L"重新发送(" + std::to_wstring(left) + L"s)"; }

}  // namespace

void SmsCodeButton::Start() {
    if (!button_) return;
    button_->SetEnabled(false);
    button_->SetText(ResendText(kSeconds));
    countdown_.Start(kSeconds, [this](std::int64_t left) { OnTick(left); });
}

void SmsCodeButton::OnTick(std::int64_t left) {
    if (left > 0) {
        button_->SetText(ResendText(left));
        return;
    }
    button_->SetEnabled(true);
    button_->SetText(L"发送验证码");
}
