#include "shop/invite_form.h"

#include <json/json.h>

#include "base/text_convert.h"
#include "core/model/event_bus.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "core/net/json_fields.h"
#include "shop/promo_request.h"
#include "shop/promo_window.h"
#include "ui/base/task_threads.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"

std::wstring InviteForm::GetWindowClassName() const { return window_class::InviteForm; }

std::wstring InviteForm::RegistryId() const { return window_class::InviteForm; }

void InviteForm::InitWindow() {
    AttachCaptionButtons();
    if (auto* exchange = FindControl(L"btn_exchange")) {
        exchange->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ExchangeReward();
            return true;
        }));
    }
    if (auto* invite = FindControl(L"btn_invite")) {
        invite->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ShowActivityOffline();
            return true;
        }));
    }
    RequestRewardTime();
    RequestRewardList();
}

void InviteForm::RequestRewardTime() {
    auto apply = ToWeakCallback([this](int total, int available) {
        total_hours_ = total;
        available_hours_ = available;
        ShowRewardTime();
    });
    SendPromoRequest("/app/activity/reward/time", "GET", "",
                     [apply](const Json::Value& reply) { OnRewardTime(reply, apply); });
}

void InviteForm::OnRewardTime(const Json::Value& reply, const std::function<void(int, int)>& apply) {
    const Json::Value& data = JsonMember(reply, "data");
    const int total = data.isObject() ? JsonInt(data, "totalHours") : 0;
    const int available = data.isObject() ? JsonInt(data, "availableHours") : 0;
    nbase::TaskThreads::Post(kThreadUI, [apply, total, available] { apply(total, available); });
}

void InviteForm::OnRewardList(const Json::Value& reply,
                              const std::function<void(const std::vector<InviteRewardRecord>&)>& apply) {
    std::vector<InviteRewardRecord> rewards;
    const Json::Value& data = JsonMember(reply, "data");
    const Json::Value& rows = data.isObject() ? data["rows"] : Json::Value::nullSingleton();
    for (Json::ArrayIndex i = 0; rows.isArray() && i < rows.size(); ++i) {
        if (!rows[i].isObject()) continue;
        rewards.push_back({JsonText(rows[i], "nickName"), JsonInt(rows[i], "rewardHours")});
    }
    nbase::TaskThreads::Post(kThreadUI, [apply, rewards = std::move(rewards)] { apply(rewards); });
}

void InviteForm::OnExchangeReward(const Json::Value& reply, const std::function<void(const std::string&)>& show) {
    const Json::Value& data = JsonMember(reply, "data");
    std::string name = data.isObject() ? JsonText(data, "instanceName") : std::string();
    nbase::TaskThreads::Post(kThreadUI, [show, name = std::move(name)] { show(name); });
}

void InviteForm::RequestRewardList() {
    auto apply = ToWeakCallback([this](const std::vector<InviteRewardRecord>& rewards) {
        rewards_ = rewards;
        ShowRewardList();
    });
    SendPromoRequest("/app/activity/reward/list", "POST", R"({"pageNum":1,"pageSize":1000})",
                     [apply](const Json::Value& reply) { OnRewardList(reply, apply); });
}

void InviteForm::ExchangeReward() {
    // The service judges the hours: with none left it refuses with its own text.
    auto show = ToWeakCallback([this](const std::string& name) { ShowExchangeResult(name); });
    SendPromoRequest("/app/activity/reward/exchange", "POST", "",
                     [show](const Json::Value& reply) { OnExchangeReward(reply, show); });
}

void InviteForm::ShowRewardTime() {
    if (auto* total = dynamic_cast<ui::Label*>(FindControl(L"label_total"))) {
        total->SetText(std::to_wstring(total_hours_));
    }
    if (auto* exchange = dynamic_cast<ui::Label*>(FindControl(L"label_exchange"))) {
        exchange->SetText(std::to_wstring(available_hours_));
    }
}

void InviteForm::ShowRewardList() {
    auto* list = dynamic_cast<ui::ListBox*>(FindControl(L"list_record"));
    if (!list) return;
    list->RemoveAll();
    for (const InviteRewardRecord& reward : rewards_) {
        auto* row = new ui::ListContainerElement();
        if (!ui::GlobalManager::Instance().FillBox(row, kRowLayout) || !list->Add(row)) {
            delete row;
            continue;
        }
        row->SetFixedHeight(kRowHeight);  // scaled with the display
        if (auto* name = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_nickname"))) {
            name->SetText(Utf8ToWide(reward.nickName));
        }
        if (auto* time = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_time"))) {
            time->SetText(std::to_wstring(reward.rewardHours) + L"小时");
        }
    }
}

void InviteForm::ShowExchangeResult(const std::string& instanceName) {
    ShowLoading(false);
    available_hours_ = 0;
    ShowRewardTime();
    EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0);
    OpenMsgBox(GetHWND(), nullptr, L"已将时长兑换至设备" + Utf8ToWide(instanceName), L"系统提示", L"STRING_OK", true,
               L"", false);
}

void InviteForm::ShowActivityOffline() {
    OpenMsgBox(GetHWND(), nullptr, L"活动已下线，请尽快兑换时长", L"提示", L"STRING_OK", true, L"", false);
}

InviteForm* ShowInviteForm(ui::HWND owner) {
    auto* form = new InviteForm();
    if (!form->RegisterAndCreate(owner, window_class::InviteForm, kPromoWindowStyle, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowModalFake(owner);
    return form;
}
