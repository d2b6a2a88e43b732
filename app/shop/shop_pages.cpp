// The purchase area of the shop: how it is opened, the catalogue's tiles, options and
// cards (the quantity, the price and the renewal list are in shop_price.cpp).
#include "shop/shop_pages.h"
#include "shop/shop_send.h"

#include <cstdio>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "devices/renew_list_item.h"
#include "devices/static_page.h"
#include "os/url_opener.h"
#include "shop/catalog.h"
#include "shop/price.h"
#include "shop/shop_tables.h"
#include "ui/base/task_threads.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui/core/window.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/http_image.h"

bool GroupBuyingActive = false;

ShopPages::ShopPages(ui::Window* window, ShopHost host) : window_(window), host_(std::move(host)) {}

ShopPages::~ShopPages() = default;

void ShopPages::SetUrlOpener(std::shared_ptr<os::UrlOpener> opener) { opener_ = std::move(opener); }

ui::Control* ShopPages::Find(const wchar_t* name) const { return window_ ? window_->FindControl(name) : nullptr; }

void ShopPages::SetText(const wchar_t* name, const std::wstring& text) const {
    if (auto* label = FindAs<ui::Label>(name)) label->SetText(text);
}

void ShopPages::SelectPage(const wchar_t* tabbox, int page) const {
    if (auto* tab = FindAs<ui::TabBox>(tabbox)) tab->SelectItem(page);
}

void ShopPages::MarkOption(const wchar_t* name) const {
    if (ui::Control* option = Find(name)) option->Selected(true, false);
}

void ShopPages::ShowLoading(bool show) const {
    if (host_.showLoading) host_.showLoading(show);
}

void ShopPages::BackToDevicePage() {
    SelectPage(L"tabbox_main", 0);
    SelectPage(L"tabbox_sub_device", 0);
    ShowLoading(true);
    if (host_.requestPhoneList) host_.requestPhoneList();
}

void ShopPages::Init() {
    InitPayPage();
    InitActivationPage();
    InitNovicePage();
}

void ShopPages::InitPayPage() {
    struct Column {
        const wchar_t* name;
        std::function<void()> action;
    };
    const Column columns[] = {
        {L"option_order_new",
         [this] {
             page_.purchaseKind = kPurchaseNew;
             page_.count = 1;
             page_.renewTarget.clear();
             SelectPage(L"tabbox_sub_pay", 0);
             RequestPackageCatalog();
         }},
        {L"option_order_renew", [this] { OnOrderRenewSelected(); }},
        {L"option_order_list",
         [this] {
             SelectPage(L"tabbox_sub_pay", 3);
             RequestOrderList();
         }},
    };
    for (const Column& column : columns) {
        if (ui::Control* option = Find(column.name)) {
            option->AttachSelect([action = column.action](ui::EventArgs*) {
                action();
                return true;
            });
        }
    }
    auto on = [this](const wchar_t* name, ui::EventType type, std::function<void()> action) {
        if (ui::Control* c = Find(name)) {
            c->AttachEvent(type, [action = std::move(action)](ui::EventArgs*) {
                action();
                return true;
            });
        }
    };
    on(L"opt_general_vip", ui::kEventSelect, [this] { OnGeneralVipSelected(); });
    on(L"opt_custom_vip", ui::kEventSelect, [this] { OnCustomVipSelected(); });
    on(L"btn_game_list_fold", ui::kEventSelect, [this] {
        if (ui::Control* tiles = Find(L"tile_game_list")) tiles->SetVisible(true);
    });
    on(L"btn_game_list_fold", ui::kEventUnSelect, [this] {
        if (ui::Control* tiles = Find(L"tile_game_list")) tiles->SetVisible(false);
    });
    on(L"btn_agreement", ui::kEventClick, [this] { OpenStaticPage("/app/vip.html", *window_); });
    on(L"btn_agreement_novice", ui::kEventClick, [this] { OpenStaticPage("/app/vip.html", *window_); });
    on(L"btn_sub", ui::kEventClick, [this] { OnCountMinus(); });
    on(L"btn_add", ui::kEventClick, [this] { OnCountPlus(); });
    on(L"label_total", ui::kEventTextChange, [this] { OnCountEdited(); });
    on(L"btn_pay", ui::kEventClick, [this] { OnPay(); });
    on(L"option_wechat", ui::kEventSelect, [this] { page_.payType = kPayTypeQrCode; });
    on(L"option_alipay", ui::kEventSelect, [this] { page_.payType = kPayTypeWebPage; });
    MarkOption(page_.payType == kPayTypeWebPage ? L"option_alipay" : L"option_wechat");
    on(L"btn_pay_ok", ui::kEventClick, [this] {
        SelectPage(L"tabbox_sub_pay", 1);
        RequestOrderInfo();
    });
    on(L"btn_pay_refresh", ui::kEventClick, [this] { RequestOrderInfo(); });
    on(L"btn_pay_back", ui::kEventClick, [this] { OnPayBack(); });
    on(L"btn_pay_return", ui::kEventClick, [this] { OnPayBack(); });
    if (auto* list = FindAs<ui::ListBox>(L"renew_list")) {
        list->AttachSelect([this](ui::EventArgs*) {
            UpdatePayTotal();
            return true;
        });
        list->AttachEvent(ui::kEventMouseDoubleClick, [list](ui::EventArgs*) {
            list->SelectAll(false);
            return true;
        });
    }
    on(L"opt_renew_all", ui::kEventSelect, [this] {
        if (auto* list = FindAs<ui::ListBox>(L"renew_list")) list->SelectAll(true);
    });
    on(L"opt_renew_all", ui::kEventUnSelect, [this] {
        if (auto* list = FindAs<ui::ListBox>(L"renew_list")) list->SelectAll(false);
    });
    on(L"btn_SortRenewList", ui::kEventClick, [this] {
        if (host_.setSortTarget) host_.setSortTarget(kSortRenewList);
        if (host_.showSortMenu) {
            host_.showSortMenu(ToWeakCallback([this](int mode) {
                UserSettings::GetInstance().sortActiveTree = mode;
                if (host_.sortPhones) host_.sortPhones(mode);
                FillRenewList();
            }));
        }
    });
}

void ShopPages::OnOrderRenewSelected() {
    SortOnceFor(kSortRenewList);
    page_.purchaseKind = kPurchaseRenew;
    page_.count = 0;
    page_.currentTier.clear();
    SelectPage(L"tabbox_sub_pay", 0);
    RequestPackageCatalog();
}

// --- entries

void ShopPages::SelectPayTab(int t) {
    const std::pair<const wchar_t*, int> options[] = {{L"option_order_experience", 3},
                                                      {L"option_order_new", 0},
                                                      {L"option_order_renew", 1},
                                                      {L"option_order_list", 2}};
    for (const auto& [name, index] : options) {
        if (ui::Control* option = Find(name)) option->Selected(index == t, false);
    }
}

void ShopPages::ShowMainTab(int tab, int kind) {
    if (tab != 1) return;
    SelectPage(L"tabbox_main", 1);
    if (kind == kPurchaseNew) {
        page_.renewTarget.clear();
        page_.purchaseKind = kPurchaseNew;
        SelectPayTab(0);
        SelectPage(L"tabbox_sub_pay", 0);
        RequestPackageCatalog();
    } else if (kind == kPurchaseNovice) {
        page_.purchaseKind = kPurchaseNovice;
        SelectPayTab(3);
        SelectPage(L"tabbox_sub_pay", 4);
        RequestNovicePackageList();
    } else {
        page_.purchaseKind = kind == kPurchaseRenewOne ? kPurchaseRenewOne : kPurchaseRenew;
        SelectPayTab(1);
        SelectPage(L"tabbox_sub_pay", 0);
        RequestPackageCatalog();
    }
    ShowLoading(true);
}

void ShopPages::OnOptionPay() {
    SelectPage(L"tabbox_main", 1);
    page_.renewTarget.clear();
    page_.purchaseKind = kPurchaseNew;
    SelectPayTab(0);
    SelectPage(L"tabbox_sub_pay", 0);
    RequestPackageCatalog();
    ShowLoading(true);
}

void ShopPages::OnOpenStore() {
    if (GroupBuyingActive) {
        if (host_.showGroupBuying) host_.showGroupBuying(1, 0);
        return;
    }
    MarkOption(L"option_pay");
    page_.count = 1;
    OnOptionPay();
}

void ShopPages::OnRenewDevice(const std::string& code) {
    page_.renewTarget = code;
    MarkOption(L"option_pay");
    SelectPage(L"tabbox_main", 1);
    page_.count = 0;
    page_.purchaseKind = kPurchaseRenewOne;
    SelectPayTab(1);
    SelectPage(L"tabbox_sub_pay", 0);
    RequestPackageCatalog();
    ShowLoading(true);
}

void ShopPages::OnRenewButton() {
    const UserData& data = UserData::GetInstance();
    std::vector<std::shared_ptr<PadInfo>> phones;
    for (const std::string& code : data.orderedCodes) {
        auto it = data.padInfos.find(code);
        if (it != data.padInfos.end() && it->second) phones.push_back(it->second);
    }
    auto openActivation = [this] {
        MarkOption(L"option_active");
        SelectPage(L"tabbox_main", 2);
    };
    if (phones.empty()) {
        MarkOption(L"option_pay");
        SelectPage(L"tabbox_main", 1);
        page_.count = 1;
        page_.renewTarget.clear();
        page_.purchaseKind = kPurchaseNew;
        SelectPayTab(0);
        SelectPage(L"tabbox_sub_pay", 0);
        RequestPackageCatalog();
        ShowLoading(true);
        return;
    }
    std::shared_ptr<PadInfo> target;
    for (const auto& pad : phones) {
        if (pad->ticked) {
            if (pad->customize == 2) return openActivation();
            target = pad;
            break;
        }
    }
    if (!target) {
        for (const auto& pad : phones) {
            if (pad->customize != 2) {
                target = pad;
                break;
            }
        }
    }
    if (!target) return openActivation();
    page_.renewTarget = target->instanceCode;
    page_.count = 0;
    MarkOption(L"option_pay");
    SelectPage(L"tabbox_main", 1);
    page_.purchaseKind = kPurchaseRenew;
    SelectPayTab(1);
    SelectPage(L"tabbox_sub_pay", 0);
    RequestPackageCatalog();
    ShowLoading(true);
}

void ShopPages::OnCreateOrderMessage(const OrderRequest& request) {
    MarkOption(L"option_pay");
    ShowMainTab(1, request.purchaseKind);
    CreateOrder(request.package, request.renewIds, &request);
}

void ShopPages::SortOnceFor(int target) {
    const int mode = UserSettings::GetInstance().sortActiveTree;
    if (mode == 0 || !host_.sortTarget || host_.sortTarget() == target) return;
    if (host_.setSortTarget) host_.setSortTarget(target);
    if (host_.sortPhones) host_.sortPhones(mode);
}

// --- catalogue

std::vector<CustomGameInfo> ShopPages::OnCustomizeGameList(const Json::Value& reply) {
    return ParseCustomGameList(reply);
}

std::vector<VipTierInfo> ShopPages::OnVersionList(const Json::Value& reply) { return ParseVersionList(reply); }

void ShopPages::RequestPackageCatalog() {
    if (!UserData::GetInstance().customGames.empty()) return RequestVersionList();
    Send<std::vector<CustomGameInfo>>(
        "/app/vip/v2/customize/package/list", "GET", "", OnCustomizeGameList,
        [this](std::vector<CustomGameInfo> games) {
            StoreCustomGames(UserData::GetInstance(), games);
            RequestVersionList();
        },
        [this] { ShowLoading(false); });
}

void ShopPages::RequestVersionList() {
    Send<std::vector<VipTierInfo>>(
        "/app/vip/v2/pc/package/versionList", "POST", "{}", OnVersionList,
        [this](std::vector<VipTierInfo> tiers) {
            UserData::GetInstance().tierCatalog = std::move(tiers);
            ShowLoading(false);
            SelectDefaultTier();
        },
        // The overlay takes every click over the window: a failed
        // catalogue keeps the tiles it had, not the overlay.
        [this] { ShowLoading(false); });
}

void ShopPages::SelectDefaultTier() {
    ::SelectDefaultTier(page_, UserData::GetInstance());
    FillGeneralTierTiles();
    FillGameTiles();
    UpdateEmptyNotice();
}

ui::Control* ShopPages::MakeTierTile(const std::wstring& layout, const std::wstring& text,
                                     const std::string& pictureUrl, int badge, const std::wstring& key) {
    auto* tile = new ui::OptionBox();
    if (!ui::GlobalManager::Instance().FillBox(tile, layout)) {
        delete tile;
        return nullptr;
    }
    if (auto* name = dynamic_cast<ui::Label*>(tile->FindSubControl(L"pay_tab_name"))) name->SetText(text);
    if (!pictureUrl.empty()) {
        if (auto* icon = dynamic_cast<ui::HttpImage*>(tile->FindSubControl(L"vip_icon"))) {
            icon->SetImageUrl(Utf8ToWide(pictureUrl));
        }
        if (ui::Control* label = tile->FindSubControl(L"vip_label_type")) {
            label->SetBkImage(badge == 0 ? L"pay/label_free.png" : badge == 1 ? L"pay/label_hot.png" : L"");
        }
    }
    tile->SetDataID(key);
    return tile;
}

void ShopPages::FillGeneralTierTiles() {
    auto* box = FindAs<ui::ListBox>(L"tile_viplist");
    if (!box) return;
    const UserData& data = UserData::GetInstance();
    box->RemoveAll();
    bool selected = false;
    for (const GeneralTier& row : GeneralTierTable()) {
        if (IsRenewalKind(page_.purchaseKind) && !data.ownedSystemsByTier.count(row.code)) continue;
        // Each tier shows its own logo, the one its phones carry in the lists, not the layout's
        // custom-tier default.
        ui::Control* tile = MakeTierTile(L"formDeck/pay_tab_item.xml", row.name,
                                         std::string("pay/") + row.code + "_LOGO.png", -1, Utf8ToWide(row.code));
        if (!tile || !box->Add(tile)) {
            delete tile;
            continue;
        }
        tile->AttachSelect(ToWeakCallback([this, code = std::string(row.code)](ui::EventArgs*) {
            OnGeneralTierSelected(code);
            return true;
        }));
        if (!selected && row.code == page_.lastGeneralTier) {
            selected = true;
            tile->Selected(true, true);
        }
    }
    if (!selected && box->GetCount() > 0) box->GetItemAt(0)->Selected(true, true);
    page_.selectGeneralModeAfterFill = false;
}

void ShopPages::OnGeneralTierSelected(const std::string& code) {
    page_.lastGeneralTier = code;
    if (!page_.customMode) {
        page_.currentTier = code;
        if (page_.selectGeneralModeAfterFill) {
            if (ui::Control* option = Find(L"opt_general_vip")) {
                if (option->IsSelected())
                    OnGeneralVipSelected();
                else
                    option->Selected(true, true);
            }
        } else {
            FillSystemList();
        }
    } else if (page_.selectGeneralModeAfterFill) {
        if (ui::Control* option = Find(L"opt_general_vip")) option->Selected(true, true);
    }
}

void ShopPages::FillGameTiles() {
    auto* box = FindAs<ui::ListBox>(L"tile_game_list");
    if (!box) return;
    const UserData& data = UserData::GetInstance();
    box->RemoveAll();
    bool selected = false;
    for (const std::wstring& name : data.customGameTiers) {
        auto games = data.customGames.find(name);
        if (games == data.customGames.end() || games->second.empty()) continue;
        if (IsRenewalKind(page_.purchaseKind)) {
            bool owned = false;
            for (const CustomGameInfo& game : games->second)
                owned = owned || data.ownedSystemsByTier.count(game.vipCode);
            if (!owned) continue;
        }
        const CustomGameInfo first = games->second.front();
        ui::Control* tile = MakeTierTile(L"formDeck/pay_tab_item_custom.xml", name, first.gamePicture, -1, name);
        if (!tile || !box->Add(tile)) {
            delete tile;
            continue;
        }
        if (auto* option = dynamic_cast<ui::OptionBox*>(tile)) option->SetGroup(L"vip_game_group");
        tile->AttachSelect(ToWeakCallback([this, first](ui::EventArgs*) {
            OnGameSelected(first);
            return true;
        }));
        if (!selected && name == page_.currentGame) {
            selected = true;
            tile->Selected(true, true);
        }
    }
    if (!selected && box->GetCount() > 0) {
        box->GetItemAt(0)->Selected(true, true);
    } else if (box->GetCount() == 0) {
        page_.currentGame.clear();
        ShowSelectedGame(L"未选择游戏", L"pay/not_selected_bk.png");
        if (auto* list = FindAs<ui::Box>(L"box_custom_viplist")) list->RemoveAll();
    }
}

void ShopPages::ShowSelectedGame(const std::wstring& name, const std::wstring& picture) {
    if (auto* fold = FindAs<ui::Label>(L"btn_game_list_fold")) fold->SetText(name);
    if (auto* icon = FindAs<ui::HttpImage>(L"select_game_icon")) icon->SetImageUrl(picture);
}

void ShopPages::OnGameSelected(const CustomGameInfo& game) {
    page_.currentGame = game.gameName;
    ShowSelectedGame(game.gameName, Utf8ToWide(game.gamePicture));
    FillCustomTierTiles(game.gameName);
    if (ui::Control* fold = Find(L"btn_game_list_fold")) {
        if (fold->IsSelected())
            fold->Selected(false, true);
        else if (ui::Control* tiles = Find(L"tile_game_list"))
            tiles->SetVisible(false);
    }
}

void ShopPages::FillCustomTierTiles(const std::wstring& gameName) {
    auto* box = FindAs<ui::Box>(L"box_custom_viplist");
    if (!box) return;
    const UserData& data = UserData::GetInstance();
    box->RemoveAll();
    auto games = data.customGames.find(gameName);
    bool selected = false;
    if (games != data.customGames.end()) {
        for (const CustomGameInfo& game : games->second) {
            if (IsRenewalKind(page_.purchaseKind) && !data.ownedSystemsByTier.count(game.vipCode)) continue;
            ui::Control* tile = MakeTierTile(L"formDeck/pay_tab_item_custom.xml", Utf8ToWide(game.vipName),
                                             game.iconUrl, game.labelType, Utf8ToWide(game.vipCode));
            if (!tile || !box->Add(tile)) {
                delete tile;
                continue;
            }
            tile->AttachSelect(ToWeakCallback([this, code = game.vipCode](ui::EventArgs*) {
                OnCustomTierSelected(code);
                return true;
            }));
            if (!selected && game.vipCode == page_.lastCustomTier) {
                selected = true;
                tile->Selected(true, true);
            }
        }
    }
    if (!selected && box->GetCount() > 0) box->GetItemAt(0)->Selected(true, true);
    page_.selectCustomModeAfterFill = false;
}

void ShopPages::OnCustomTierSelected(const std::string& code) {
    page_.lastCustomTier = code;
    if (page_.customMode) {
        page_.currentTier = code;
        if (page_.selectCustomModeAfterFill) {
            if (ui::Control* option = Find(L"opt_custom_vip")) {
                if (option->IsSelected())
                    OnCustomVipSelected();
                else
                    option->Selected(true, true);
            }
        } else {
            FillSystemList();
        }
    } else if (page_.selectCustomModeAfterFill) {
        if (ui::Control* option = Find(L"opt_custom_vip")) option->Selected(true, true);
    }
}

void ShopPages::OnGeneralVipSelected() {
    page_.customMode = false;
    page_.currentTier = page_.lastGeneralTier;
    if (ui::Control* tiles = Find(L"tile_viplist")) tiles->SetVisible(true);
    if (ui::Control* fold = Find(L"btn_game_list_fold")) fold->Selected(false, true);
    if (ui::Control* box = Find(L"box_select_vip")) box->SetVisible(false);
    UpdateEmptyNotice();
    FillSystemList();
}

void ShopPages::OnCustomVipSelected() {
    page_.customMode = true;
    page_.currentTier = !page_.lastCustomTier.empty() ? page_.lastCustomTier : page_.lastGeneralTier;
    if (ui::Control* tiles = Find(L"tile_viplist")) tiles->SetVisible(false);
    if (ui::Control* box = Find(L"box_select_vip")) box->SetVisible(true);
    auto* games = FindAs<ui::Box>(L"tile_game_list");
    if (games && games->GetCount() > 1) {
        if (ui::Control* fold = Find(L"btn_game_list_fold")) fold->Selected(true, true);
    }
    UpdateEmptyNotice();
    FillSystemList();
}

void ShopPages::UpdateEmptyNotice() {
    auto* tiles = FindAs<ui::Box>(page_.customMode ? L"tile_game_list" : L"tile_viplist");
    const bool empty = !tiles || tiles->GetCount() == 0;
    if (ui::Control* notice = Find(L"box_all_empty")) notice->SetVisible(empty);
    UpdatePayTotal();
}

void ShopPages::FillTierTips(const VipTierInfo& tier) {
    const wchar_t* labels[] = {L"label_tips_1", L"label_tips_2", L"label_tips_3"};
    if (const auto* tips = TierTips(tier.vipCode)) {
        for (int i = 0; i < 3; ++i) SetText(labels[i], (*tips)[i]);
        return;
    }
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (pieces.size() < 3 && start <= tier.vipDescription.size()) {
        std::size_t end = tier.vipDescription.find(' ', start);
        if (end == std::string::npos) end = tier.vipDescription.size();
        pieces.push_back(tier.vipDescription.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) SetText(labels[i], Utf8ToWide(pieces[i]));
}

void ShopPages::FillSupplierList() {
    auto* box = FindAs<ui::Box>(L"tile_vendorlist");
    if (box) box->RemoveAll();
    const UserData& data = UserData::GetInstance();
    const VipTierInfo* tier = data.FindTier(page_.currentTier);
    if (!tier || !box) return;
    FillTierTips(*tier);
    auto index = data.ownedSystemsByTier.find(page_.currentTier);
    bool selected = false;
    for (const ProductVersionInfo& product : tier->productVersions) {
        if (IsRenewalKind(page_.purchaseKind)) {
            bool owned = false;
            if (index != data.ownedSystemsByTier.end()) {
                for (const OwnedSystemEntry& e : index->second) owned = owned || e.channelCode == product.supplier;
            }
            if (!owned) continue;
        }
        auto* option = new ui::Option();
        for (const auto& [name, value] : std::initializer_list<std::pair<const wchar_t*, const wchar_t*>>{
                 {L"width", L"148"},
                 {L"height", L"48"},
                 {L"singleline", L"false"},
                 {L"group", L"vendor_model"},
                 {L"textpadding", L"10,0,30,0"},
                 {L"font", L"system_14"},
                 {L"normalimage", L"pay/option_model_normal.png"},
                 {L"selectednormalimage", L"pay/option_model_selected.png"}}) {
            option->ApplyAttribute(name, value);
        }
        option->SetText(Utf8ToWide(product.alias));
        option->SetDataID(Utf8ToWide(product.supplier));
        if (!box->Add(option)) {
            delete option;
            continue;
        }
        if (!selected && product.supplier == page_.currentSupplier) {
            selected = true;
            option->Selected(true, false);
        }
        option->AttachSelect(ToWeakCallback([this, supplier = product.supplier](ui::EventArgs*) {
            page_.currentSupplier = supplier;
            // The refill replaces this very option: it runs once the option's event is over.
            nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this] { FillSystemList(); }));
            return true;
        }));
    }
    if (!selected && box->GetCount() > 0) {
        box->GetItemAt(0)->Selected(true, false);
        page_.currentSupplier = WideToUtf8(box->GetItemAt(0)->GetDataID());
    }
}

void ShopPages::FillSystemList() {
    FillSupplierList();
    const UserData& data = UserData::GetInstance();
    const VipTierInfo* tier = data.FindTier(page_.currentTier);
    struct Candidate {
        std::string code;
        std::string name;
        std::string supplier;
    };
    std::vector<Candidate> candidates;
    if (!IsRenewalKind(page_.purchaseKind) && tier) {
        for (const ProductVersionInfo& product : tier->productVersions) {
            if (product.supplier != page_.currentSupplier) continue;
            for (const SystemVersionInfo& system : product.systemVersions) {
                if (system.saleStatus == 0) {
                    candidates.push_back({system.deviceVersionCode, system.deviceVersionName, product.supplier});
                }
            }
        }
    }
    page_.currentSystem.clear();
    auto index = data.ownedSystemsByTier.find(page_.currentTier);
    if (index != data.ownedSystemsByTier.end()) {
        if (IsRenewalKind(page_.purchaseKind)) {
            for (const OwnedSystemEntry& e : index->second) {
                if (e.channelCode != page_.currentSupplier) continue;
                for (const OwnedSystemEntry& all : index->second) {
                    candidates.push_back({all.deviceVersionCode, all.deviceVersionName, all.channelCode});
                }
                page_.currentSystem = e.deviceVersionCode;
                break;
            }
        } else {
            for (const Candidate& c : candidates) {
                for (const OwnedSystemEntry& e : index->second) {
                    if (e.channelCode == page_.currentSupplier && e.deviceVersionCode == c.code) {
                        page_.currentSystem = c.code;
                        break;
                    }
                }
                if (!page_.currentSystem.empty()) break;
            }
        }
    }
    if (page_.currentSystem.empty()) {
        for (const Candidate& c : candidates) {
            if (c.supplier == page_.currentSupplier) {
                page_.currentSystem = c.code;
                break;
            }
        }
    }
    auto* cards = FindAs<ui::Box>(L"tile_systemlist");
    if (cards) {
        while (cards->GetCount() < 3) {
            auto* card = new ui::Box();
            if (!ui::GlobalManager::Instance().FillBox(card, L"formDeck/page_pay_systemlist_item.xml") ||
                !cards->Add(card)) {
                delete card;
                break;
            }
            if (ui::Control* option = card->FindSubControl(L"option_box_system")) {
                option->AttachSelect(ToWeakCallback([this, card](ui::EventArgs*) {
                    page_.currentSystem = WideToUtf8(card->GetDataID());
                    FillPackageList();
                    return true;
                }));
            }
        }
        const std::string folder = IsGeneralTier(page_.currentTier) ? page_.currentTier : "CUSTOM";
        const std::wstring base = L"pay/" + Utf8ToWide(folder) + L"/";
        for (std::size_t i = 0; i < cards->GetCount(); ++i) {
            auto* card = dynamic_cast<ui::Box*>(cards->GetItemAt(i));
            if (!card) continue;
            card->SetVisible(i < candidates.size());
            if (i >= candidates.size()) continue;
            const Candidate& c = candidates[i];
            card->SetDataID(Utf8ToWide(c.code));
            card->SetBkImage(L"file='" + base + L"vip_bg.png' corner='10,10,10,10'");
            if (auto* title = dynamic_cast<ui::Label*>(card->FindSubControl(L"label_system_title"))) {
                title->SetText(c.code == "V12" ? L"安卓12（Beta）" : Utf8ToWide(c.name));
            }
            if (ui::Control* option = card->FindSubControl(L"option_box_system")) {
                option->Selected(c.code == page_.currentSystem, false);
            }
            for (const wchar_t* picture :
                 {L"cloud", L"android", L"powerful", L"interflow", L"enjoy", L"memory", L"cpu"}) {
                if (ui::Control* c2 = card->FindSubControl(std::wstring(L"control_") + picture)) {
                    c2->SetBkImage(base + picture + L".png");
                }
            }
            const SystemFeatures f = SystemFeatureTable(page_.currentTier, c.code);
            auto set = [card](const wchar_t* name, const std::wstring& text) {
                if (auto* label = dynamic_cast<ui::Label*>(card->FindSubControl(name))) label->SetText(text);
            };
            set(L"label_android", f.android);
            set(L"label_cpu", f.cpu);
            if (!f.keepLayoutTexts) {
                set(L"label_memory", f.memory);
                set(L"label_powerful", f.storage);
            }
            if (ui::Control* machine = card->FindSubControl(L"box_machine")) machine->SetVisible(f.showMachine);
        }
    }
    FillPackageList();
}

void ShopPages::FillPackageList() {
    UserData::GetInstance().CollectPackages(page_.packages, page_.purchaseKind == kPurchaseNew, page_.currentSupplier,
                                            page_.currentTier, page_.currentSystem);
    // Only a listed package can be chosen: the first one listed, or none.
    page_.selectedPackage = -1;
    auto* box = FindAs<ui::Box>(L"tilebox_paylist");
    if (box) box->RemoveAll();
    for (std::size_t i = 0; box && i < page_.packages.size(); ++i) {
        const PackageInfo& p = page_.packages[i];
        if (!IsListable(p)) continue;
        auto* option = new ui::OptionBox();
        if (!ui::GlobalManager::Instance().FillBox(option, L"formDeck/pay_item.xml") || !box->Add(option)) {
            delete option;
            continue;
        }
        auto set = [option](const wchar_t* name, const std::wstring& text, bool visible) {
            ui::Control* c = option->FindSubControl(name);
            if (auto* label = dynamic_cast<ui::Label*>(c)) label->SetText(text);
            if (c) c->SetVisible(visible);
        };
        set(L"label_name", Utf8ToWide(p.packageName), true);
        set(L"label_activity", Utf8ToWide(p.promotionDescription),
            p.promotionType > 0 && !p.promotionDescription.empty());
        set(L"label_price", PriceText(L"￥%.02f", p.salePrice), true);
        set(L"label_desc", PriceText(L"￥%.02f/天", p.avgPrice), p.promotionType <= 0);
        set(L"label_original_price", PriceText(L"原价￥%.02f", p.originPrice), p.promotionType > 0);
        option->SetDataID(std::to_wstring(i));
        option->AttachSelect(ToWeakCallback([this, i](ui::EventArgs*) {
            page_.selectedPackage = static_cast<int>(i);
            page_.count = 1;
            UpdatePayTotal();
            return true;
        }));
        if (page_.selectedPackage < 0) option->Selected(true, true);
    }
    FillRenewList();
    UpdatePayTotal();
}
