#include "shop/seckill_form.h"

#include <json/json.h>

#include "base/text_convert.h"
#include "core/model/event_bus.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "core/util/util_time.h"
#include "core/net/json_fields.h"
#include "shop/promo_request.h"
#include "shop/promo_window.h"
#include "ui/base/task_threads.h"
#include "ui/control/label.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/toggle_event.h"

namespace {

const wchar_t* StatusText(int status) {
    if (status == 0) return L"未开始";
    if (status == 1) return L"进行中";
    return L"已结束";
}

std::wstring StartsIn(int seconds) { return FormatClock(seconds) + L"后开抢"; }

// A selected row reads white on the selected picture, with a blue state.
void ShowRowSelected(ui::Box* row, bool selected) {
    if (auto* name = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_name"))) {
        name->SetStateTextColor(ui::kControlStateNormal, selected ? L"white" : L"black");
    }
    if (auto* status = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_status"))) {
        status->SetStateTextColor(ui::kControlStateNormal, selected ? L"blue" : L"black");
    }
    if (auto* bk = row->FindSubControl(L"box_bk")) {
        bk->SetBkImage(selected ? L"seckill/bk_selected.png" : L"seckill/bk_unselected.png");
    }
}

}  // namespace

SeckillSession ParseSeckillSession(const Json::Value& object) {
    SeckillSession s;
    if (!object.isObject()) return s;
    s.id = JsonInt64(object, "id");
    s.sessionName = JsonText(object, "sessionName");
    s.flashPromotionId = JsonInt(object, "flashPromotionId");
    s.startTime = JsonText(object, "startTime");
    s.endTime = JsonText(object, "endTime");
    s.totalCount = JsonInt(object, "totalCount");
    s.remainingCount = JsonInt(object, "remainingCount");
    s.status = JsonInt(object, "status");
    s.seconds = JsonInt(object, "seconds");
    s.stockStatus = JsonInt(object, "stockStatus");
    return s;
}

int DefaultSeckillSelection(int selected, const std::vector<SeckillSession>& sessions) {
    for (std::size_t i = 0; i < sessions.size() && selected == -1; ++i) {
        if (sessions[i].status == 0) {
            selected = 0;
        } else if (sessions[i].status == 1) {
            selected = static_cast<int>(i);
        } else if (i + 1 == sessions.size()) {
            selected = static_cast<int>(i);
        }
    }
    return selected;
}

std::wstring SeckillForm::GetWindowClassName() const { return window_class::SeckillForm; }

std::wstring SeckillForm::RegistryId() const { return window_class::SeckillForm; }

void SeckillForm::InitWindow() {
    AttachCaptionButtons();
    if (auto* button = FindControl(L"btn_seckill")) {
        button->AttachClick(ToWeakCallback([this](ui::EventArgs*) { return OnSeckillClick(); }));
    }
    list_ = dynamic_cast<ui::ListBox*>(FindControl(L"box_seckill_list"));
    if (list_) {
        list_->AttachSelect(ToWeakCallback([this](ui::EventArgs* e) {
            if (e->wParam != static_cast<uintptr_t>(-1)) OnSessionSelected(static_cast<int>(e->wParam));
            return true;
        }));
    }
    RequestSessionList();
}

void SeckillForm::RequestSessionList() {
    auto apply = ToWeakCallback([this](const SessionTables& tables) {
        session_ids_ = tables.first;
        sessions_ = tables.second;
        BuildSessionList();
    });
    SendPromoRequest("/app/activity/flash/session/list", "GET", "",
                     [apply](const Json::Value& reply) { OnSessionList(reply, apply); });
}

void SeckillForm::OnSessionList(const Json::Value& reply, const std::function<void(const SessionTables&)>& apply) {
    SessionTables tables;
    const Json::Value& data = JsonMember(reply, "data");
    for (Json::ArrayIndex i = 0; data.isArray() && i < data.size(); ++i) {
        SeckillSession s = ParseSeckillSession(data[i]);
        tables.first.push_back(s.id);
        tables.second[s.id] = s;
    }
    nbase::TaskThreads::Post(kThreadUI, [apply, tables = std::move(tables)] { apply(tables); });
}

void SeckillForm::OnSessionDetail(const Json::Value& reply, const std::function<void(const SeckillSession&)>& apply) {
    SeckillSession s = ParseSeckillSession(JsonMember(reply, "data"));
    nbase::TaskThreads::Post(kThreadUI, [apply, s] { apply(s); });
}

void SeckillForm::OnSeckillReply(const Json::Value&, const std::function<void()>& granted) {
    nbase::TaskThreads::Post(kThreadUI, granted);
}

void SeckillForm::BuildSessionList() {
    if (!list_) return;
    list_->RemoveAll();
    std::vector<SeckillSession> ordered;
    for (std::int64_t id : session_ids_) ordered.push_back(sessions_[id]);
    selected_ = DefaultSeckillSelection(selected_, ordered);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        auto* row = new ui::ListContainerElement();
        if (!ui::GlobalManager::Instance().FillBox(row, kRowLayout) || !list_->Add(row)) {
            delete row;
            continue;
        }
        row->SetUserDataText(std::to_wstring(i));
        ui::AttachToggle(*row, [row](bool on) { ShowRowSelected(row, on); });
        if (auto* name = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_name"))) {
            name->SetText(Utf8ToWide(ordered[i].sessionName));
        }
        if (auto* status = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_status"))) {
            status->SetText(StatusText(ordered[i].status));
        }
    }
    if (SelectedInList()) {
        list_->SelectItem(selected_, false, false);
        if (auto* row = dynamic_cast<ui::Box*>(list_->GetItemAt(static_cast<std::size_t>(selected_)))) {
            ShowRowSelected(row, true);
        }
        ShowSelectedSession();
    }
}

void SeckillForm::OnSessionSelected(int row) {
    countdown_.Cancel();
    ui::Control* item = list_ ? list_->GetItemAt(static_cast<std::size_t>(row)) : nullptr;
    if (!item) return;
    selected_ = std::stoi(item->GetUserDataText());
    if (SelectedInList()) RequestSessionDetail(session_ids_[selected_]);
}

void SeckillForm::RequestSessionDetail(std::int64_t sessionId) {
    auto apply = ToWeakCallback([this](const SeckillSession& s) {
        sessions_[s.id] = s;
        if (SelectedInList()) ShowSelectedSession();
    });
    // The whole 64-bit id: ids beyond 32 bits are the service's to hand out.
    SendPromoRequest("/app/activity/flash/session/" + std::to_string(sessionId), "GET", "",
                     [apply](const Json::Value& reply) { OnSessionDetail(reply, apply); });
}

void SeckillForm::ShowSelectedSession() {
    auto* button = dynamic_cast<ui::Button*>(FindControl(L"btn_seckill"));
    if (!button || !SelectedInList()) return;
    const SeckillSession& s = sessions_[session_ids_[selected_]];
    if (s.status == 0) {
        button->SetStateImage(ui::kControlStateNormal, L"seckill/btn_normal.png");
        button->SetText(StartsIn(s.seconds));
        seconds_left_ = s.seconds;
        countdown_.Start(*this, [this] { OnCountdownTick(); });
    } else if (s.status == 1) {
        button->SetStateImage(ui::kControlStateNormal, L"seckill/btn_hover.png");
        button->SetText(L"立即领取");
    } else {
        button->SetStateImage(ui::kControlStateNormal, L"seckill/btn_disable.png");
        button->SetText(L"已结束");
    }
}

void SeckillForm::OnCountdownTick() {
    --seconds_left_;
    if (seconds_left_ <= 0) {
        seconds_left_ = 0;
        countdown_.Cancel();
        RequestSessionList();
        return;
    }
    if (auto* button = dynamic_cast<ui::Button*>(FindControl(L"btn_seckill"))) button->SetText(StartsIn(seconds_left_));
}

bool SeckillForm::OnSeckillClick() {
    if (SelectedInList()) RequestSeckill(session_ids_[selected_]);
    return true;
}

void SeckillForm::RequestSeckill(std::int64_t sessionId) {
    auto granted = ToWeakCallback([this] {
        EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0);
        if (SelectedInList()) RequestSessionDetail(session_ids_[selected_]);
    });
    SendPromoRequest("/app/activity/flash/seckill/" + std::to_string(sessionId), "POST", "",
                     [granted](const Json::Value& reply) { OnSeckillReply(reply, granted); });
}

SeckillForm* ShowSeckillForm(ui::HWND owner) {
    auto* form = new SeckillForm();
    if (!form->RegisterAndCreate(owner, window_class::SeckillForm, kPromoWindowStyle, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowModalFake(owner);
    return form;
}
