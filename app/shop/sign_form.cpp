#include "shop/sign_form.h"

#include <json/json.h>

#include "base/text_convert.h"
#include "core/net/json_parse.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "core/model/window_messages.h"
#include "core/net/json_fields.h"
#include "shop/promo_messages.h"
#include "shop/promo_request.h"
#include "ui/base/task_threads.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr int kSignFormWidth = 888;
constexpr int kSignFormHeight = 508;

std::wstring Printf(const wchar_t* format, long long value) {
    wchar_t text[64];
    std::swprintf(text, 64, format, value);
    return text;
}

}  // namespace

SignForm::SignForm(ui::HWND owner) : owner_(owner) {}

SignForm::~SignForm() = default;

std::wstring SignForm::GetWindowClassName() const { return window_class::SignForm; }

std::wstring SignForm::RegistryId() const { return window_class::SignForm; }

void SignForm::SetUpControls() {
    gain_hour_ = dynamic_cast<ui::Label*>(FindControl(L"gain_hour"));
    sign_days_ = dynamic_cast<ui::Label*>(FindControl(L"sign_days"));
    sign_progress_ = dynamic_cast<ui::Progress*>(FindControl(L"sign_progress"));
    late_sign_count_ = dynamic_cast<ui::Label*>(FindControl(L"late_sign_count"));
    weeks_list_ = dynamic_cast<ui::Box*>(FindControl(L"weeks_list"));
    btn_normal_sign_ = dynamic_cast<ui::Button*>(FindControl(L"btn_normal_sign"));
    if (auto* close = FindControl(L"closebtn")) {
        close->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ShowWindow(false, false);
            return true;
        }));
    }
    if (btn_normal_sign_) {
        btn_normal_sign_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            UserSign(record_.todayIndex, false);
            return true;
        }));
    }
}

void SignForm::EscapePressed(bool& handled) {
    ShowWindow(false, false);
    handled = true;
}

ui::LRESULT SignForm::OnClose(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) {
    // The window lives as long as the main window; closing it only hides it.
    ShowWindow(false, false);
    handled = true;
    return 0;
}

void SignForm::UpdateWeek(const WeeklySignRecord& record) {
    if (!weeks_list_ || !btn_normal_sign_) return;
    weeks_list_->RemoveAll();
    int count = 0;
    for (int i = 0; i < 7; ++i) {
        auto* tile = new ui::ButtonBox();
        if (!ui::GlobalManager::Instance().FillBox(tile, kTileLayout) || !weeks_list_->Add(tile)) {
            delete tile;
            continue;
        }
        tile->SetName(L"sign_tile" + std::to_wstring(i));
        tile->SetUserDataText(std::to_wstring(i));
        if (auto* week = dynamic_cast<ui::Label*>(tile->FindSubControl(L"label_week"))) {
            week->SetText(std::wstring(kWeekdayNames[i]));
        }
        auto* status = tile->FindSubControl(L"status_img");
        const int day = record.days[i];
        std::wstring picture;
        if (day == 1 || day == 2) {
            ++count;
            picture = L"sign/tick_gray.png";
            tile->SetEnabled(false);
        } else if (day != 0 || i >= record.todayIndex) {
            picture = L"sign/gift.png";
            tile->SetEnabled(false);
        } else {
            picture = L"sign/Late_sign.png";
            tile->AttachClick(ToWeakCallback([this, i](ui::EventArgs*) {
                UserSign(i, true);
                return true;
            }));
        }
        if (status) status->SetBkImage(picture);
        if (auto* hour = dynamic_cast<ui::Label*>(tile->FindSubControl(L"label_hour"))) {
            hour->SetText(Printf(L"%lld小时", 1));
        }
    }
    const bool todaySigned = record.days[record.todayIndex] != 0;
    btn_normal_sign_->SetText(todaySigned ? L"今天已签到" : L"签到");
    btn_normal_sign_->SetEnabled(!todaySigned);
    if (late_sign_count_) {
        late_sign_count_->SetText(Printf(L"%lld", record.monthlyFreeSignNumber + record.giveSignNumber));
    }
    if (sign_days_) sign_days_->SetText(Printf(L"%lld天", count));
    SetSignProgress(count);
    if (gain_hour_) gain_hour_->SetText(Printf(L"已累计获得%lld小时", record.accumulateGainDuration / 3600));
}

void SignForm::SetSignProgress(int daysSigned) {
    if (!sign_progress_) return;
    sign_progress_->SetValue(SignProgress(daysSigned));
    sign_progress_->Invalidate();
}

void SignForm::UserSign(int dayIndex, bool makeUp) {
    if (dayIndex < 0 || dayIndex > 6 || record_.days[dayIndex] != 0) return;
    // Without a make-up sign nothing is asked and nothing changes: the week stays as it is
    // shown, so another day or today can still be signed.
    WeeklySignRecord signing = record_;
    if (makeUp && !TakeMakeUpSign(signing)) {
        OpenMsgBox(GetHWND(), nullptr, L"补签次数已用完！", L"提示", L"STRING_OK", true, L"", false);
        return;
    }
    if (btn_normal_sign_) btn_normal_sign_->SetEnabled(false);
    if (weeks_list_) {
        for (std::size_t i = 0; i < weeks_list_->GetCount(); ++i) weeks_list_->GetItemAt(i)->SetEnabled(false);
    }
    signing.days[dayIndex] = 1;
    const WeeklySignRecord before = record_;
    record_ = signing;
    auto onReply = ToWeakCallback([this, before](const Json::Value& reply) { OnUserSign(reply, before); });
    auto onFailed = ToWeakCallback([this, before] { SignNotTaken(before); });
    SendPromoRequest(
        "/appUserWeeklySign/userSign", "POST", CompactJson(SignBody(record_, makeUp)),
        [onReply](const Json::Value& reply) {
            nbase::TaskThreads::Post(kThreadUI, [onReply, reply] { onReply(reply); });
        },
        [onFailed](bool answered) {
            if (!answered) nbase::TaskThreads::Post(kThreadUI, [onFailed] { onFailed(); });
        });
}

void SignForm::SignNotTaken(const WeeklySignRecord& before) {
    // The day was counted as signed (and a make-up sign taken) when the request went out:
    // the week as it was comes back at once, the tiles and the sign button with it, and
    // the service's own record follows.
    record_ = before;
    UpdateWeek(record_);
    RequestWeeklySignStatus(this, 1);
}

void SignForm::OnUserSign(const Json::Value& reply, const WeeklySignRecord& before) {
    const Json::Value& data = JsonMember(reply, "data");
    const bool signedOk =
        JsonMember(reply, "code").isInt() && JsonMember(reply, "code").asInt() == 200 && data.isBool() && data.asBool();
    if (!signedOk) {
        OpenMsgBox(GetHWND(), nullptr, L"签到失败！", L"提示", L"STRING_OK", true, L"", false);
        SignNotTaken(before);
        return;
    }
    RequestWeeklySignStatus(this, 1);
    ShowSignSuccess();
}

void SignForm::ShowSignSuccess() {
    ui::SendMessage(owner_, WM_MAIN_REFRESH_LIST, 0, 0);
    auto* box = new nim_comp::MsgBox();
    if (!box->Create(GetHWND())) {
        delete box;
        return;
    }
    box->SetTitle(L"签到成功!");
    box->AppendContent(L"已获得1小时签到奖励\n", L"blue");
    box->AppendContent(L"奖励时长将自动发放到您的剩余时间最长的云手机中", L"black");
    box->FitContentHeight();
    box->SetButtons(L"确认", L"");
    box->ShowBox(GetHWND(), nullptr);
}

void SignForm::OnWeeklySignStatus(ui::HWND owner, const std::shared_ptr<std::atomic<int>>& todayIndex,
                                  const Json::Value& reply,
                                  const std::function<void(const WeeklySignRecord&)>& applyOnUi) {
    WeeklySignRecord record = ParseWeeklySignRecord(JsonMember(reply, "data"), todayIndex->load());
    todayIndex->store(record.todayIndex);
    ui::SendMessage(owner, WM_MAIN_SIGN_RED_DOT, SignRedDot(record) ? 1 : 0, 0);
    nbase::TaskThreads::Post(kThreadUI, [applyOnUi, record] { applyOnUi(record); });
}

void RequestWeeklySignStatus(SignForm* form, int mode) {
    if (!form) return;
    auto apply = form->ToWeakCallback([form, mode](const WeeklySignRecord& record) {
        form->record_ = record;
        if (mode == 1) form->UpdateWeek(form->record_);
    });
    SendPromoRequest("/appUserWeeklySign/getAppUserWeeklySignByUserId", "POST", "",
                     [owner = form->owner_, todayIndex = form->today_index_,
                      apply = std::function<void(const WeeklySignRecord&)>(apply)](const Json::Value& reply) {
                         SignForm::OnWeeklySignStatus(owner, todayIndex, reply, apply);
                     });
}

SignForm* CreateSignForm(ui::HWND owner) {
    auto* form = new SignForm(owner);
    if (!form->RegisterAndCreate(owner, window_class::SignForm, ui::WS_CAPTION | ui::WS_SYSMENU, 0)) {
        delete form;
        return nullptr;
    }
    return form;
}

void ShowSignForm(SignForm* form) {
    if (!form) return;
    form->CenterWindow();
    form->ShowWindow(true, true);
    RequestWeeklySignStatus(form, 1);
    // The size is the content's; the window's shadow lies around it.
    form->SetClientSize(kSignFormWidth, kSignFormHeight, false);
}
