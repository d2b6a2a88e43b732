#include "account/login_form.h"

#include "base/text_convert.h"
#include "core/startup_tables.h"
#include "ui/base/message_loop.h"
#include "ui/control/label.h"

LoginForm::LoginForm(int mode, std::string mobile) : mode_(mode), mobile_(std::move(mobile)) {}

LoginForm::~LoginForm() = default;

std::wstring LoginForm::GetWindowClassName() const { return window_class::LoginForm; }

std::wstring LoginForm::RegistryId() const { return window_class::LoginForm; }

void LoginForm::InitWindow() {
    if (auto* title = dynamic_cast<ui::Label*>(FindControl(L"title"))) SetWindowText(title->GetText());
    if (auto* mobile = dynamic_cast<ui::Label*>(FindControl(L"mobile"))) mobile->SetText(Utf8ToWide(mobile_));
    if (ui::Control* close = FindControl(L"closebtn")) {
        close->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            Close();
            return true;
        }));
    }
}

void LoginForm::OnFinalMessage(ui::HWND hwnd) {
    // The sign-in window is the program's only window until someone signs in: closing it
    // ends the program.
    if (nbase::MessageLoop* loop = nbase::MessageLoop::Current()) loop->Quit();
    nim_comp::WindowEx::OnFinalMessage(hwnd);
}
