#include "account/login_form.h"

#include "base/text_convert.h"
#include "core/event_bus.h"
#include "core/startup_tables.h"
#include "core/thread_id.h"
#include "ui/base/message_loop.h"
#include "ui/base/task_threads.h"
#include "ui/control/label.h"
#include "ui_ext/msgbox.h"

LoginForm::LoginForm(int mode, std::string mobile) : mode_(mode), mobile_(std::move(mobile)) {}

LoginForm::~LoginForm() { EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this); }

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

    auto on_error = std::make_shared<Event>();
    on_error->owner = this;
    // On the notifying thread, while the bus holds its lock: take the text only when no
    // box is open, copy it (it lives for the call only) and show it on the UI thread.
    on_error->callback = [this](void* arg) {
        if (error_box_open_.exchange(true)) return;
        const std::wstring text = *EventBus::ParamPointer<const std::wstring>(arg);
        if (!nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, text] { ShowError(text); }))) {
            error_box_open_.store(false);
        }
    };
    EventBus::GetInstance().Subscribe(AppEvent::ErrorMessage, on_error);
}

void LoginForm::ShowError(const std::wstring& text) {
    auto closed = ToWeakCallback([this](MsgBoxResult) { error_box_open_.store(false); });
    if (!OpenMsgBox(GetHWND(), closed, text, L"提示", L"STRING_OK", true, L"", false)) error_box_open_.store(false);
}

void LoginForm::OnFinalMessage(ui::HWND hwnd) {
    EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this);
    // The sign-in window is the program's only window until someone signs in: closing it
    // ends the program.
    if (nbase::MessageLoop* loop = nbase::MessageLoop::Current()) loop->Quit();
    nim_comp::WindowEx::OnFinalMessage(hwnd);
}
