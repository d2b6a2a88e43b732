#include "shop/countdown_form.h"

#include <algorithm>
#include <limits>

#include "core/model/startup_tables.h"
#include "core/util/util_time.h"
#include "shop/promo_messages.h"
#include "ui/comp/windows_manager.h"

std::wstring CountDownForm::GetWindowClassName() const { return window_class::CountDownForm; }

std::wstring CountDownForm::RegistryId() const { return window_class::CountDownForm; }

void CountDownForm::InitWindow() {
    label_remain_time_ = dynamic_cast<ui::Label*>(FindControl(L"label_remain_time"));
    if (auto* fun = FindControl(L"btn_fun")) {
        fun->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ui::SendMessage(owner_, WM_MAIN_SHOW_GROUP_RENEW, 0, 0);
            return true;
        }));
    }
}

void CountDownForm::SetSeconds(std::int64_t seconds) {
    seconds_ = static_cast<int>(
        std::clamp<std::int64_t>(seconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void CountDownForm::Start() {
    if (started_ || seconds_ <= 0) return;
    started_ = true;
    ShowRemaining();
    ticker_.Start(*this, [this] { OnSecond(); });
}

void CountDownForm::OnSecond() {
    --seconds_;
    if (seconds_ <= 0) {
        seconds_ = 0;
        ticker_.Cancel();
        ShowWindow(false, false);
        started_ = false;
        return;
    }
    ShowRemaining();
}

void CountDownForm::ShowRemaining() {
    if (label_remain_time_) label_remain_time_->SetText(FormatHms(L"%02d:%02d:%02d", seconds_));
}

CountDownForm* ShowCountDownForm(ui::HWND mainWindow, std::int64_t seconds) {
    auto* form = dynamic_cast<CountDownForm*>(
        nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::CountDownForm, window_class::CountDownForm));
    if (form) {
        form->ShowWindow(true, false);
    } else {
        form = new CountDownForm(mainWindow);
        if (!form->RegisterAndCreate(mainWindow, window_class::CountDownForm, 0, ui::WS_EX_TOOLWINDOW)) {
            delete form;
            return nullptr;
        }
        form->ShowWindow(true, false);
        ui::UiRect main;
        if (auto* owner = ui::WindowFromHandle(mainWindow)) main = owner->GetWindowRect();
        form->SetWindowPos(nullptr, (main.left + main.right) / 2 + 160, main.top, CountDownForm::kWidth,
                           CountDownForm::kHeight, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    }
    form->SetSeconds(seconds);
    form->Start();
    return form;
}
