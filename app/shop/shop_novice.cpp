// The novice and custom packages: purchase sub-page 4, its offers and its one-unit order.
#include <cstdio>

#include "base/text_convert.h"
#include "core/net/json_parse.h"
#include "shop/order.h"
#include "shop/shop_pages.h"
#include "shop/price.h"
#include "shop/shop_send.h"
#include "shop/shop_tables.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/http_image.h"

namespace {

// The tile look of a general tier: its pictures' digit and the labels' colour.
struct NoviceTierLook {
    const char* code;
    const wchar_t* digit;
    const wchar_t* color;
};
// The custom offer's picture while the service names no game picture.
constexpr const wchar_t* kNoGamePicture = L"pay/not_selected_bk.png";

constexpr NoviceTierLook kTierLooks[] = {
    {"VIP1", L"1", L"#FF6296FF"},
    {"VIP2", L"2", L"#FFA092EB"},
    {"VIP3", L"3", L"#FFE2B46B"},
    {"VIP4", L"4", L"#FFBD9A64"},
};

}  // namespace

void ShopPages::InitNovicePage() {
    const std::pair<const wchar_t*, int> options[] = {{L"option_order_experience", kPurchaseNovice},
                                                      {L"option_order_custom", kPurchaseCustom}};
    for (const auto& [name, kind] : options) {
        if (ui::Control* option = Find(name)) {
            option->AttachSelect([this, kind = kind](ui::EventArgs*) {
                page_.purchaseKind = kind;
                page_.count = 1;
                SelectPage(L"tabbox_sub_pay", 4);
                if (kind == kPurchaseNovice) {
                    RequestNovicePackageList();
                } else {
                    RequestCustomizePackageList();
                }
                return true;
            });
        }
    }
    if (ui::Control* pay = Find(L"btn_novice_pay")) {
        pay->AttachClick([this](ui::EventArgs*) {
            CreateNoviceOrder();
            return true;
        });
    }
}

std::vector<NoviceGroup> ShopPages::OnNovicePackageList(const Json::Value& reply) { return ParseNoviceGroups(reply); }

// The same groups as the novice list.
std::vector<NoviceGroup> ShopPages::OnCustomizePackageList(const Json::Value& reply) {
    return ParseNoviceGroups(reply);
}

void ShopPages::RequestNovicePackageList() {
    Send<std::vector<NoviceGroup>>(
        "/app/vip/v4/novice/package/list", "GET", "", OnNovicePackageList,
        [this](std::vector<NoviceGroup> groups) {
            ShowLoading(false);
            FillNovicePage(groups);
        },
        [this] { ShowLoading(false); });
}

void ShopPages::RequestCustomizePackageList() {
    Send<std::vector<NoviceGroup>>(
        "/app/vip/customize/package/list", "GET", "", OnCustomizePackageList,
        [this](std::vector<NoviceGroup> groups) {
            ShowLoading(false);
            FillNovicePage(groups);
        },
        [this] { ShowLoading(false); });
}

void ShopPages::SetNoviceOffer(ui::Control* offer, const NovicePackage& package) const {
    auto* box = dynamic_cast<ui::Box*>(offer);
    if (!box) return;
    auto set = [box](const wchar_t* name, const std::wstring& text) {
        if (auto* label = dynamic_cast<ui::Label*>(box->FindSubControl(name))) label->SetText(text);
    };
    set(L"novice_vip_name", package.title);
    set(L"novice_original_price", PriceText(L"原价￥%.02f", package.originPrice));
    set(L"novice_price", PriceText(L"￥%.02f", package.salePrice));
}

void ShopPages::FillNovicePage(const std::vector<NoviceGroup>& groups) {
    novicePackages_.clear();
    auto* tiles = FindAs<ui::ListBox>(L"novice_vip_list");
    if (tiles) tiles->RemoveAll();
    for (const NoviceGroup& group : groups) {
        for (const NovicePackage& package : group.packages) {
            novicePackages_.push_back(package);
            const int k = static_cast<int>(novicePackages_.size()) - 1;
            auto choose = ToWeakCallback([this, k](ui::EventArgs*) {
                selectedNovicePackage_ = k;
                UpdateNovicePrice();
                return true;
            });
            if (group.gameType == 99 && tiles) {
                auto* tile = new ui::OptionBox();
                if (!ui::GlobalManager::Instance().FillBox(tile, L"formDeck/page_novice_item.xml") ||
                    !tiles->Add(tile)) {
                    delete tile;
                    continue;
                }
                SetNoviceOffer(tile, package);
                for (const NoviceTierLook& look : kTierLooks) {
                    if (package.vipCode != look.code) continue;
                    const std::wstring digit = look.digit;
                    auto sub = [tile](const wchar_t* name) { return tile->FindSubControl(name); };
                    if (ui::Control* c = sub(L"novice_vip_bk")) c->SetBkImage(L"novice/vip" + digit + L"_bk.png");
                    if (ui::Control* c = sub(L"novice_vip_icon")) c->SetBkImage(L"novice/icon_vip" + digit + L".png");
                    const SystemFeatures f = SystemFeatureTable(package.vipCode, package.deviceVersionCode);
                    const std::pair<const wchar_t*, std::pair<const wchar_t*, std::wstring>> labels[] = {
                        {L"novice_label_mem", {L"mem", f.memory}}, {L"novice_label_storage", {L"storage", f.storage}}};
                    for (const auto& [name, content] : labels) {
                        auto* label = dynamic_cast<ui::Label*>(sub(name));
                        if (!label) continue;
                        label->SetBkImage(L"file='novice/" + std::wstring(content.first) + L"_vip" + digit +
                                          L".png' dest='3,3,21,21'");
                        label->SetText(content.second);
                        label->SetTextColor(look.color);
                    }
                }
                tile->AttachSelect(choose);
                if (selectedNovicePackage_ == -1 || selectedNovicePackage_ == k) tile->Selected(true, true);
            } else if (group.gameType == 3) {
                if (ui::Control* option = Find(L"novice_custom_option")) {
                    if (auto* box = dynamic_cast<ui::Box*>(option)) {
                        if (auto* icon = dynamic_cast<ui::HttpImage*>(box->FindSubControl(L"novice_game_icon"))) {
                            const std::wstring url = Utf8ToWide(package.iconUrl);
                            icon->SetImageUrl(url.empty() ? kNoGamePicture : url);
                        }
                    }
                    SetNoviceOffer(option, package);
                    // Replaced, not added: the option chooses the package it shows now.
                    option->DetachEvent(ui::kEventSelect);
                    option->AttachSelect(choose);
                }
            }
        }
        if (group.gameType == 99) SetText(L"novice_title", group.gameTitle);
        if (group.gameType == 3) SetText(L"novice_custom_title", group.gameTitle);
    }
    UpdateNovicePrice();
}

void ShopPages::UpdateNovicePrice() {
    if (selectedNovicePackage_ < 0 || selectedNovicePackage_ >= static_cast<int>(novicePackages_.size())) return;
    SetText(L"label_novice_price",
            PriceText(L"￥%.02f", page_.count * novicePackages_[selectedNovicePackage_].salePrice));
}

// Read like any order-creation answer.
PaymentInfo ShopPages::OnCreateNoviceOrder(const Json::Value& reply) { return ParsePayment(reply); }

void ShopPages::CreateNoviceOrder() {
    page_.orderSource = 0;
    // A group-buying poll watches its own order only.
    StopPoll();
    if (selectedNovicePackage_ < 0 || selectedNovicePackage_ >= static_cast<int>(novicePackages_.size())) return;
    const NovicePackage& package = novicePackages_[selectedNovicePackage_];
    Json::Value body(Json::objectValue);
    body["packageId"] = Json::Int64(package.id);
    body["count"] = page_.count;
    body["totalAmount"] = FormatAmount(page_.count * package.salePrice);
    body["payType"] = page_.payType;
    Send<PaymentInfo>("/app/order/create", "POST", CompactJson(body), OnCreateNoviceOrder, [this](PaymentInfo info) {
        page_.orderNo = info.orderNo;
        page_.codeUrl = info.codeUrl;
        ShowNovicePayment(info.payType, info.payUrl);
    });
}
