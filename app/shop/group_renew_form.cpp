#include "shop/group_renew_form.h"

#include <json/json.h>

#include <algorithm>
#include <limits>

#include "base/text_convert.h"
#include "core/net/json_parse.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/util/util_time.h"
#include "core/net/json_fields.h"
#include "shop/order_request.h"
#include "shop/promo_messages.h"
#include "shop/promo_request.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr std::size_t kMaxPackages = 3;

std::shared_ptr<PadInfo> FindPad(const std::string& code) {
    const UserData& data = UserData::GetInstance();
    auto it = data.padInfos.find(code);
    return it == data.padInfos.end() ? nullptr : it->second;
}

double JsonNumber(const Json::Value& object, const char* key) {
    const Json::Value& m = object[key];
    return m.isNumeric() ? m.asDouble() : 0.0;
}

std::wstring Price(double value) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%0.2f", value);
    return text;
}

}  // namespace

std::optional<GroupRenewOffer> ParseGroupRenewOffer(const Json::Value& reply) {
    const Json::Value& data = JsonMember(reply, "data");
    if (!data.isArray() || data.empty() || !data[0].isObject()) return std::nullopt;
    const Json::Value& tier = data[0];
    GroupRenewOffer offer;
    offer.seconds = static_cast<int>(std::clamp<std::int64_t>(
        JsonInt64(tier, "groupRenewActivityTime"), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    offer.vipCode = JsonText(tier, "vipCode");
    const Json::Value& list = tier["packageList"];
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size() && i < kMaxPackages; ++i) {
        const Json::Value& p = list[i];
        if (!p.isObject()) continue;
        PackageInfo package;
        package.vipCode = offer.vipCode;
        package.vipName = JsonText(tier, "vipName");
        package.deviceVersionCode = JsonText(tier, "deviceVersionCode");
        package.deviceVersionName = JsonText(tier, "deviceVersionName");
        package.id = JsonInt(p, "id");
        package.packageName = JsonText(p, "packageName");
        package.originPrice = JsonNumber(p, "originPrice");
        package.salePrice = JsonNumber(p, "salePrice");
        package.avgPrice = JsonNumber(p, "avgPrice");
        package.buyDay = JsonInt(p, "buyDay");
        package.promotionType = JsonInt(p, "promotionType");
        package.promotionName = JsonText(p, "promotionName");
        package.promotionDescription = JsonText(p, "promotionDescription");
        package.limitCount = JsonInt(p, "limitCount");
        offer.packages.push_back(std::move(package));
    }
    return offer;
}

GroupRenewForm::GroupRenewForm(ui::HWND owner, std::string instanceCode)
    : owner_(owner), instance_code_(std::move(instanceCode)) {}

std::wstring GroupRenewForm::GetWindowClassName() const { return window_class::GroupRenewForm; }

std::wstring GroupRenewForm::RegistryId() const { return window_class::GroupRenewForm; }

void GroupRenewForm::InitWindow() {
    label_device_name_ = dynamic_cast<ui::Label*>(FindControl(L"label_device_name"));
    label_remain_time_ = dynamic_cast<ui::Label*>(FindControl(L"label_remain_time"));
    package_list_ = dynamic_cast<ui::Box*>(FindControl(L"package_list"));
    if (auto pad = FindPad(instance_code_); pad && label_device_name_) {
        label_device_name_->SetText(Utf8ToWide(pad->instanceName));
    }
    if (auto* close = FindControl(L"closebtn")) {
        close->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            AskDecline();
            return true;
        }));
    }
}

void GroupRenewForm::RequestPackages() {
    renew_ids_.clear();
    auto pad = FindPad(instance_code_);
    if (!pad) {
        EndOffer();
        return;
    }
    renew_ids_.push_back(pad->id);
    Json::Value body(Json::objectValue);
    body["vipCode"] = pad->vipCode;
    body["isGroupRenew"] = true;
    body["renewIds"] = Json::Value(Json::arrayValue);
    body["renewIds"].append(Json::Int64(pad->id));
    auto show = ToWeakCallback([this](const GroupRenewOffer& offer) { ShowOffer(offer); });
    SendPromoRequest("/app/vip/package/versionList", "POST", CompactJson(body), [show](const Json::Value& reply) {
        auto offer = ParseGroupRenewOffer(reply);
        if (!offer) return;
        Json::Value report(Json::objectValue);
        report["pageName"] = "限时续费特惠";
        report["pageCode"] = "group_renewal";
        report["pageParam"] = offer->vipCode;
        SendPromoRequest("/app/report/page", "POST", CompactJson(report), [](const Json::Value&) {});
        nbase::TaskThreads::Post(kThreadUI, [show, offer = std::move(*offer)] { show(offer); });
    });
}

void GroupRenewForm::ShowOffer(const GroupRenewOffer& offer) {
    packages_ = offer.packages;
    seconds_ = offer.seconds;
    ShowRemaining();
    ticker_.Cancel();
    if (seconds_ > 0) ticker_.Start(*this, [this] { OnSecond(); });
    if (!package_list_) return;
    package_list_->RemoveAll();
    for (std::size_t i = 0; i < packages_.size(); ++i) {
        auto* row = new ui::HBox();
        if (!ui::GlobalManager::Instance().FillBox(row, kRowLayout) || !package_list_->Add(row)) {
            delete row;
            continue;
        }
        const PackageInfo& p = packages_[i];
        auto set = [row](const wchar_t* name, const std::wstring& text) {
            if (auto* label = dynamic_cast<ui::Label*>(row->FindSubControl(name))) label->SetText(text);
        };
        set(L"label_package_name", Utf8ToWide(p.packageName));
        set(L"label_price", Price(p.salePrice));
        set(L"label_origin_price", Price(p.originPrice));
        set(L"label_avg_price", Price(p.avgPrice));
        if (auto* buy = row->FindSubControl(L"btn_buy")) {
            buy->SetName(L"btn_buy" + std::to_wstring(i));
            buy->AttachClick(ToWeakCallback([this, i](ui::EventArgs*) {
                Buy(i);
                return true;
            }));
        }
    }
}

void GroupRenewForm::Buy(std::size_t row) {
    if (row >= packages_.size()) return;
    OrderRequest request;
    request.orderSource = 0;
    request.count = 1;
    request.purchaseKind = 2;
    request.package = &packages_[row];
    request.renewIds = &renew_ids_;
    ui::SendMessage(owner_, WM_MAIN_CREATE_ORDER, reinterpret_cast<ui::WPARAM>(&request), 0);
    EndOffer();
}

void GroupRenewForm::AskDecline() {
    auto* box = new nim_comp::MsgBox();
    if (!box->Create(GetHWND())) {
        delete box;
        return;
    }
    box->SetTitle(L"系统提示");
    box->AppendContent(L"您确认不使用特权续费吗？", L"");
    box->AppendContent(L"时间结束将关闭特权哦！", L"dark_gray");
    box->FitContentHeight();
    box->SetButtons(L"继续付款", L"忍痛退出");
    box->ShowBox(GetHWND(), ToWeakCallback([this](MsgBoxResult result) {
                     if ((result & ~MB_NOPROMPT) != MB_NO) return;
                     ui::SendMessage(owner_, WM_MAIN_SHOW_COUNTDOWN, static_cast<ui::WPARAM>(seconds_), 0);
                     EndOffer();
                 }));
}

void GroupRenewForm::EndOffer() {
    seconds_ = 0;
    ticker_.Cancel();
    ShowWindow(false, false);
}

void GroupRenewForm::OnSecond() {
    --seconds_;
    if (seconds_ <= 0) {
        EndOffer();
        return;
    }
    ShowRemaining();
}

void GroupRenewForm::ShowRemaining() {
    if (label_remain_time_) label_remain_time_->SetText(FormatHms(L"%02d  :  %02d  :  %02d", seconds_));
}

GroupRenewForm* ShowGroupRenewForm(ui::HWND mainWindow, const std::string& offerInstanceCode) {
    if (offerInstanceCode.empty()) return nullptr;
    auto* form = dynamic_cast<GroupRenewForm*>(
        nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::GroupRenewForm, window_class::GroupRenewForm));
    if (form) {
        form->ShowWindow(true, true);
        form->RequestPackages();
        return form;
    }
    form = new GroupRenewForm(mainWindow, offerInstanceCode);
    if (!form->RegisterAndCreate(mainWindow, window_class::GroupRenewForm, ui::WS_CAPTION | ui::WS_SYSMENU, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow(true, true);
    // The size is the content's; the window's shadow lies around it.
    form->SetClientSize(GroupRenewForm::kWidth, GroupRenewForm::kHeight, false);
    form->RequestPackages();
    return form;
}
