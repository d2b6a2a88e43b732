#include "shop/group_buying_countdown_form.h"

#include <algorithm>
#include <cmath>

#include "core/model/startup_tables.h"
#include "core/util/util_time.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/label.h"
#include "ui/core/window_backend.h"

std::wstring GroupBuyingCountDownForm::GetWindowClassName() const { return window_class::GroupBuyingCountDownForm; }

std::wstring GroupBuyingCountDownForm::RegistryId() const { return window_class::GroupBuyingCountDownForm; }

void GroupBuyingCountDownForm::InitWindow() {
    if (auto* fun = FindControl(L"btn_fun")) {
        fun->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ui::SendMessage(owner_, kShowGroupBuying, 1, 0);
            return true;
        }));
    }
    if (auto* close = FindControl(L"gb_btn_close_countdown")) {
        close->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            Stop();
            return true;
        }));
    }
}

void GroupBuyingCountDownForm::Update(bool ended) {
    auto* label = dynamic_cast<ui::Label*>(FindControl(L"label_remain_time"));
    auto* background = FindControl(L"countdown_bk");
    if (ended) {
        if (label) label->SetVisible(false);
        if (background) background->SetBkImage(L"group_buying/image/countdown_bg.png");
        running_ = false;
        seconds_ = 0;
        ticker_.Cancel();
        return;
    }
    if (background) background->SetBkImage(L"group_buying/image/countdown_bg2.png");
    if (running_ || seconds_ <= 0) return;
    running_ = true;
    if (label) {
        label->SetVisible(true);
        label->SetText(FormatHms(L"%02d:%02d:%02d", seconds_));
    }
    ticker_.Start(*this, [this] { OnSecond(); });
}

void GroupBuyingCountDownForm::OnSecond() {
    if (--seconds_ < 1) {
        Stop();
        return;
    }
    if (auto* label = dynamic_cast<ui::Label*>(FindControl(L"label_remain_time"))) {
        label->SetText(FormatHms(L"%02d:%02d:%02d", seconds_));
    }
}

void GroupBuyingCountDownForm::Stop() {
    running_ = false;
    seconds_ = 0;
    ticker_.Cancel();
    ShowWindow(false, false);
}

ui::UiPoint PlaceGroupBuyingCountDown(const ui::UiRect& main, const ui::UiRect& work) {
    // Over the main window's top edge, right of its middle (the window system keeps an owned
    // window above its owner), held inside the work area so that all of it can be seen.
    const double w = GroupBuyingCountDownForm::kWidth;
    const double h = GroupBuyingCountDownForm::kHeight;
    const double x = std::floor((main.left + main.right) / 2) + 160;
    const double y = main.top - 30;
    return {std::clamp(x, work.left, std::max(work.left, work.right - w)),
            std::clamp(y, work.top, std::max(work.top, work.bottom - h))};
}

GroupBuyingCountDownForm* ShowGroupBuyingCountDownForm(ui::HWND mainWindow, std::int64_t seconds, bool ended) {
    auto* form = dynamic_cast<GroupBuyingCountDownForm*>(nim_comp::WindowsManager::GetInstance()->GetWindow(
        window_class::GroupBuyingCountDownForm, window_class::GroupBuyingCountDownForm));
    if (form) {
        form->ShowWindow(true, false);
    } else {
        form = new GroupBuyingCountDownForm(mainWindow);
        if (!form->RegisterAndCreate(mainWindow, window_class::GroupBuyingCountDownForm, 0, ui::WS_EX_TOOLWINDOW)) {
            delete form;
            return nullptr;
        }
        form->ShowWindow(true, false);
        ui::UiRect main;
        if (auto* owner = ui::WindowFromHandle(mainWindow)) main = owner->GetWindowRect();
        const ui::UiPoint at = PlaceGroupBuyingCountDown(main, ui::Screen::MonitorFromRect(main).work);
        form->SetWindowPos(nullptr, static_cast<int>(at.x), static_cast<int>(at.y), GroupBuyingCountDownForm::kWidth,
                           GroupBuyingCountDownForm::kHeight, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    }
    form->SetSeconds(seconds);
    form->Update(ended);
    return form;
}
