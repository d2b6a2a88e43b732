// The purchase page against the service stand-in: how it is opened, the catalogue's
// choices, the quantity and the price.
#include "shop/tests/shop_test_env.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/http_image.h"

namespace {

using shop_test::ShopTest;

class PurchasePageTest : public ShopTest {
protected:
    // Opens the page as a new purchase and waits for the catalogue.
    void OpenNew() {
        pages->OnOptionPay();
        Settle();
    }
    void SelectPackage(int i) {
        BoxOf(L"tilebox_paylist")->GetItemAt(i)->Selected(true, true);
        driver->RunUntilIdle();
    }
};

TEST_F(PurchasePageTest, EntriesSetKindCountTargetAndAskForTheCatalogue) {
    struct Entry {
        const char* what;
        std::function<void(ShopPages&)> open;
        int kind;
        int countBefore;  // right after the trigger, before the answer
        std::string target;
        int payTab;  // the column option selected: 0 new, 1 renew
        bool marksPay;
    };
    const Entry entries[] = {
        {"option_pay", [](ShopPages& p) { p.OnOptionPay(); }, kPurchaseNew, 7, "", 0, false},
        {"AppEvent 9", [](ShopPages& p) { p.OnOpenStore(); }, kPurchaseNew, 1, "", 0, true},
        {"AppEvent 6", [](ShopPages& p) { p.OnRenewDevice("CPH-DEV-0002"); }, kPurchaseRenewOne, 0, "CPH-DEV-0002", 1,
         true},
        {"btn_renew", [](ShopPages& p) { p.OnRenewButton(); }, kPurchaseRenew, 0, "CPH-DEV-0001", 1, true},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        pages->page().count = 7;
        pages->page().renewTarget = "OLD";
        C(L"option_pay")->Selected(false, false);
        C(L"tabbox_main")->SetVisible(true);
        dynamic_cast<ui::TabBox*>(C(L"tabbox_main"))->SelectItem(0);
        loading.clear();
        service.ClearRequests();
        e.open(*pages);
        EXPECT_EQ(Page(L"tabbox_main"), 1);
        EXPECT_EQ(Page(L"tabbox_sub_pay"), 0);
        EXPECT_EQ(pages->page().purchaseKind, e.kind);
        EXPECT_EQ(pages->page().renewTarget, e.target);
        EXPECT_EQ(C(L"option_pay")->IsSelected(), e.marksPay);
        EXPECT_EQ(C(L"option_order_new")->IsSelected(), e.payTab == 0);
        EXPECT_EQ(C(L"option_order_renew")->IsSelected(), e.payTab == 1);
        EXPECT_EQ(loading, std::vector<bool>{true});
        EXPECT_EQ(pages->page().count, e.countBefore);
        Settle();
        EXPECT_EQ(Sent("/app/vip/v2/pc/package/versionList"), 1u);
        EXPECT_EQ(loading, (std::vector<bool>{true, false}));  // the answer hides the overlay
        // The first package is chosen, which starts the quantity at 1.
        EXPECT_EQ(pages->page().count, 1);
    }
    // The game list is asked for once, until a load succeeded.
    EXPECT_EQ(service.requests_to("/api/app/vip/v2/customize/package/list").size(), 0u);

    GroupBuyingActive = true;  // the shop opens the group-buying panel instead
    service.ClearRequests();
    dynamic_cast<ui::TabBox*>(C(L"tabbox_main"))->SelectItem(0);
    pages->OnOpenStore();
    Settle();
    EXPECT_EQ(groupBuying, (std::vector<std::pair<ui::WPARAM, ui::LPARAM>>{{1, 0}}));
    EXPECT_EQ(Page(L"tabbox_main"), 0);
    EXPECT_EQ(service.requests().size(), 0u);
}

TEST_F(PurchasePageTest, CatalogueChoicesShownForANewPurchase) {
    OpenNew();
    EXPECT_EQ(Sent("/app/vip/v2/customize/package/list"), 1u);
    const PurchasePage& page = pages->page();
    // The first owned tier in phone order, its supplier and the version owned there.
    EXPECT_EQ(page.currentTier, "VIP1");
    EXPECT_EQ(page.currentSupplier, "intelligent");
    EXPECT_EQ(page.currentSystem, "V12");
    EXPECT_EQ(BoxOf(L"tile_viplist")->GetCount(), 4u);
    EXPECT_TRUE(BoxOf(L"tile_viplist")->GetItemAt(0)->IsSelected());
    EXPECT_FALSE(C(L"box_all_empty")->IsVisible());
    // Suppliers: the known ones by kind, the unknown one last whatever the answer's order.
    ui::Box* vendors = BoxOf(L"tile_vendorlist");
    ASSERT_EQ(vendors->GetCount(), 3u);
    EXPECT_EQ(vendors->GetItemAt(0)->GetDataID(), L"baidu");
    EXPECT_EQ(vendors->GetItemAt(1)->GetDataID(), L"intelligent");
    EXPECT_EQ(vendors->GetItemAt(2)->GetDataID(), L"tencent");
    EXPECT_TRUE(vendors->GetItemAt(1)->IsSelected());
    // Four versions on sale, three cards; V12 is titled as a beta.
    EXPECT_EQ(Shown(L"tile_systemlist"), 3u);
    EXPECT_EQ(ItemText(L"tile_systemlist", 0, L"label_system_title"), L"安卓10");
    EXPECT_EQ(ItemText(L"tile_systemlist", 1, L"label_system_title"), L"安卓12（Beta）");
    EXPECT_EQ(ItemText(L"tile_systemlist", 2, L"label_system_title"), L"安卓13");
    // Packages: no renewal-only one, none whose minimum is above its limit.
    ui::Box* packages = BoxOf(L"tilebox_paylist");
    ASSERT_EQ(packages->GetCount(), 4u);
    EXPECT_EQ(ItemText(L"tilebox_paylist", 0, L"label_name"), L"月卡");
    EXPECT_EQ(ItemText(L"tilebox_paylist", 0, L"label_price"), L"￥29.90");
    EXPECT_EQ(ItemText(L"tilebox_paylist", 1, L"label_original_price"), L"原价￥89.70");
    EXPECT_EQ(ItemText(L"tilebox_paylist", 2, L"label_name"), L"新购周卡");
    EXPECT_TRUE(packages->GetItemAt(0)->IsSelected());
    EXPECT_EQ(Text(L"label_total_price"), L"￥29.90");
    EXPECT_EQ(Text(L"label_pay_type"), L"购买数量");
    EXPECT_FALSE(C(L"box_renew")->IsVisible());

    // Another supplier: its versions, the first on sale chosen, its packages.
    vendors->GetItemAt(0)->Selected(true, true);
    driver->RunUntilIdle();
    EXPECT_EQ(page.currentSupplier, "baidu");
    EXPECT_EQ(Shown(L"tile_systemlist"), 2u);  // V8 is not offered
    EXPECT_EQ(page.currentSystem, "V10");      // owned there (BD-DEV-0005)

    // Re-opening keeps the choices.
    OpenNew();
    EXPECT_EQ(page.currentSupplier, "baidu");
    EXPECT_EQ(Sent("/app/vip/v2/customize/package/list"), 1u);
}

// What tells the choices apart: each tier's tile its own logo, each system card its own system.
TEST_F(PurchasePageTest, EachTierShowsItsOwnLogoAndEachCardItsOwnSystem) {
    OpenNew();
    ui::Box* tiers = BoxOf(L"tile_viplist");
    ASSERT_EQ(tiers->GetCount(), 4u);
    for (std::size_t i = 0; i < tiers->GetCount(); ++i) {
        auto* icon = dynamic_cast<ui::HttpImage*>(tiers->GetItemAt(i)->FindSubControl(L"vip_icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetBkImage().file, L"pay/VIP" + std::to_wstring(i + 1) + L"_LOGO.png") << i;
    }
    ASSERT_EQ(Shown(L"tile_systemlist"), 3u);
    const wchar_t* systems[] = {L"安卓10系统", L"安卓12系统", L"安卓13系统"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ItemText(L"tile_systemlist", i, L"label_android"), systems[i]) << i;
}

TEST_F(PurchasePageTest, QuantityControlsAndMinimum) {
    // Before a package is chosen nothing changes the quantity.
    dynamic_cast<ui::TabBox*>(C(L"tabbox_main"))->SelectItem(1);
    driver->RunUntilIdle();
    EXPECT_TRUE(driver->Click(host, L"btn_add"));
    EXPECT_EQ(pages->page().count, 1);
    OpenNew();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(driver->Click(host, L"btn_add"));
    EXPECT_EQ(Text(L"label_total"), L"3");
    EXPECT_EQ(Text(L"label_total_price"), L"￥89.70");
    const std::pair<std::wstring, std::wstring> typed[] = {{L"150", L"99"}, {L"0", L"1"}, {L"", L"1"}, {L"12", L"12"}};
    for (const auto& [text, shown] : typed) {
        dynamic_cast<ui::Label*>(C(L"label_total"))->SetText(text);
        C(L"label_total")->SendEvent(ui::kEventTextChange);
        driver->RunUntilIdle();
        EXPECT_EQ(Text(L"label_total"), shown) << text.size();
    }
    // Typed by the user: the edit reports it, the page writes the number back once.
    ASSERT_TRUE(driver->Type(host, L"label_total", L"5"));
    driver->RunUntilIdle();
    EXPECT_EQ(pages->page().count, 99);  // "125" held to 99
    EXPECT_EQ(Text(L"label_total"), L"99");
    for (int i = 0; i < 100; ++i) driver->Click(host, L"btn_add");
    EXPECT_EQ(pages->page().count, 99);

    // Promotion 1: one unit at the sale price, the others at the original price.
    SelectPackage(1);
    EXPECT_EQ(pages->page().count, 1);
    ASSERT_TRUE(driver->Click(host, L"btn_add"));
    ASSERT_TRUE(driver->Click(host, L"btn_add"));
    EXPECT_EQ(Text(L"label_total_price"), L"￥254.15");  // 74.75 + 2 x 89.70

    // A minimum of three raises the quantity, and "-" cannot go below it.
    SelectPackage(2);
    EXPECT_EQ(Text(L"label_total"), L"3");
    ASSERT_TRUE(driver->Click(host, L"btn_sub"));
    EXPECT_EQ(Text(L"label_total"), L"3");

    // The full-reduction campaign, but never for promotion 97.
    FullReductionActive = true;
    SelectPackage(0);
    ASSERT_TRUE(driver->Click(host, L"btn_add"));  // 59.80: 10 off
    EXPECT_EQ(Text(L"label_total_price"), L"￥49.80");
    SelectPackage(3);
    ASSERT_TRUE(driver->Click(host, L"btn_add"));
    ASSERT_TRUE(driver->Click(host, L"btn_add"));  // 3 x 23.92
    EXPECT_EQ(Text(L"label_total_price"), L"￥71.76");
}

TEST_F(PurchasePageTest, CustomTiersByGameAndTheEmptyRenewalNotice) {
    OpenNew();
    ASSERT_EQ(BoxOf(L"tile_game_list")->GetCount(), 1u);
    EXPECT_EQ(pages->page().currentGame, L"王者荣耀");
    EXPECT_EQ(Text(L"btn_game_list_fold"), L"王者荣耀");
    Click(L"opt_custom_vip");
    const PurchasePage& page = pages->page();
    EXPECT_TRUE(page.customMode);
    EXPECT_EQ(page.currentTier, "CUSTOM_WZRY");
    EXPECT_FALSE(C(L"tile_viplist")->IsVisible());
    EXPECT_TRUE(C(L"box_select_vip")->IsVisible());
    ASSERT_EQ(BoxOf(L"box_custom_viplist")->GetCount(), 1u);
    EXPECT_EQ(ItemText(L"box_custom_viplist", 0, L"pay_tab_name"), L"王者定制型");
    // Custom tiers: their taglines from the description, their own card pictures.
    EXPECT_EQ(Text(L"label_tips_1"), L"王者专享");
    EXPECT_EQ(Text(L"label_tips_3"), L"稳定挂机");
    EXPECT_EQ(Shown(L"tile_systemlist"), 1u);
    EXPECT_EQ(BoxOf(L"tile_systemlist")->GetItemAt(0)->GetBkImage().file, L"pay/CUSTOM/vip_bg.png");
    EXPECT_EQ(Text(L"label_total_price"), L"￥49.90");
    {
        // The chosen game is a card that folds the games open and shut, no tick box: nothing
        // of a check box's mark at its left, a framed card with a chevron at its foot.
        driver->RunUntilIdle();
        const ui::Bitmap shot = ui::RenderWindow(*host);
        const ui::UiRect card = C(L"btn_game_list_fold")->GetPos();
        const int left = static_cast<int>(card.left), top = static_cast<int>(card.top);
        const int mid = static_cast<int>((card.top + card.bottom) / 2);
        int markLike = 0, chevron = 0;
        for (int y = mid - 8; y <= mid + 8; ++y) {
            for (int x = left + 1; x <= left + 18; ++x) {
                const std::uint32_t p = shot.GetPixel(x, y);
                markLike += p == 0xFF8A8A8Au || p == 0xFF2B7CD3u;
            }
        }
        for (int y = top + 84; y < top + 96; ++y) {
            for (int x = left + 76; x < left + 88; ++x) chevron += ((shot.GetPixel(x, y) >> 8) & 0xFF) < 0xA0;
        }
        EXPECT_EQ(markLike, 0) << "a check box's mark";
        EXPECT_GT(chevron, 6) << "no chevron";
        EXPECT_NE(shot.GetPixel(left + 30, top), shot.GetPixel(left + 30, top + 1)) << "no frame";
    }

    // Renewing opens on the first owned tier, a general one, so the general mode returns;
    // none of the user's phones has a custom tier, so the custom mode has nothing to show.
    Click(L"option_order_renew");
    EXPECT_FALSE(page.customMode);
    EXPECT_EQ(BoxOf(L"tile_game_list")->GetCount(), 0u);
    EXPECT_EQ(Text(L"btn_game_list_fold"), L"未选择游戏");
    EXPECT_FALSE(C(L"box_all_empty")->IsVisible());
    Click(L"opt_custom_vip");
    EXPECT_TRUE(C(L"box_all_empty")->IsVisible());
    EXPECT_EQ(BoxOf(L"tilebox_paylist")->GetCount(), 0u);
    EXPECT_EQ(Text(L"label_total_price"), L"￥0.00");
    Click(L"opt_general_vip");
    EXPECT_FALSE(C(L"box_all_empty")->IsVisible());
    EXPECT_EQ(BoxOf(L"tile_viplist")->GetCount(), 4u);
}

}  // namespace
