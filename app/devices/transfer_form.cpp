#include "devices/transfer_form.h"

#include <algorithm>
#include <charconv>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/startup_tables.h"
#include "core/model/user_data.h"
#include "devices/device_picker_items.h"
#include "devices/device_request.h"
#include "devices/dialog_form.h"
#include "devices/static_page.h"
#include "core/model/window_messages.h"
#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui/core/clipboard.h"
#include "ui/core/timer_manager.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr std::int64_t kMinSecondsLeft = 86400;  // more than a day must be left

std::function<void()>& ChatOpener() {
    static std::function<void()> opener;
    return opener;
}

bool Eligible(const PadInfo& pad) {
    return pad.isAuthorized == 0 && !pad.overSoldDevice && pad.isTransferable == 0 &&
           pad.expireSeconds > kMinSecondsLeft && pad.maintenanceStatus == 0;
}

template <class T>
T* Find(ui::Window* window, const wchar_t* name) {
    return dynamic_cast<T*>(window->FindControl(name));
}

// The phone rows under a group row.
std::vector<DeviceListItem*> PhoneRows(const DeviceGroupItem* group) {
    std::vector<DeviceListItem*> rows;
    for (std::size_t i = 0; i < group->GetChildNodeCount(); ++i) {
        if (auto* row = dynamic_cast<DeviceListItem*>(group->GetChildNode(i))) rows.push_back(row);
    }
    return rows;
}

std::vector<DeviceGroupItem*> GroupRows(const ui::TreeView* tree) {
    std::vector<DeviceGroupItem*> rows;
    ui::TreeNode* root = tree->GetRootNode();
    for (std::size_t i = 0; i < root->GetChildNodeCount(); ++i) {
        if (auto* row = dynamic_cast<DeviceGroupItem*>(root->GetChildNode(i))) rows.push_back(row);
    }
    return rows;
}

}  // namespace

TransferForm::TransferForm(ui::HWND owner) : owner_(owner) {}

TransferForm::~TransferForm() = default;

std::wstring TransferForm::GetWindowClassName() const { return window_class::TransferForm; }

std::wstring TransferForm::RegistryId() const { return window_class::TransferForm; }

void TransferForm::SetChatOpener(std::function<void()> opener) { ChatOpener() = std::move(opener); }

void TransferForm::SetUpControls() {
    AttachCaptionButtons();
    user_ = ConfigManager::GetInstance().GetUserRecord();
    auth_tabbox_ = Find<ui::TabBox>(this, L"auth_tabbox");
    transfer_tree_ = Find<ui::TreeView>(this, L"transfer_tree");
    opt_transfer_all_ = Find<ui::CheckBox>(this, L"opt_transfer_all");
    chk_transfer_agreement_ = Find<ui::CheckBox>(this, L"chk_transfer_agreement");
    label_selected_num_ = Find<ui::Label>(this, L"label_selected_num");
    rich_transfer_acc_ = Find<ui::RichEdit>(this, L"rich_transfer_acc");
    rich_transfer_acc_ack_ = Find<ui::RichEdit>(this, L"rich_transfer_acc_ack");
    rich_auth_pwd_ = Find<ui::RichEdit>(this, L"rich_auth_pwd");
    rich_sms_code_ = Find<ui::RichEdit>(this, L"rich_sms_code");
    auto* btn_sms_code = Find<ui::Button>(this, L"btn_sms_code");
    auto* pwd_auth = Find<ui::Option>(this, L"opt_pwd_auth");
    auto* code_auth = Find<ui::Option>(this, L"opt_code_auth");
    auto* agreement = Find<ui::Button>(this, L"btn_transfer_agreement");
    auto* ok = Find<ui::Button>(this, L"btn_ok");
    if (!auth_tabbox_ || !transfer_tree_ || !opt_transfer_all_ || !chk_transfer_agreement_ || !label_selected_num_ ||
        !rich_transfer_acc_ || !rich_transfer_acc_ack_ || !rich_auth_pwd_ || !rich_sms_code_ || !btn_sms_code ||
        !pwd_auth || !code_auth || !agreement || !ok) {
        return;  // not our skin: nothing to bind
    }
    SetWindowText(L"设备转移");
    rich_sms_code_->SetLimitText(6);
    sms_code_.Bind(btn_sms_code);

    agreement->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OpenStaticPage("/app/transfer_agreement.html", *this);
        return true;
    }));
    pwd_auth->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        auth_tabbox_->SelectItem(0);
        return true;
    }));
    code_auth->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        auth_tabbox_->SelectItem(1);
        return true;
    }));
    transfer_tree_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        RefreshTicks(TickChange::kNone);
        return true;
    }));
    transfer_tree_->AttachEvent(ui::kEventMouseDoubleClick, ToWeakCallback([this](ui::EventArgs*) {
                                    UntickShownRows();
                                    return false;  // goes no further
                                }));
    opt_transfer_all_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        RefreshTicks(TickChange::kTickAll);
        return true;
    }));
    opt_transfer_all_->AttachUnSelect(ToWeakCallback([this](ui::EventArgs*) {
        RefreshTicks(TickChange::kUntickAll);
        return true;
    }));
    btn_sms_code->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnSendCode();
        return true;
    }));
    ok->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnConfirm();
        return true;
    }));
    BuildTree();
}

void TransferForm::BuildTree() {
    row_count_ = 0;
    transfer_tree_->RemoveAll();
    const UserData& data = UserData::GetInstance();
    int ticked_total = 0;
    for (std::int64_t group_id : data.groupOrder) {
        auto group_it = data.groups.find(group_id);
        if (group_it == data.groups.end() || !group_it->second) continue;
        std::vector<std::shared_ptr<PadInfo>> phones;
        for (const std::string& code : data.orderedCodes) {
            auto pad = data.padInfos.find(code);
            if (pad == data.padInfos.end() || !pad->second) continue;
            if (pad->second->groupId == group_id && Eligible(*pad->second)) phones.push_back(pad->second);
        }
        if (phones.empty()) continue;
        row_count_ += static_cast<int>(phones.size());

        auto* group_row = new DeviceGroupItem(group_it->second);
        if (!ui::GlobalManager::Instance().FillBox(group_row, DeviceGroupItem::kLayout) ||
            !transfer_tree_->GetRootNode()->AddChildNode(group_row)) {
            delete group_row;
            continue;
        }
        group_row->InitItem();
        group_row->SetExpand(group_it->second->transferExpanded);
        group_row->SetName(std::to_wstring(group_id));
        int ticked = 0;
        for (const auto& pad : phones) {
            auto* row = new DeviceListItem();
            if (!ui::GlobalManager::Instance().FillBox(row, DeviceListItem::kLayout) || !group_row->AddChildNode(row)) {
                delete row;
                continue;
            }
            row->InitItem(pad);
            ticked += pad->transferTicked ? 1 : 0;
        }
        const int rows = static_cast<int>(phones.size());
        if (group_row->title()) group_row->title()->SetText(GroupTitle(group_row, ticked, rows));
        if (ui::CheckBox* box = group_row->checkbox()) {
            box->SetStateImage(ui::kControlStateNormal, ticked > 0 ? kPartCheckImage : kCheckNoImage);
            box->Selected(ticked > 0 && ticked == rows, false);
        }
        ticked_total += ticked;
    }
    ShowSelectedCount(ticked_total);
}

std::wstring TransferForm::GroupTitle(const DeviceGroupItem* row, int ticked, int rows) const {
    return Utf8ToWide(row->group()->groupName) + L" (" + std::to_wstring(ticked) + L"/" + std::to_wstring(rows) + L")";
}

void TransferForm::RefreshTicks(TickChange change) {
    row_count_ = 0;
    int total = 0;
    const UserData& data = UserData::GetInstance();
    for (DeviceGroupItem* group_row : GroupRows(transfer_tree_)) {
        // The group as the user data holds it now, found by the row's name (its id).
        std::shared_ptr<GroupInfo> group = group_row->group();
        const std::string name = WideToUtf8(group_row->GetName());
        std::int64_t id = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), id).ec == std::errc()) {
            if (auto found = data.groups.find(id); found != data.groups.end() && found->second) group = found->second;
        }
        const std::vector<DeviceListItem*> rows = PhoneRows(group_row);
        int ticked = 0;
        int ticked_here = 0;  // ticked rows whose phone is still in this group
        for (DeviceListItem* row : rows) {
            if (change != TickChange::kNone) row->pad()->transferTicked = change == TickChange::kTickAll;
            const bool tick = row->pad()->transferTicked;
            ticked += tick ? 1 : 0;
            ticked_here += tick && row->pad()->groupId == group->id ? 1 : 0;
            if (row->checkbox()) row->checkbox()->Selected(tick, false);
        }
        const int count = static_cast<int>(rows.size());
        if (group_row->title()) {
            group_row->title()->SetText(Utf8ToWide(group->groupName) + L" (" + std::to_wstring(ticked_here) + L"/" +
                                        std::to_wstring(count) + L")");
        }
        if (ui::CheckBox* box = group_row->checkbox()) {
            box->SetStateImage(ui::kControlStateNormal, ticked > 0 ? kPartCheckImage : kCheckNoImage);
            box->Selected(count > 0 && ticked == count, false);
        }
        row_count_ += count;
        total += ticked;
    }
    ShowSelectedCount(total);
}

void TransferForm::ShowSelectedCount(int count) {
    label_selected_num_->SetText(std::to_wstring(count));
    opt_transfer_all_->Selected(count == row_count_, false);
}

void TransferForm::TickGroupRows(DeviceGroupItem* group, bool tick) {
    const UserData& data = UserData::GetInstance();
    const std::vector<DeviceListItem*> rows = PhoneRows(group);
    for (DeviceListItem* row : rows) {
        // The current record of the phone, when it is still listed, takes the tick.
        if (auto pad = data.padInfos.find(row->pad()->instanceCode); pad != data.padInfos.end() && pad->second) {
            row->SetPad(pad->second);
        }
        row->pad()->transferTicked = tick;
        if (row->checkbox()) row->checkbox()->Selected(tick, false);
    }
    int total = 0;
    for (DeviceGroupItem* group_row : GroupRows(transfer_tree_)) {
        for (DeviceListItem* row : PhoneRows(group_row)) total += row->pad()->transferTicked ? 1 : 0;
    }
    ShowSelectedCount(total);
    const int count = static_cast<int>(rows.size());
    if (group->title()) group->title()->SetText(GroupTitle(group, tick ? count : 0, count));
}

void TransferForm::UntickShownRows() {
    for (std::size_t i = 0; i < transfer_tree_->GetCount(); ++i) {
        auto* row = dynamic_cast<ui::ListContainerElement*>(transfer_tree_->GetItemAt(i));
        if (row && row->IsVisible()) row->ApplySelection(false, false, true);
    }
    RefreshTicks(TickChange::kNone);
}

std::vector<std::int64_t> TransferForm::TickedIds() const {
    std::vector<std::shared_ptr<PadInfo>> ticked;
    for (DeviceGroupItem* group_row : GroupRows(transfer_tree_)) {
        for (DeviceListItem* row : PhoneRows(group_row)) {
            if (row->pad()->transferTicked) ticked.push_back(row->pad());
        }
    }
    std::vector<std::int64_t> ids;
    for (const std::string& code : UserData::GetInstance().orderedCodes) {
        for (const auto& pad : ticked) {
            if (pad->instanceCode == code) ids.push_back(pad->id);
        }
    }
    return ids;
}

void TransferForm::ShowHint(const wchar_t* text) {
    OpenMsgBox(GetHWND(), nullptr, text, L"系统提示", L"STRING_OK", true, L"", false);
}

void TransferForm::OnSendCode() {
    sms_code_.Start();
    rich_sms_code_->SetFocus();
    Json::Value body(Json::objectValue);
    body["mobile"] = user_.phoneNumber;
    body["businessType"] = "equipmentTransfer";
    RequestFor(*this, "/app/sendCode", "POST", CompactJson(body), [](const Json::Value&) {});
}

void TransferForm::OnConfirm() {
    const std::vector<std::int64_t> ids = TickedIds();
    if (ids.empty()) return ShowHint(L"请勾选需要转移的设备！");
    const std::string account = WideToUtf8(rich_transfer_acc_->GetText());
    if (account.empty()) return ShowHint(L"请输入转移到账号");
    if (WideToUtf8(rich_transfer_acc_ack_->GetText()) != account) return ShowHint(L"确认账号不一致");
    if (account == user_.phoneNumber) return ShowHint(L"不能转移给自己！");
    if (ids.size() > kMaxPhones) return ShowHint(L"单次最多只支持转移10台云手机！");
    if (!chk_transfer_agreement_->IsSelected()) return ShowHint(L"需要同意转移协议！");
    Json::Value body(Json::objectValue);
    if (auth_tabbox_->GetCurSel() == 1) {
        const std::string code = WideToUtf8(rich_sms_code_->GetText());
        if (code.empty()) return ShowHint(L"请输入验证码");
        body["transferType"] = 2;
        body["code"] = code;
    } else {
        // Sent as typed, and nowhere else: never logged, kept or shown.
        const std::string password = WideToUtf8(rich_auth_pwd_->GetText());
        if (password.empty()) return ShowHint(L"请输入密码");
        body["transferType"] = 1;
        body["password"] = password;
    }
    body["phoneNumber"] = account;
    body["userInstanceIds"] = IdArray(ids, false);
    ShowLoading(true);
    const std::size_t sent = ids.size();
    RequestForForm<TransferForm>(
        *this, "/app/instance/userEquipmentTransfer", "POST", CompactJson(body),
        [sent](const Json::Value& reply, const PostToForm<TransferForm>& post) { OnTransferReply(reply, sent, post); },
        [this] { ShowLoading(false); });
}

void TransferForm::OnTransferReply(const Json::Value& reply, std::size_t sent, const PostToForm<TransferForm>& post) {
    post([reply, sent](TransferForm& form) { form.ShowTransferResult(reply, sent); });
}

void TransferForm::ShowTransferResult(const Json::Value& reply, std::size_t sent) {
    ShowLoading(false);
    const Json::Value& data = reply.isObject() ? reply["data"] : Json::Value::nullSingleton();
    std::wstring failed_text;
    int failed = 0;
    if (data.isArray()) {
        for (const Json::Value& id : data) {
            if (!id.isInt64()) continue;  // not an id
            failed_text += std::to_wstring(id.asInt64()) + L"\n";
            ++failed;
        }
    }
    if (!failed_text.empty()) ui::GetClipboard().SetText(failed_text);
    const int moved = std::max(0, static_cast<int>(sent) - failed);
    if (failed < static_cast<int>(sent)) {
        if (owner_) ui::SendMessage(owner_, WM_MAIN_REFRESH_LIST, 0, 0);
        ui::TimerManager::GetInstance()->AddCancelableTimer(GetWeakFlag(), ToWeakCallback([this] { BuildTree(); }),
                                                            kRebuildDelayMs, 1);
    }

    auto* box = new nim_comp::MsgBox();
    if (!box->Create(GetHWND())) {
        delete box;
        return;
    }
    box->SetTitle(L"系统提示");
    box->AppendContent(L"转移成功" + std::to_wstring(moved) + L"台设备！", L"delay_green");
    if (failed > 0) {
        box->AppendContent(L"\n转移失败" + std::to_wstring(failed) + L"台！", L"red");
        box->AppendContent(L"（已复制到剪切板）", L"dark_gray");
        box->AppendContent(L"\n请联系客服处理.", L"blue");
    }
    box->FitContentHeight();
    box->SetButtons(failed > 0 ? L"联系客服" : L"确定", L"");
    box->ShowBox(GetHWND(), ToWeakCallback([failed](MsgBoxResult result) {
                     if (result == MB_YES && failed > 0 && ChatOpener()) ChatOpener()();
                 }));
}

void ShowTransferForm(ui::HWND owner) { ShowDialogForm(new TransferForm(owner), owner); }
