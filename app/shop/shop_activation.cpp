// The activation-code page with its package tree, and the redemption box.
#include <cstdio>
#include <utility>

#include "base/text_convert.h"
#include "core/net/json_parse.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "core/util/util_string.h"
#include "shop/shop_pages.h"
#include "shop/shop_send.h"
#include "ui/base/task_threads.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"
#include "ui/control/tree_view.h"
#include "ui/core/window.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/request_hold.h"

namespace {

bool BelongsTo(const PadInfo& pad, const GroupInfo& package) {
    return pad.vipCode == package.vipCode && pad.deviceVersionCode == package.deviceVersionCode;
}

}  // namespace

std::vector<ActivationCodeEntry> ShopPages::OnUseActivationCodes(const Json::Value& reply) {
    return ActivationCodes::ParseAnswer(reply);
}

// The same verdicts as a use answer.
std::vector<ActivationCodeEntry> ShopPages::OnExtendWithActivationCodes(const Json::Value& reply) {
    return ActivationCodes::ParseAnswer(reply);
}

bool ShopPages::OnRedemptionCode(const Json::Value& reply) {
    return reply.isObject() && reply["data"].isBool() && reply["data"].asBool();
}

std::vector<ActivationPackage> ShopPages::OnActivationPackageList(const Json::Value& reply) {
    std::vector<ActivationPackage> packages;
    if (!reply.isObject() || !reply["data"].isArray()) return packages;
    for (const Json::Value& e : reply["data"]) {
        if (!e.isObject()) continue;
        auto text = [&e](const char* key) { return e[key].isString() ? e[key].asString() : std::string(); };
        packages.push_back({e["skuId"].isInt64() ? e["skuId"].asInt64() : 0, text("skuName"), text("vipCode"),
                            text("deviceVersionCode")});
    }
    return packages;
}

void ShopPages::InitActivationPage() {
    auto on = [this](const wchar_t* name, ui::EventType type, std::function<void()> action) {
        if (ui::Control* c = Find(name)) {
            c->AttachEvent(type, [action = std::move(action)](ui::EventArgs*) {
                action();
                return true;
            });
        }
    };
    // A click on the mode already in force raises no select event but empties the page
    // too; a click that changed the mode was handled by its select event.
    on(L"option_active_new", ui::kEventSelect, [this] {
        mode_selected_ = true;
        OnActiveNewSelected();
    });
    on(L"option_active_renew", ui::kEventSelect, [this] {
        mode_selected_ = true;
        OnActiveRenewSelected();
    });
    on(L"option_active_new", ui::kEventClick, [this] {
        if (!std::exchange(mode_selected_, false)) OnActiveNewSelected();
    });
    on(L"option_active_renew", ui::kEventClick, [this] {
        if (!std::exchange(mode_selected_, false)) OnActiveRenewSelected();
    });
    on(L"btn_active_add", ui::kEventClick, [this] { AddActivationCodes(); });
    on(L"btn_active_exchange", ui::kEventClick, [this] { UseActivationCodes(); });
    on(L"btn_active_delete", ui::kEventClick, [this] { DeleteUsedActivationCodes(); });
    on(L"btn_active_clean", ui::kEventClick, [this] { ClearActivationCodes(); });
    on(L"btn_SortActiveTree", ui::kEventClick, [this] {
        if (host_.setSortTarget) host_.setSortTarget(kSortActiveTree);
        if (host_.showSortMenu) {
            host_.showSortMenu(ToWeakCallback([this](int mode) {
                UserSettings::GetInstance().sortActiveTree = mode;
                if (host_.sortPhones) host_.sortPhones(mode);
                BuildActiveTree();
            }));
        }
    });
    on(L"btn_redemption", ui::kEventClick, [this] {
        auto* edit = FindAs<ui::Label>(L"rich_redemption_code");
        const std::string code = edit ? WideToUtf8(edit->GetText()) : std::string();
        if (!code.empty()) ApplyRedemptionCode(code);
    });
}

void ShopPages::OnActiveNewSelected() {
    activation_mode_ = kActivateNewPhones;
    for (const wchar_t* name : {L"box_active_tree", L"label_renew_rule"}) {
        if (ui::Control* c = Find(name)) c->SetVisible(false);
    }
    SetText(L"rich_active_list", L"");
    ClearActivationCodes();
}

void ShopPages::OnActiveRenewSelected() {
    activation_mode_ = kActivateRenewal;
    for (const wchar_t* name : {L"box_active_tree", L"label_renew_rule"}) {
        if (ui::Control* c = Find(name)) c->SetVisible(true);
    }
    SetText(L"rich_active_list", L"");
    ClearActivationCodes();
    InitActiveTree();
}

bool ShopPages::TickedActivationPhones(std::vector<std::int64_t>& ids, std::int64_t& skuId, bool& mixed) const {
    const UserData& data = UserData::GetInstance();
    ids.clear();
    mixed = false;
    for (const std::string& code : data.orderedCodes) {
        auto it = data.padInfos.find(code);
        if (it == data.padInfos.end() || !it->second || !it->second->activeTicked) continue;
        if (ids.empty())
            skuId = it->second->skuId;
        else if (it->second->skuId != skuId)
            mixed = true;
        ids.push_back(it->second->id);
    }
    return !ids.empty();
}

void ShopPages::AddActivationCodes() {
    const ui::HWND hwnd = window_ ? window_->GetHWND() : nullptr;
    if (activation_mode_ == kActivateRenewal) {
        std::vector<std::int64_t> ids;
        std::int64_t skuId = 0;
        bool mixed = false;
        TickedActivationPhones(ids, skuId, mixed);
        if (mixed) {
            OpenMsgBox(hwnd, {}, L"只能选择一种系统套餐", L"系统提示", L"STRING_OK", true, L"", false);
            return;
        }
    }
    auto* edit = FindAs<ui::Label>(L"rich_active_list");
    const std::string text = edit ? WideToUtf8(edit->GetText()) : std::string();
    if (text.empty()) return;
    edit->SetText(L"");
    const ActivationCodes::AddResult added = codes_.Add(text);
    FillActivationCodeList();
    if (added.refused) {
        OpenMsgBox(hwnd, {}, L"最多添加200个激活码", L"系统提示", L"STRING_OK", true, L"", false);
    }
}

void ShopPages::UseActivationCodes() {
    const ui::HWND hwnd = window_ ? window_->GetHWND() : nullptr;
    std::vector<std::string> pending = codes_.Pending();
    if (pending.empty()) {
        OpenMsgBox(hwnd, {}, L"请输入可用的激活码", L"系统提示", L"STRING_OK", true, L"", false);
        return;
    }
    if (activation_mode_ == kActivateNewPhones) {
        ShowLoading(true);
        Json::Value body(Json::objectValue);
        Json::Value list(Json::arrayValue);
        for (const std::string& code : pending) list.append(code);
        body["activationCodes"] = list;
        Send<std::vector<ActivationCodeEntry>>(
            "/app/activation/use/add", "POST", CompactJson(body), OnUseActivationCodes,
            [this](std::vector<ActivationCodeEntry> a) { ShowActivationResult(a); }, [this] { ShowLoading(false); });
        return;
    }
    std::vector<std::int64_t> ids;
    std::int64_t skuId = 0;
    bool mixed = false;
    if (!TickedActivationPhones(ids, skuId, mixed)) {
        OpenMsgBox(hwnd, {}, L"请勾选需要续费的云手机", L"系统提示", L"STRING_OK", true, L"", false);
        return;
    }
    if (mixed) {
        OpenMsgBox(hwnd, {}, L"只能选择一种系统套餐", L"系统提示", L"STRING_OK", true, L"", false);
        return;
    }
    const int c = static_cast<int>(pending.size());
    const int d = static_cast<int>(ids.size());
    if (c == d) return ExtendWithActivationCodes(pending, ids, skuId);
    wchar_t question[160];
    std::swprintf(question, 160,
                  c > d ? L"当前激活码%d个, 勾选设备%d个, 部分设备会使用多张激活码！是否继续？"
                        : L"当前激活码%d个, 勾选设备%d个, 多勾选的设备会无法续费！是否继续？",
                  c, d);
    OpenMsgBox(hwnd, ToWeakCallback([this, pending, ids, skuId](MsgBoxResult result) {
                   if (result == MB_YES) ExtendWithActivationCodes(pending, ids, skuId);
               }),
               question, L"系统提示", L"是", false, L"否", false);
}

void ShopPages::ExtendWithActivationCodes(const std::vector<std::string>& codes, const std::vector<std::int64_t>& ids,
                                          std::int64_t skuId) {
    ShowLoading(true);
    Json::Value body(Json::objectValue);
    Json::Value codeList(Json::arrayValue);
    for (const std::string& code : codes) codeList.append(code);
    Json::Value idList(Json::arrayValue);
    for (std::int64_t id : ids) idList.append(Json::Int64(id));
    body["activationCodes"] = codeList;
    body["userInstanceIds"] = idList;
    body["skuId"] = Json::Int64(skuId);
    Send<std::vector<ActivationCodeEntry>>(
        "/app/activation/use/extend", "POST", CompactJson(body), OnExtendWithActivationCodes,
        [this](std::vector<ActivationCodeEntry> a) { ShowActivationResult(a); }, [this] { ShowLoading(false); });
}

void ShopPages::ShowActivationResult(const std::vector<ActivationCodeEntry>& answer) {
    codes_.Apply(answer);
    ShowLoading(false);
    FillActivationCodeList();
}

void ShopPages::DeleteUsedActivationCodes() {
    codes_.DeleteUsed();
    FillActivationCodeList();
}

void ShopPages::ClearActivationCodes() {
    codes_.Clear();
    if (auto* list = FindAs<ui::ListBox>(L"listbox_active_list")) list->RemoveAll();
}

void ShopPages::FillActivationCodeList() {
    auto* list = FindAs<ui::ListBox>(L"listbox_active_list");
    if (!list) return;
    list->RemoveAll();
    for (const std::string& code : codes_.order()) {
        const ActivationCodeEntry* entry = codes_.Find(code);
        if (!entry) continue;
        auto* row = new ui::ListContainerElement();
        if (!ui::GlobalManager::Instance().FillBox(row, L"formDeck/active_item.xml") || !list->Add(row)) {
            delete row;
            continue;
        }
        if (auto* label = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_device"))) {
            label->SetText(Utf8ToWide(entry->instancesName));
        }
        if (auto* label = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_active"))) {
            label->SetText(Utf8ToWide(entry->activationCode));
        }
        if (ui::Control* status = row->FindSubControl(L"control_active_status")) {
            status->SetBkImage(ActivationCodes::StatusPicture(entry->activateStatus));
        }
    }
}

void ShopPages::ApplyRedemptionCode(const std::string& code) {
    // The code is typed by the user: encoded, it stays one query value whatever it holds.
    // Inactive until the answer: a code is redeemed once however quick the clicks.
    auto release = HoldUntilAnswer(Find(L"btn_redemption"));
    Send<bool>(
        "/app/activation/applyRedemptionCode?redemptionCode=" + UrlEncodeComponent(code), "GET", "", OnRedemptionCode,
        [this, release](bool success) {
            release();
            ShowRedemptionResult(success);
        },
        release);
}

void ShopPages::ShowRedemptionResult(bool success) {
    OpenMsgBox(window_ ? window_->GetHWND() : nullptr, ToWeakCallback([this, success](MsgBoxResult) {
                   if (success) BackToDevicePage();
               }),
               success ? L"兑换成功!" : L"兑换失败!", L"系统提示", L"确定", false, L"", false);
}

// --- the activation package tree

void ShopPages::InitActiveTree() {
    if (!active_tree_bound_) {
        if (auto* tree = FindAs<ui::TreeView>(L"active_tree")) {
            active_tree_bound_ = true;
            tree->AttachSelect([this](ui::EventArgs*) {
                OnActiveTreeEvent();
                return true;
            });
            tree->AttachUnSelect([this](ui::EventArgs*) {
                OnActiveTreeEvent();
                return true;
            });
            tree->AttachEvent(ui::kEventMouseDoubleClick, [tree](ui::EventArgs*) {
                tree->SelectAll(false);
                return true;
            });
        }
    }
    RequestActivationPackageList();
}

void ShopPages::RequestActivationPackageList() {
    Send<std::vector<ActivationPackage>>("/app/activation/package/list", "GET", "", OnActivationPackageList,
                                         [this](std::vector<ActivationPackage> packages) {
                                             UserData& data = UserData::GetInstance();
                                             data.activationGroupOrder.clear();
                                             for (const ActivationPackage& p : packages) {
                                                 auto& group = data.activationGroups[p.skuId];
                                                 if (!group) group = std::make_shared<GroupInfo>();
                                                 group->id = p.skuId;
                                                 group->groupName = p.skuName;
                                                 group->vipCode = p.vipCode;
                                                 group->deviceVersionCode = p.deviceVersionCode;
                                                 data.activationGroupOrder.push_back(p.skuId);
                                             }
                                             SortOnceFor(kSortActiveTree);
                                             BuildActiveTree();
                                         });
}

namespace {

// Title and tick box of a package row from its counts.
void ShowPackageCounts(ui::TreeNode* row, const std::string& name, int ticked, int phones) {
    wchar_t title[512];
    std::swprintf(title, 512, L"%ls (%d/%d)", Utf8ToWide(name).c_str(), ticked, phones);
    if (auto* label = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_title"))) label->SetText(title);
    if (ui::Control* check = row->FindSubControl(L"checkbox_select")) {
        check->ApplyAttribute(L"normalimage",
                              ticked > 0 ? L"../public/checkbox/part_check.png" : L"../public/checkbox/check_no.png");
        check->Selected(ticked > 0 && ticked == phones, false);
    }
}

}  // namespace

void ShopPages::BuildActiveTree() {
    auto* tree = FindAs<ui::TreeView>(L"active_tree");
    if (!tree) return;
    tree->RemoveAll();
    if (!host_.makePackageRow || !host_.makePhoneRow) return;
    const UserData& data = UserData::GetInstance();
    for (std::int64_t skuId : data.activationGroupOrder) {
        auto group = data.activationGroups.find(skuId);
        if (group == data.activationGroups.end() || !group->second) continue;
        ui::TreeNode* row = host_.makePackageRow(group->second);
        if (!row) continue;
        if (!tree->GetRootNode()->AddChildNode(row)) {
            delete row;
            continue;
        }
        row->SetDataID(Utf8ToWide(group->second->groupName));
        int phones = 0;
        int ticked = 0;
        for (const std::string& code : data.orderedCodes) {
            auto pad = data.padInfos.find(code);
            if (pad == data.padInfos.end() || !pad->second || !BelongsTo(*pad->second, *group->second)) continue;
            ui::TreeNode* phone = host_.makePhoneRow(pad->second);
            if (!phone) continue;
            if (!row->AddChildNode(phone)) {
                delete phone;
                continue;
            }
            phone->SetDataID(Utf8ToWide(code));
            ++phones;
            if (pad->second->activeTicked) ++ticked;
        }
        row->SetExpand(group->second->expanded);
        ShowPackageCounts(row, group->second->groupName, ticked, phones);
    }
}

void ShopPages::OnActiveTreeEvent() {
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this] { RefreshActiveTree(); }));
}

void ShopPages::RefreshActiveTree() {
    auto* tree = FindAs<ui::TreeView>(L"active_tree");
    if (!tree) return;
    const UserData& data = UserData::GetInstance();
    ui::TreeNode* root = tree->GetRootNode();
    for (std::size_t i = 0; i < root->GetChildNodeCount(); ++i) {
        ui::TreeNode* row = root->GetChildNode(i);
        int ticked = 0;
        for (std::size_t j = 0; j < row->GetChildNodeCount(); ++j) {
            auto pad = data.padInfos.find(WideToUtf8(row->GetChildNode(j)->GetDataID()));
            if (pad != data.padInfos.end() && pad->second && pad->second->activeTicked) ++ticked;
        }
        ShowPackageCounts(row, WideToUtf8(row->GetDataID()), ticked, static_cast<int>(row->GetChildNodeCount()));
    }
}
