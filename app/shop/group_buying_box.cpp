#include "shop/group_buying_box.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/threads/thread_id.h"
#include "core/util/util_time.h"
#include "core/model/window_messages.h"
#include "devices/static_page.h"
#include "shop/order_request.h"
#include "shop/promo_request.h"
#include "shop/purchase_state.h"
#include "ui/base/task_threads.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/progress.h"
#include "ui/core/clipboard.h"
#include "ui/core/window.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr const wchar_t* kCreateOrderLayout = L"formDeck/group_buying/layout/group_buying_create_order.xml";
constexpr const wchar_t* kPaySuccessLayout = L"formDeck/group_buying/layout/group_buying_pay_successful.xml";
constexpr const wchar_t* kRuleLayout = L"formDeck/group_buying/layout/group_buying_activity_rule.xml";
constexpr const wchar_t* kRowLayout = L"formDeck/group_buying/layout/group_buying_package_list_item.xml";

std::wstring Format(const wchar_t* format, double value) {
    wchar_t text[64];
    std::swprintf(text, 64, format, value);
    return text;
}

void MarkRow(ui::Control* row, bool on) {
    auto* box = dynamic_cast<ui::Box*>(row);
    if (ui::Control* option = box ? box->FindSubControl(L"opt_package_name") : nullptr) option->Selected(on, false);
}

}  // namespace

const std::vector<GroupBuyingModel>& GroupBuyingModels() {
    static const std::vector<GroupBuyingModel> models = {
        {L"标准型 · 百度线路", "baidu", true},
        {L"标准型 · 自研线路", "intelligent", true},
        {L"高配型 · 百度线路", "baidu", false},
        {L"高配型 · 自研线路", "intelligent", false},
    };
    return models;
}

std::vector<int> FilterGroupBuyingPackages(const std::vector<PackageInfo>& packages, const GroupBuyingModel& model) {
    std::vector<int> listed;
    for (std::size_t i = 0; i < packages.size(); ++i) {
        const PackageInfo& p = packages[i];
        if (p.channelCode == model.supplier && (p.vipCode == "VIP1") == model.standard) {
            listed.push_back(static_cast<int>(i));
        }
    }
    return listed;
}

int ParseGroupBuyingCount(const std::wstring& text) {
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(text[at])) ++at;
    if (at == text.size()) return 1;
    bool negative = false;
    if (text[at] == L'-' || text[at] == L'+') negative = text[at++] == L'-';
    long long value = 0;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && value <= GroupBuyingBox::kMaxCount) {
        value = value * 10 + (text[at++] - L'0');
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, 1, GroupBuyingBox::kMaxCount));
}

ui::Control* GroupBuyingBox::Sub(const wchar_t* name) const {
    for (ui::Box* page : {static_cast<ui::Box*>(const_cast<GroupBuyingBox*>(this)), createOrder_}) {
        if (!page) continue;
        if (ui::Control* c = page->FindSubControl(name)) return c;
    }
    return nullptr;
}

void GroupBuyingBox::SetText(const wchar_t* name, const std::wstring& text) const {
    if (auto* label = dynamic_cast<ui::Label*>(Sub(name))) label->SetText(text);
}

GroupBuyingBox::~GroupBuyingBox() {
    if (filtered_) filtered_->RemoveMessageFilter(this);
}

void GroupBuyingBox::InitLayout(ui::HWND mainWindow) {
    main_ = mainWindow;
    // The main window keeps itself open on Esc; the panel over it answers the key as a
    // pop-up window would.
    if (ui::Window* window = GetWindow(); window && !filtered_) {
        filtered_ = window;
        window->AddMessageFilter(this);
    }
    auto click = [this](const wchar_t* name, std::function<void()> action) {
        if (ui::Control* c = FindSubControl(name)) {
            c->AttachClick(ToWeakCallback([action = std::move(action)](ui::EventArgs*) {
                action();
                return true;
            }));
        }
    };
    click(L"btn_close_group_buying", [this] { OnClose(); });
    click(L"btn_join", [this] { ShowCreateOrder(); });
    click(L"btn_activity_rule", [this] { ShowActivityRule(); });
    click(L"btn_invite_join", [this] {
        ui::GetClipboard().SetText(ConfigManager::GetInstance().GetGroupBuyingInviteUrl());
        OpenMsgBox(main_, {}, L"邀请链接已复制，快去分享吧!", L"系统提示", L"STRING_OK", true, L"", false);
    });
}

ui::Box* GroupBuyingBox::ShowPage(ui::Box*& page, const wchar_t* layout, bool show) {
    if (!page) {
        auto* area = dynamic_cast<ui::Box*>(FindSubControl(L"box_layout_area"));
        auto* box = new ui::VBox();
        if (!area || !ui::GlobalManager::Instance().FillBox(box, layout) || !area->Add(box)) {
            delete box;
            return nullptr;
        }
        page = box;
        auto hide = ToWeakCallback([box](ui::EventArgs*) {
            box->SetVisible(false);
            return true;
        });
        if (ui::Control* selection = box->FindSubControl(L"selection")) {
            // A press outside the dialog box moves the area focus away: the page goes.
            selection->AttachEvent(ui::kEventAreaKillFocus, hide);
        }
        for (const wchar_t* name :
             {L"btn_close_create_order", L"btn_close_rule", L"btn_close_be_invited", L"btn_fhyqhy"}) {
            if (ui::Control* button = box->FindSubControl(name)) button->AttachClick(hide);
        }
    }
    page->SetVisible(show);
    if (show && GetWindow()) {
        if (ui::Control* selection = page->FindSubControl(L"selection")) GetWindow()->SetAreaFocus(selection);
    }
    return page;
}

void GroupBuyingBox::ShowPaySuccess(bool show) { ShowPage(paySuccess_, kPaySuccessLayout, show); }

void GroupBuyingBox::ShowActivityRule() { ShowPage(activityRule_, kRuleLayout, true); }

void GroupBuyingBox::ShowCreateOrder() {
    const bool first = createOrder_ == nullptr;
    if (!ShowPage(createOrder_, kCreateOrderLayout, true)) return;
    if (first) {
        BindCreateOrder();
        if (ui::Control* unfold = Sub(L"opt_package_unfold")) unfold->Selected(true, true);
        UpdateSummary();
    }
    FillModelList();
}

void GroupBuyingBox::BindCreateOrder() {
    vendorList_ = dynamic_cast<ui::ListBox*>(Sub(L"vendor_list"));
    packageList_ = dynamic_cast<ui::ListBox*>(Sub(L"package_list"));
    auto show = [this](const wchar_t* name, bool visible) {
        if (ui::Control* c = Sub(name)) c->SetVisible(visible);
    };
    if (ui::Control* unfold = Sub(L"opt_package_unfold")) {
        unfold->AttachSelect(ToWeakCallback([this, show](ui::EventArgs*) {
            if (ui::Control* icon = Sub(L"unfold_icon")) icon->SetBkImage(L"group_buying/image/package_unfold.png");
            show(L"box_vendor_list", true);
            return true;
        }));
        unfold->AttachUnSelect(ToWeakCallback([this, show](ui::EventArgs*) {
            if (ui::Control* icon = Sub(L"unfold_icon")) icon->SetBkImage(L"group_buying/image/package_fold.png");
            show(L"box_vendor_list", false);
            show(L"box_package_list", false);
            return true;
        }));
    }
    auto click = [this](const wchar_t* name, std::function<void()> action) {
        if (ui::Control* c = Sub(name)) {
            c->AttachClick(ToWeakCallback([action = std::move(action)](ui::EventArgs*) {
                action();
                return true;
            }));
        }
    };
    click(L"gb_btn_back_vendor", [show] {
        show(L"box_package_list", false);
        show(L"box_vendor_list", true);
    });
    click(L"btn_agreement", [this] {
        if (ui::Window* window = GetWindow()) OpenStaticPage("/app/vip.html", *window);
    });
    click(L"gb_btn_sub", [this] {
        if (SelectedPackage()) SetCount(std::max(1, count_ - 1));
    });
    click(L"gb_btn_add", [this] {
        if (SelectedPackage()) SetCount(std::min(kMaxCount, count_ + 1));
    });
    click(L"btn_pay_fqpt", [this] { OnPay(); });
    if (ui::Control* edit = Sub(L"gb_rich_buy_number")) {
        edit->AttachEvent(ui::kEventTextChange, ToWeakCallback([this, edit](ui::EventArgs*) {
                              if (!writingCount_ && SelectedPackage()) {
                                  if (auto* label = dynamic_cast<ui::Label*>(edit))
                                      SetCount(ParseGroupBuyingCount(label->GetText()));
                              }
                              return true;
                          }));
    }
    if (packageList_) {
        packageList_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
            OnPackageSelectionChanged();
            return true;
        }));
    }
}

void GroupBuyingBox::FillModelList() {
    if (!vendorList_) return;
    vendorList_->RemoveAll();
    const auto& models = GroupBuyingModels();
    for (std::size_t i = 0; i < models.size(); ++i) {
        auto* row = new ui::ListContainerElement();
        if (!ui::GlobalManager::Instance().FillBox(row, kRowLayout) || !vendorList_->Add(row)) {
            delete row;
            continue;
        }
        if (auto* option = dynamic_cast<ui::Label*>(row->FindSubControl(L"opt_package_name"))) {
            option->SetText(models[i].caption);
        }
        row->AttachSelect(ToWeakCallback([this, row, i](ui::EventArgs*) {
            selectedModel_ = static_cast<int>(i);
            MarkRow(row, true);
            if (ui::Control* c = Sub(L"box_vendor_list")) c->SetVisible(false);
            if (ui::Control* c = Sub(L"box_package_list")) c->SetVisible(true);
            FillPackageList();
            return true;
        }));
        row->AttachUnSelect(ToWeakCallback([row](ui::EventArgs*) {
            MarkRow(row, false);
            return true;
        }));
    }
}

void GroupBuyingBox::FillPackageList() {
    if (!packageList_) return;
    packageList_->RemoveAll();
    const auto& models = GroupBuyingModels();
    if (selectedModel_ < 0 || selectedModel_ >= static_cast<int>(models.size())) return;
    bool selected = false;
    for (int index : FilterGroupBuyingPackages(packages_, models[selectedModel_])) {
        auto* row = new ui::ListContainerElement();
        if (!ui::GlobalManager::Instance().FillBox(row, kRowLayout) || !packageList_->Add(row)) {
            delete row;
            continue;
        }
        row->SetDataID(std::to_wstring(index));
        if (auto* option = dynamic_cast<ui::Label*>(row->FindSubControl(L"opt_package_name"))) {
            option->SetText(Utf8ToWide(packages_[index].vipName));
        }
        row->AttachSelect(ToWeakCallback([row](ui::EventArgs*) {
            MarkRow(row, true);
            return true;
        }));
        row->AttachUnSelect(ToWeakCallback([row](ui::EventArgs*) {
            MarkRow(row, false);
            return true;
        }));
        if (index == selectedPackage_ || packages_[index].vipCode == selectedTier_) {
            selected = true;
            row->Selected(true, true);
        }
    }
    if (!selected && packageList_->GetCount() > 0) packageList_->GetItemAt(0)->Selected(true, true);
    OnPackageSelectionChanged();
}

void GroupBuyingBox::OnPackageSelectionChanged() {
    const int cur = packageList_ ? packageList_->CurrentIndex() : -1;
    ui::Control* row =
        cur >= 0 && cur < static_cast<int>(packageList_->GetCount()) ? packageList_->GetItemAt(cur) : nullptr;
    const bool any = row && row->IsSelected();
    if (ui::Control* pay = Sub(L"btn_pay_fqpt")) pay->SetEnabled(any);
    if (!any) return;
    // A row names its package by index into the list it was built from; an index the
    // current list does not hold is ignored.
    const std::wstring id = row->GetDataID();
    const bool digits = !id.empty() && id.size() < 6 &&
                        std::all_of(id.begin(), id.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    const int index = digits ? std::stoi(id) : -1;
    if (index < 0 || index >= static_cast<int>(packages_.size())) return;
    selectedPackage_ = index;
    selectedTier_ = packages_[index].vipCode;
    UpdateSummary();
}

const PackageInfo* GroupBuyingBox::SelectedPackage() const {
    return selectedPackage_ >= 0 && selectedPackage_ < static_cast<int>(packages_.size()) ? &packages_[selectedPackage_]
                                                                                          : nullptr;
}

void GroupBuyingBox::UpdateSummary() {
    const PackageInfo* p = SelectedPackage();
    SetText(L"gb_lable_vip_name", p ? Utf8ToWide(p->vipName) : L"");
    SetText(L"gb_lable_package_name", p ? Utf8ToWide(p->packageName) : L"点击选择套餐");
    SetText(L"gb_lable_vip_price", Format(L"¥%0.2f", p ? p->salePrice : 0));
    SetText(L"gb_total_price", Format(L"¥%0.2f", p ? count_ * p->salePrice : 0));
}

void GroupBuyingBox::SetCount(int count) {
    count_ = count;
    writingCount_ = true;
    SetText(L"gb_rich_buy_number", std::to_wstring(count_));
    writingCount_ = false;
    UpdateSummary();
}

void GroupBuyingBox::OnPay() {
    const PackageInfo* p = SelectedPackage();
    if (campaign_.Ended() || !p) return;
    SetVisible(false);
    const std::vector<std::int64_t> none;
    OrderRequest request;
    request.orderSource = kOrderSourceGroupBuying;
    request.count = count_;
    request.groupId = campaign_.id;
    request.inviterUserId = 0;
    request.purchaseKind = kPurchaseNew;
    request.package = p;
    request.renewIds = &none;
    ui::SendMessage(main_, WM_MAIN_CREATE_ORDER, reinterpret_cast<ui::WPARAM>(&request), 0);
}

void GroupBuyingBox::SendCountdown() {
    ui::SendMessage(main_, WM_MAIN_SHOW_GROUP_BUYING_COUNTDOWN, static_cast<ui::WPARAM>(seconds_),
                    seconds_ == 0 ? 1 : 0);
}

void GroupBuyingBox::OnClose() {
    SendCountdown();
    seconds_ = 0;
    ticker_.Cancel();
    SetVisible(false);
}

ui::LRESULT GroupBuyingBox::MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM, bool& handled) {
    // A disabled window (a message box over it) takes no keys.
    if (msg != ui::WM_KEYDOWN || wparam != ui::VK_ESCAPE || !IsVisible() || !filtered_ ||
        !filtered_->IsWindowEnabled()) {
        return 0;
    }
    handled = true;
    OnEscape();
    return 0;
}

void GroupBuyingBox::OnEscape() {
    // The page on show goes first, as its own close button takes it; then the panel.
    if (auto* area = dynamic_cast<ui::Box*>(FindSubControl(L"box_layout_area"))) {
        for (std::size_t i = area->GetCount(); i-- > 0;) {
            ui::Control* page = area->GetItemAt(i);
            if (page && page->IsVisible()) {
                page->SetVisible(false);
                return;
            }
        }
    }
    OnClose();
}

void GroupBuyingBox::RequestPackageTypes() {
    // The rows go with the list they index: none until the new list arrives (or for good,
    // when the request fails). The chosen tier is kept to be chosen again.
    packages_.clear();
    selectedPackage_ = -1;
    FillPackageList();
    UpdateSummary();
    auto apply = ToWeakCallback([this](std::vector<PackageInfo> packages) { ApplyPackages(std::move(packages)); });
    SendPromoRequest("/app/group/booking/get618GroupBuyingAllPackageType", "GET", "",
                     [apply](const Json::Value& reply) {
                         nbase::TaskThreads::Post(
                             kThreadUI, [apply, packages = ParseGroupBuyingPackages(reply)] { apply(packages); });
                     });
}

void GroupBuyingBox::ApplyPackages(std::vector<PackageInfo> packages) {
    packages_ = std::move(packages);
    selectedPackage_ = -1;
    FillPackageList();
    UpdateSummary();
}

void GroupBuyingBox::RequestNewestGroupBuying() {
    auto apply = ToWeakCallback([this](const GroupBuyingCampaign& campaign) { ApplyCampaign(campaign); });
    SendPromoRequest("/app/group/booking/geTnewest618GroupBuyingData", "GET", "", [apply](const Json::Value& reply) {
        // A "data" that is not a campaign leaves the panel as it was.
        if (auto campaign = ParseGroupBuyingCampaign(reply)) {
            nbase::TaskThreads::Post(kThreadUI, [apply, c = *campaign] { apply(c); });
        }
    });
}

void GroupBuyingBox::ApplyCampaign(const GroupBuyingCampaign& campaign) {
    campaign_ = campaign;
    ShowCampaign();
    SendCountdown();
}

void GroupBuyingBox::ShowCampaign() {
    const bool ended = campaign_.Ended();
    for (const wchar_t* name : {L"btn_group_buying_success", L"gb_box_lowest_price"}) {
        if (ui::Control* c = FindSubControl(name)) c->SetVisible(ended);
    }
    for (const wchar_t* name : {L"btn_join", L"btn_invite_join", L"gb_box_respell", L"gy_box_remain_time"}) {
        if (ui::Control* c = FindSubControl(name)) c->SetVisible(!ended);
    }
    const std::wstring price = Format(L"%0.0f", campaign_.currentPrice);
    SetText(L"gb_current_price", price);
    SetText(L"gb_current_price2", Format(L"%0.0f", campaign_.intelligentCurrentPrice));
    if (ended) SetText(L"gb_final_price", L"￥" + price);
    wchar_t text[96];
    std::swprintf(text, 96, L"已售%d台", std::min(campaign_.cumulativePurchaseQuantity, 1000));
    SetText(L"gb_sold_quantity", text);
    std::swprintf(text, 96, L"再拼%d台可再降%0.2f元!", campaign_.respellQuantity, campaign_.fullReductionAmount);
    SetText(L"gb_label_tier_price", text);
    std::swprintf(text, 96, L"已售 %0.0f%%", campaign_.soldPercentage);
    SetText(L"gb_progress_label", text);
    if (auto* progress = dynamic_cast<ui::Progress*>(FindSubControl(L"gb_progress"))) {
        progress->SetValue(campaign_.soldPercentage);
    }
    if (ended) {
        seconds_ = 0;
        SetText(L"label_remaining_time", FormatHms(L"%02d小时%02d分%02d秒", seconds_));
        return;
    }
    ticker_.Cancel();
    seconds_ = campaign_.countdown;
    SetText(L"label_remaining_time", FormatHms(L"%02d小时%02d分%02d秒", seconds_));
    ticker_.Start(*this, [this] { OnSecond(); });
}

void GroupBuyingBox::OnSecond() {
    if (--seconds_ < 1) {
        seconds_ = 0;
        ticker_.Cancel();
        return;
    }
    SetText(L"label_remaining_time", FormatHms(L"%02d小时%02d分%02d秒", seconds_));
}

GroupBuyingBox* ShowGroupBuyingBox(ui::Window* main, GroupBuyingBox* box, bool show, bool paySuccess) {
    if (!main) return box;
    if (!box) {
        ui::Box* root = main->GetRoot();
        if (!root) return nullptr;
        box = new GroupBuyingBox();
        if (!ui::GlobalManager::Instance().FillBox(box, GroupBuyingBox::kLayout) || !root->Add(box)) {
            delete box;
            return nullptr;
        }
        box->InitLayout(main->GetHWND());
    }
    box->SetVisible(show);
    box->ShowPaySuccess(paySuccess);
    if (show) {
        box->RequestPackageTypes();
        box->RequestNewestGroupBuying();
    }
    return box;
}
