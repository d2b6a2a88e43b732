#include "devices/auth_form.h"

#include <algorithm>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/model/startup_tables.h"
#include "core/model/tier_logo.h"
#include "devices/device_request.h"
#include "devices/dialog_form.h"
#include "devices/static_page.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/request_hold.h"

namespace {

template <class T>
T* Find(ui::Window* window, const wchar_t* name) {
    return dynamic_cast<T*>(window->FindControl(name));
}

// A member of a reply: its text when it is one, else empty.
std::wstring TextOf(const Json::Value& object, const char* key) {
    const Json::Value& v = object.isObject() ? object[key] : Json::Value::nullSingleton();
    return v.isString() ? Utf8ToWide(v.asString()) : std::wstring();
}

// The array member, or an empty one for a missing member or one of another type.
const Json::Value& ArrayOf(const Json::Value& object, const char* key) {
    static const Json::Value kEmpty(Json::arrayValue);
    if (!object.isObject() || !object[key].isArray()) return kEmpty;
    return object[key];
}

void SetLabel(ui::Control* row, const wchar_t* name, const std::wstring& text) {
    if (auto* label = dynamic_cast<ui::Label*>(row->FindSubControl(name))) label->SetText(text);
}

void ShowHint(ui::HWND parent, const wchar_t* text) {
    OpenMsgBox(parent, nullptr, text, L"系统提示", L"STRING_OK", true, L"", false);
}

}  // namespace

AuthForm::AuthForm(int mode) : mode_(mode) {}

AuthForm::~AuthForm() = default;

std::wstring AuthForm::GetWindowClassName() const { return window_class::AuthForm; }

std::wstring AuthForm::RegistryId() const { return window_class::AuthForm; }

void AuthForm::SetUpControls() {
    AttachCaptionButtons();
    tabbox_ = Find<ui::TabBox>(this, L"tabbox");
    tabbox_sub_ = Find<ui::TabBox>(this, L"tabbox_sub");
    btn_auth_code_ = Find<ui::Button>(this, L"btn_auth_code");
    rich_auth_account_ = Find<ui::RichEdit>(this, L"rich_auth_account");
    rich_auth_code_ = Find<ui::RichEdit>(this, L"rich_auth_code");
    rich_auth_time_ = Find<ui::RichEdit>(this, L"rich_auth_time");
    list_owner_ = Find<ui::ListBox>(this, L"listbox_auth_list1");
    list_grant_ = Find<ui::ListBox>(this, L"listbox_auth_list2");
    list_record_ = Find<ui::ListBox>(this, L"listbox_auth_record");
    auto* device = Find<ui::OptionBox>(this, L"option_auth_device");
    auto* manager = Find<ui::OptionBox>(this, L"option_auth_manager");
    auto* records = Find<ui::OptionBox>(this, L"option_auth_list");
    auto* manager1 = Find<ui::Option>(this, L"option_auth_manager1");
    auto* manager2 = Find<ui::Option>(this, L"option_auth_manager2");
    auto* agreement = Find<ui::Button>(this, L"btn_auth_agreement");
    auto* save = Find<ui::Button>(this, L"btn_auth_save");
    if (!tabbox_ || !tabbox_sub_ || !btn_auth_code_ || !rich_auth_account_ || !rich_auth_code_ || !rich_auth_time_ ||
        !list_owner_ || !list_grant_ || !list_record_ || !device || !manager || !records || !manager1 || !manager2 ||
        !agreement || !save) {
        return;  // not our skin: nothing to bind
    }
    btn_auth_save_ = save;
    SetWindowText(L"设备授权");
    code_button_.Bind(btn_auth_code_);
    device->SetVisible(mode_ == 0);
    manager->SetVisible(mode_ == 1);
    records->SetVisible(mode_ == 1);

    device->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        ShowPage(0);
        return true;
    }));
    manager->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        ShowPage(1);
        RequestAuthList();
        return true;
    }));
    records->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        ShowPage(2);
        RequestRecordList();
        return true;
    }));
    manager1->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        tabbox_sub_->SelectItem(0);
        return true;
    }));
    manager2->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        tabbox_sub_->SelectItem(1);
        return true;
    }));
    agreement->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OpenAgreement();
        return true;
    }));
    btn_auth_code_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnSendCode();
        return true;
    }));
    save->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnSaveClicked();
        return true;
    }));
    rich_auth_account_->SetLimitText(11);
    rich_auth_time_->SetLimitText(6);
    rich_auth_code_->SetLimitText(6);

    if (mode_ == 0) {
        ShowPage(0);
        device->Selected(true, false);
    } else {
        ShowPage(1);
        manager->Selected(true, false);
        RequestAuthList();
    }
}

void AuthForm::ShowPage(int page) { tabbox_->SelectItem(page); }

void AuthForm::OnSendCode() {
    code_button_.Start();
    rich_auth_code_->SetFocus();
    SendSmsCode();
}

void AuthForm::SendSmsCode() {
    Json::Value body(Json::objectValue);
    body["mobile"] = ConfigManager::GetInstance().GetUserRecord().phoneNumber;
    body["businessType"] = "authorize";
    RequestFor(*this, "/app/sendCode", "POST", CompactJson(body), [](const Json::Value&) {});
}

std::optional<std::int64_t> AuthForm::ParseHours(const std::string& text) {
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t hours = 0;
    for (char c : text) hours = hours * 10 + (c - '0');
    return hours;
}

void AuthForm::OnSaveClicked() {
    auto* agreement = Find<ui::CheckBox>(this, L"chk_auth_agreement");
    if (agreement && !agreement->IsSelected()) return ShowHint(GetHWND(), L"请阅读并同意协议后操作");
    const std::string account = WideToUtf8(rich_auth_account_->GetText());
    if (account.empty()) return ShowHint(GetHWND(), L"请输入授权账号");
    const std::optional<std::int64_t> hours = ParseHours(WideToUtf8(rich_auth_time_->GetText()));
    if (!hours) return ShowHint(GetHWND(), L"请输入授权时长");
    const std::string code = WideToUtf8(rich_auth_code_->GetText());
    if (code.empty()) return ShowHint(GetHWND(), L"请输入验证码");
    // The inputs go with the question: what is typed while it is open does not count.
    auto answer = ToWeakCallback([this, account, code, hours = *hours](MsgBoxResult result) {
        SubmitAuthorization(result, account, code, hours);
    });
    OpenMsgBox(GetHWND(), answer, L"授权可能会影响您的信息安全,您确定授权吗?", L"系统提示", L"确定", false, L"取消",
               false);
}

void AuthForm::SubmitAuthorization(MsgBoxResult result, const std::string& account, const std::string& code,
                                   std::int64_t hours) {
    if (result != MB_YES) return;
    // The phones as ticked now, not when the window opened.
    Json::Value body(Json::objectValue);
    body["ids"] = IdArray(TickedPhoneIds(true), false);
    body["accountNumber"] = account;
    body["code"] = code;
    body["time"] = Json::Int64(hours);
    // Inactive until the answer: a click meanwhile would grant the phones a second time.
    auto release = HoldUntilAnswer(btn_auth_save_);
    RequestFor(
        *this, "/app/authorize", "POST", CompactJson(body),
        [this, release](const Json::Value&) {
            release();
            OnAuthorized();
        },
        release);
}

void AuthForm::OnAuthorized() {
    EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0);
    Close();
}

void AuthForm::OpenAgreement() { OpenStaticPage("/app/auth_agreement.html", *this); }

void AuthForm::RequestAuthList() {
    RequestFor(*this, "/app/authorize/list", "GET", "", [this](const Json::Value& reply) { FillAuthLists(reply); });
}

void AuthForm::RequestRecordList() {
    RequestFor(*this, "/app/authorize/record/list", "GET", "",
               [this](const Json::Value& reply) { FillRecordList(reply); });
}

void AuthForm::FillAuthLists(const Json::Value& reply) {
    const Json::Value& data = reply.isObject() ? reply["data"] : Json::Value::nullSingleton();
    list_owner_->RemoveAll();
    for (const Json::Value& entry : ArrayOf(data, "ownerAuthorizes")) AddAuthRow(list_owner_, entry);
    list_grant_->RemoveAll();
    for (const Json::Value& entry : ArrayOf(data, "grantAuthorizes")) AddAuthRow(list_grant_, entry);
}

void AuthForm::AddAuthRow(ui::ListBox* list, const Json::Value& entry) {
    auto* row = new ui::ListContainerElement();
    if (!ui::GlobalManager::Instance().FillBox(row, L"formDeck/auth_item.xml") || !list->Add(row)) {
        delete row;
        return;
    }
    const std::int64_t id = entry.isObject() && entry["id"].isInt64() ? entry["id"].asInt64() : 0;
    row->SetDataID(std::to_wstring(id));
    const Json::Value& vip = entry.isObject() ? entry["vipCode"] : Json::Value::nullSingleton();
    if (ui::Control* logo = row->FindSubControl(L"control_vip")) {
        logo->SetBkImage(TierLogoImage(vip.isString() ? vip.asString() : std::string()));
    }
    SetLabel(row, L"label_auth_device", TextOf(entry, "instanceName"));
    SetLabel(row, L"label_auth_date", L"剩余时间：" + TextOf(entry, "timeRemaining"));
    if (ui::Control* cancel = row->FindSubControl(L"btn_auth_cancel")) {
        cancel->AttachClick(ToWeakCallback([this, id, list, cancel](ui::EventArgs*) {
            CancelAuthorization(id, list, cancel);
            return true;
        }));
    }
}

void AuthForm::CancelAuthorization(std::int64_t id, ui::ListBox* list, ui::Control* button) {
    Json::Value body(Json::objectValue);
    body["id"] = Json::Int64(id);
    // The row's button is inactive until the answer; the row goes when the service agreed.
    auto release = HoldUntilAnswer(button);
    RequestFor(
        *this, "/app/authorize/v2/manage", "POST", CompactJson(body),
        [this, id, list, release](const Json::Value&) {
            release();
            // The row is found again by its entry: the list may have been rebuilt meanwhile.
            const std::wstring key = std::to_wstring(id);
            for (std::size_t i = 0; i < list->GetCount(); ++i) {
                if (list->GetItemAt(i)->GetDataID() == key) {
                    list->RemoveAt(i);
                    break;
                }
            }
            EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0);
        },
        release);
}

void AuthForm::FillRecordList(const Json::Value& reply) {
    list_record_->RemoveAll();
    for (const Json::Value& record : ArrayOf(reply, "data")) {
        auto* row = new ui::ListContainerElement();
        if (!ui::GlobalManager::Instance().FillBox(row, L"formDeck/auth_record_item.xml") || !list_record_->Add(row)) {
            delete row;
            continue;
        }
        const bool toMe =
            record.isObject() && record["authorizeWayStatus"].isInt() && record["authorizeWayStatus"].asInt() == 1;
        SetLabel(row, L"label_auth_device", L"云手机名称：" + TextOf(record, "instanceName"));
        SetLabel(row, L"label_auth_type", TextOf(record, "authorizeWay"));
        SetLabel(row, L"label_auth_account", (toMe ? L"授权人：" : L"被授权人：") + TextOf(record, "phoneNumber"));
        SetLabel(row, L"label_auth_start", L"开始授权时间：" + TextOf(record, "startTime"));
        SetLabel(row, L"label_auth_status", L"授权状态：" + TextOf(record, "authorizeStatus"));
        SetLabel(row, L"label_auth_end", L"结束授权时间：" + TextOf(record, "endTime"));
    }
}

void ShowAuthForm(ui::HWND owner, int mode) {
    if (mode == 0 && TickedPhoneIds(true).empty()) {
        OpenMsgBox(owner, nullptr, L"筛除已授权和被授权设备后无有效设备，请重新选择", L"系统提示", L"STRING_OK", true,
                   L"", false);
        return;
    }
    ShowDialogForm(new AuthForm(mode), owner);
}
