// Renewals on the purchase page against the service stand-in: which phones are listed and
// renewed, the per-phone quantity, the renew button's routing and the list's sorting.
#include "shop/tests/shop_test_env.h"

namespace {

using shop_test::ShopTest;

class RenewalTest : public ShopTest {
protected:
    void Renew(const char* code) {
        pages->OnRenewDevice(code);
        Settle();
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> codes;
        ui::Box* list = BoxOf(L"renew_list");
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<RenewListItem*>(list->GetItemAt(i));
            codes.push_back(row ? row->pad()->instanceCode : "?");
        }
        return codes;
    }
    void SelectPackage(int i) {
        BoxOf(L"tilebox_paylist")->GetItemAt(i)->Selected(true, true);
        driver->RunUntilIdle();
    }
};

TEST_F(RenewalTest, ListsThePhonesOfTheChosenSystemAndCountsPerPhone) {
    // A second VIP1 phone of the same supplier on another system version.
    Json::Value phone =
        J(R"({"id":50100,"instanceCode":"CPH-DEV-0100","instanceName":"旧系统","channelCode":"intelligent",
        "vipCode":"VIP1","vipName":"畅玩型","deviceVersionCode":"V10","deviceVersionName":"安卓10"})");
    ASSERT_TRUE(service.accounts().AddPhone(devices_test::kDemo, phone));
    Reload();
    Pad("CPH-DEV-0100")->renewTicked = true;  // ticked, but not of this system: never renewed

    Renew("CPH-DEV-0001");
    const PurchasePage& page = pages->page();
    EXPECT_EQ(page.currentTier, "VIP1");
    EXPECT_EQ(page.currentSupplier, "intelligent");
    EXPECT_EQ(page.currentSystem, "V12");
    EXPECT_TRUE(C(L"box_renew")->IsVisible());
    EXPECT_EQ(Listed(), std::vector<std::string>{"CPH-DEV-0001"});
    // Renewals see no new-purchase package.
    ASSERT_EQ(BoxOf(L"tilebox_paylist")->GetCount(), 4u);
    EXPECT_EQ(ItemText(L"tilebox_paylist", 2, L"label_name"), L"续费月卡");
    EXPECT_EQ(Text(L"label_renew_num"), L"续费数量：0 台");
    EXPECT_EQ(Text(L"label_pay_type"), L"续费套餐");
    EXPECT_EQ(Text(L"label_total_price"), L"￥0.00");

    Click(L"btn_pay");
    EXPECT_EQ(TakeBox(), (std::pair<std::wstring, std::wstring>{L"请选择续费设备", L"系统提示"}));
    EXPECT_EQ(Sent("/app/order/create"), 0u);

    ASSERT_TRUE(driver->Click(host, L"opt_renew_all"));
    driver->RunUntilIdle();
    EXPECT_EQ(Text(L"label_renew_num"), L"续费数量：1 台");
    EXPECT_EQ(Text(L"label_total_price"), L"￥29.90");
    // A minimum of four for one phone: four packages for it.
    SelectPackage(2);
    EXPECT_EQ(Text(L"label_total"), L"4");
    EXPECT_EQ(Text(L"label_total_price"), L"￥107.64");  // 4 x 26.91

    // Double-clicking the list unticks every row.
    ASSERT_TRUE(driver->DoubleClick(host, L"renew_list"));
    driver->RunUntilIdle();
    EXPECT_FALSE(Pad("CPH-DEV-0001")->renewTicked);
    EXPECT_EQ(Text(L"label_renew_num"), L"续费数量：0 台");

    // Another supplier lists its own phones; the earlier tick stays on its record.
    Pad("CPH-DEV-0001")->renewTicked = true;
    BoxOf(L"tile_vendorlist")->GetItemAt(0)->Selected(true, true);
    driver->RunUntilIdle();
    EXPECT_EQ(page.currentSupplier, "baidu");
    EXPECT_EQ(page.currentSystem, "V10");
    EXPECT_EQ(Listed(), std::vector<std::string>{"BD-DEV-0005"});
    EXPECT_TRUE(pages->CollectRenewIds().empty());
    EXPECT_TRUE(Pad("CPH-DEV-0001")->renewTicked);
}

TEST_F(RenewalTest, PaidRenewalAddsTimeToThePhone) {
    Renew("CPH-DEV-0002");
    const std::int64_t before = Pad("CPH-DEV-0002")->expireSeconds;
    ASSERT_TRUE(driver->Click(host, L"opt_renew_all"));
    driver->RunUntilIdle();
    Click(L"btn_pay");
    const Json::Value body = Bodies("/app/order/create").at(0);
    EXPECT_EQ(CompactJson(body),
              R"({"count":1,"packageId":2111,"payType":4,"renewIds":[50002],"totalAmount":"39.90"})");
    ASSERT_TRUE(service.shop().PayOrder(service.shop().LastOrderNo()));
    Reload();
    EXPECT_GE(Pad("CPH-DEV-0002")->expireSeconds, before + 30 * 86400 - 60);
}

TEST_F(RenewalTest, AGroupRenewalOrdersTheRequestsCountNotThePagesLast) {
    pages->OnOptionPay();
    Settle();
    ASSERT_TRUE(driver->Click(host, L"btn_add"));
    ASSERT_TRUE(driver->Click(host, L"btn_add"));
    Click(L"btn_pay");
    ASSERT_EQ(Bodies("/app/order/create").at(0)["count"].asInt(), 3);

    // The renewal window's order (message 3063): one unit for its phone.
    const PackageInfo package = pages->page().packages.at(0);
    const std::vector<std::int64_t> ids = {Pad("CPH-DEV-0002")->id};
    OrderRequest request;
    request.count = 1;
    request.purchaseKind = kPurchaseRenew;
    request.package = &package;
    request.renewIds = &ids;
    pages->OnCreateOrderMessage(request);
    Settle();
    const Json::Value body = Bodies("/app/order/create").at(1);
    EXPECT_EQ(body["count"].asInt(), 1);
    EXPECT_EQ(body["renewIds"], J("[50002]"));
    EXPECT_EQ(body["totalAmount"].asString(), FormatAmount(package.salePrice));
}

TEST_F(RenewalTest, RenewButtonRouting) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int mainPage;
        std::string target;
        int kind;
    };
    auto everyPhone = [](const std::function<void(PadInfo&)>& f) {
        for (auto& [code, pad] : UserData::GetInstance().padInfos) f(*pad);
    };
    const Case cases[] = {
        {"nothing ticked", [] {}, 1, "CPH-DEV-0001", kPurchaseRenew},
        {"ticked phone", [] { Pad("CPH-DEV-0003")->ticked = true; }, 1, "CPH-DEV-0003", kPurchaseRenew},
        {"ticked activation-only phone first",
         [] {
             Pad("BD-DEV-0008")->ticked = true;
             Pad("HW-DEV-0010")->ticked = true;
         },
         2, "", kPurchaseNew},
        {"every phone activation-only", [&] { everyPhone([](PadInfo& p) { p.customize = 2; }); }, 2, "", kPurchaseNew},
        {"no phone", [] { UserData::GetInstance().orderedCodes.clear(); }, 1, "", kPurchaseNew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        everyPhone([](PadInfo& p) { p.ticked = false; });
        c.arrange();
        pages->page() = PurchasePage{};
        for (const wchar_t* option : {L"option_pay", L"option_active"}) C(option)->Selected(false, false);
        dynamic_cast<ui::TabBox*>(C(L"tabbox_main"))->SelectItem(0);
        service.ClearRequests();
        pages->OnRenewButton();
        Settle();
        EXPECT_EQ(Page(L"tabbox_main"), c.mainPage);
        EXPECT_EQ(C(L"option_active")->IsSelected(), c.mainPage == 2);
        EXPECT_EQ(C(L"option_pay")->IsSelected(), c.mainPage == 1);
        EXPECT_EQ(Sent("/app/vip/v2/pc/package/versionList"), c.mainPage == 1 ? 1u : 0u);
        if (c.mainPage == 1) {
            EXPECT_EQ(pages->page().renewTarget, c.target);
            EXPECT_EQ(pages->page().purchaseKind, c.kind);
        }
    }
}

TEST_F(RenewalTest, RenewalTabSortsOncePerChangeOfTarget) {
    pages->ShowMainTab(1, kPurchaseNew);
    Settle();
    Click(L"option_order_renew");
    EXPECT_EQ(sorts, std::vector<int>{3});
    EXPECT_EQ(sortTarget, ShopPages::kSortRenewList);
    EXPECT_EQ(pages->page().purchaseKind, kPurchaseRenew);
    Click(L"option_order_new");
    Click(L"option_order_renew");
    EXPECT_EQ(sorts, std::vector<int>{3});    // still the renewal list's order
    sortTarget = ShopPages::kSortActiveTree;  // another list was sorted meanwhile
    Click(L"option_order_new");
    Click(L"option_order_renew");
    EXPECT_EQ(sorts, (std::vector<int>{3, 3}));

    // The sort button: the menu's choice is kept, the phones sorted and the list refilled.
    Click(L"btn_SortRenewList");
    ASSERT_TRUE(sortChosen);
    sortChosen(1);
    EXPECT_EQ(UserSettings::GetInstance().sortActiveTree, 1);
    EXPECT_EQ(sorts.back(), 1);
}

}  // namespace
