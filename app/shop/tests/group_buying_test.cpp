// The activity switches, the countdown's campaign request and the group-buying panel
// against the service stand-in.
#include "promo_test_env.h"

#include "core/model/window_messages.h"
#include "devservice/welfare_routes.h"
#include "shop/activity_switches.h"
#include "shop/group_buying_box.h"
#include "shop/order_request.h"
#include "shop/price.h"
#include "shop/shop_pages.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"
#include "ui/render/window_renderer.h"

namespace {

using promo_test::PromoTest;

TEST(ActivitySwitchesTest, TextsReadAsCIntegerLiterals) {
    const struct {
        Json::Value data;
        bool fullReduction;
        bool groupBuying;
    } cases[] = {
        {"0", true, true},
        {"1", false, false},
        {"", true, false},
        {Json::Value(), true, false},
        {"0x0", true, true},
        {" 00", true, true},
        {"abc", true, true},
        {"0x10", false, false},
        {"-1", false, false},
        {"010", false, false},
        {0, true, true},
        {1, false, false},
        {"0,1", true, true},
        {"1,0", false, false},
        {",0", true, true},
        {",,", true, false},
        {Json::Value(Json::objectValue), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FullReductionOn(c.data), c.fullReduction) << c.data.toStyledString();
        EXPECT_EQ(GroupBuyingOn(c.data), c.groupBuying) << c.data.toStyledString();
    }
}

TEST(GroupBuyingRulesTest, ModelsFilterPackagesAndCountsAreHeldToRange) {
    std::vector<PackageInfo> packages(5);
    const std::pair<const char*, const char*> rows[] = {{"baidu", "VIP1"},
                                                        {"intelligent", "VIP1"},
                                                        {"intelligent", "VIP2"},
                                                        {"baidu", "VIP3"},
                                                        {"intelligent", "VIP4"}};
    for (std::size_t i = 0; i < packages.size(); ++i) {
        packages[i].channelCode = rows[i].first;
        packages[i].vipCode = rows[i].second;
    }
    const auto& models = GroupBuyingModels();
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(FilterGroupBuyingPackages(packages, models[0]), std::vector<int>({0}));
    EXPECT_EQ(FilterGroupBuyingPackages(packages, models[1]), std::vector<int>({1}));
    EXPECT_EQ(FilterGroupBuyingPackages(packages, models[2]), std::vector<int>({3}));
    EXPECT_EQ(FilterGroupBuyingPackages(packages, models[3]), std::vector<int>({2, 4}));
    for (const auto& model : models) {
        EXPECT_EQ(std::wstring(model.caption).find(L"标准") != std::wstring::npos, model.standard);
    }
    const std::pair<const wchar_t*, int> counts[] = {
        {L"", 1}, {L"0", 1}, {L"-5", 1}, {L"7", 7}, {L"250", 99}, {L"99999999999", 99}, {L"12ab", 12}, {L"x", 1}};
    for (const auto& [text, count] : counts) EXPECT_EQ(ParseGroupBuyingCount(text), count) << WideToUtf8(text);
}

class SwitchRequestTest : public PromoTest {
protected:
    std::vector<promo_test::OwnerDouble::Message> Countdowns() {
        return owner->Of(WM_MAIN_SHOW_GROUP_BUYING_COUNTDOWN);
    }
    nbase::SupportWeakCallback main;
};

TEST_F(SwitchRequestTest, SwitchesSetTheFlagsAndGroupBuyingShowsTheCampaignSeconds) {
    service.welfare().SetConfig("full.reduction.activity", "0");
    service.welfare().SetConfig("multi_group_buy", "0,1");
    service.welfare().SetCampaign(3600, false);
    RequestSysConfig(main, owner_hwnd());
    DrainNet();
    DrainNet();
    EXPECT_TRUE(FullReductionActive);
    EXPECT_TRUE(GroupBuyingActive);
    ASSERT_EQ(Countdowns().size(), 1u);
    EXPECT_GE(Countdowns()[0].wparam, 3598u);
    EXPECT_LE(Countdowns()[0].wparam, 3600u);
    EXPECT_EQ(Countdowns()[0].lparam, 0);

    // Turned off: no campaign is asked for.
    service.welfare().SetConfig("full.reduction.activity", "1");
    service.welfare().SetConfig("multi_group_buy", "1,0");
    RequestSysConfig(main, owner_hwnd());
    DrainNet();
    DrainNet();
    EXPECT_FALSE(FullReductionActive);
    EXPECT_FALSE(GroupBuyingActive);
    EXPECT_EQ(Sent("/app/group/booking/geTnewest618GroupBuyingData"), 1u);
    FullReductionActive = GroupBuyingActive = false;
}

TEST_F(SwitchRequestTest, AnEndedCampaignShowsEndedAndAFailedOneZeroWithoutTheEndedLook) {
    service.welfare().SetCampaign(0, false);
    RequestNewestGroupBuying(main, owner_hwnd());
    DrainNet();
    ASSERT_EQ(Countdowns().size(), 1u);
    EXPECT_EQ(Countdowns()[0].wparam, 0u);
    EXPECT_EQ(Countdowns()[0].lparam, 1);

    service.InjectFailure("/app/group/booking/geTnewest618GroupBuyingData", devservice::Failure::HttpStatus(500));
    std::thread::id seen;
    owner->on_message = [&](const promo_test::OwnerDouble::Message& m) {
        if (m.msg == WM_MAIN_SHOW_GROUP_BUYING_COUNTDOWN) seen = std::this_thread::get_id();
    };
    RequestNewestGroupBuying(main, owner_hwnd());
    DrainNet();
    ASSERT_EQ(Countdowns().size(), 2u);
    EXPECT_EQ(Countdowns()[1].wparam, 0u);
    EXPECT_EQ(Countdowns()[1].lparam, 0);
    EXPECT_EQ(seen, std::this_thread::get_id());  // handed to the UI thread, not sent from the net thread
}

class GroupBuyingBoxTest : public SwitchRequestTest {
protected:
    void Open() {
        box = ShowGroupBuyingBox(owner.get(), box, true, false);
        ASSERT_NE(box, nullptr);
        DrainNet();
        DrainNet();
    }
    ui::Control* C(const wchar_t* name) { return driver->Find(owner.get(), name); }
    std::wstring Text(const wchar_t* name) { return driver->Text(owner.get(), name); }
    void Click(const wchar_t* name) { ASSERT_TRUE(driver->Click(owner.get(), name)) << WideToUtf8(name); }
    ui::ListBox* List(const wchar_t* name) { return dynamic_cast<ui::ListBox*>(C(name)); }
    std::wstring RowText(const wchar_t* list, std::size_t i) {
        auto* row = dynamic_cast<ui::Box*>(List(list)->GetItemAt(i));
        return dynamic_cast<ui::Label*>(row->FindSubControl(L"opt_package_name"))->GetText();
    }
    // Chooses model `m` and returns what its package list shows.
    std::vector<std::wstring> ChooseModel(int m) {
        List(L"vendor_list")->GetItemAt(m)->Selected(true, true);
        driver->RunUntilIdle();
        std::vector<std::wstring> rows;
        for (std::size_t i = 0; i < List(L"package_list")->GetCount(); ++i) rows.push_back(RowText(L"package_list", i));
        return rows;
    }
    void Edit(const std::wstring& text) {
        dynamic_cast<ui::RichEdit*>(C(L"gb_rich_buy_number"))->SetText(text);
        driver->RunUntilIdle();
    }

    GroupBuyingBox* box = nullptr;
};

TEST_F(GroupBuyingBoxTest, TheCampaignShowsAndTheOrderCarriesModelPackageCountAndCampaign) {
    service.welfare().SetCampaign(3725, false);
    Open();
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(box->packages().size(), 6u);
    EXPECT_EQ(Text(L"gb_sold_quantity"), L"已售1000台");  // 1500 sold, shown capped
    EXPECT_EQ(Text(L"gb_label_tier_price"), L"再拼12台可再降2.50元!");
    EXPECT_EQ(Text(L"gb_progress_label"), L"已售 62%");
    EXPECT_TRUE(C(L"btn_join")->IsVisible());
    EXPECT_FALSE(C(L"btn_group_buying_success")->IsVisible());
    ASSERT_EQ(Countdowns().size(), 1u);
    EXPECT_EQ(static_cast<std::int64_t>(Countdowns()[0].wparam), box->seconds());
    Second();
    EXPECT_EQ(Text(L"label_remaining_time").substr(0, 7), L"01小时02分");

    Click(L"btn_join");
    ASSERT_NE(List(L"vendor_list"), nullptr);
    EXPECT_EQ(List(L"vendor_list")->GetCount(), 4u);
    EXPECT_TRUE(C(L"box_vendor_list")->IsVisible());
    // Standard intelligent: its first tier only; custom intelligent: its other tiers.
    EXPECT_EQ(ChooseModel(1), std::vector<std::wstring>({L"畅玩型"}));
    EXPECT_FALSE(C(L"box_vendor_list")->IsVisible());
    EXPECT_EQ(box->packages()[box->selected_package()].id, 1121);
    Click(L"gb_btn_back_vendor");
    EXPECT_EQ(ChooseModel(3), std::vector<std::wstring>({L"标准型", L"旗舰型"}));
    EXPECT_EQ(box->packages()[box->selected_package()].id, 2121);
    EXPECT_TRUE(C(L"btn_pay_fqpt")->IsEnabled());

    // The count: typed values held to 1..99, the buttons stop at the ends, the total follows.
    Edit(L"0");
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(Text(L"gb_rich_buy_number"), L"1");
    Click(L"gb_btn_sub");
    EXPECT_EQ(box->count(), 1);
    Edit(L"250");
    EXPECT_EQ(box->count(), 99);
    Click(L"gb_btn_add");
    EXPECT_EQ(box->count(), 99);
    Edit(L"3");
    EXPECT_EQ(Text(L"gb_total_price"), L"¥119.70");

    OrderRequest seen;
    std::int64_t packageId = 0;
    bool renewIdsEmpty = false;
    owner->on_message = [&](const promo_test::OwnerDouble::Message& m) {
        if (m.msg != WM_MAIN_CREATE_ORDER) return;
        seen = *reinterpret_cast<const OrderRequest*>(m.wparam);
        packageId = seen.package ? seen.package->id : 0;
        renewIdsEmpty = seen.renewIds && seen.renewIds->empty();
    };
    Click(L"btn_pay_fqpt");
    ASSERT_EQ(owner->Of(WM_MAIN_CREATE_ORDER).size(), 1u);
    EXPECT_EQ(seen.orderSource, 5);
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.groupId, devservice::WelfareRoutes::kCampaignId);
    EXPECT_EQ(seen.inviterUserId, 0);
    EXPECT_EQ(seen.purchaseKind, 0);
    EXPECT_EQ(packageId, 2121);
    EXPECT_TRUE(renewIdsEmpty);
    EXPECT_FALSE(box->IsVisible());
}

TEST_F(GroupBuyingBoxTest, AnEndedCampaignOrdersNothingAndClosingHandsOverTheSecondsLeft) {
    service.welfare().SetCampaign(3725, false);
    Open();
    Click(L"btn_join");
    ChooseModel(0);
    ASSERT_TRUE(C(L"btn_pay_fqpt")->IsEnabled());

    // A reply whose data is not a campaign leaves the panel as it was.
    service.InjectFailure("/app/group/booking/geTnewest618GroupBuyingData",
                          devservice::Failure::RawBody(R"({"code":200,"msg":"ok","data":"none"})"));
    box->RequestNewestGroupBuying();
    DrainNet();
    EXPECT_EQ(box->campaign().id, devservice::WelfareRoutes::kCampaignId);
    EXPECT_EQ(Countdowns().size(), 1u);

    service.welfare().SetCampaign(0, false);
    box->RequestNewestGroupBuying();
    DrainNet();
    EXPECT_TRUE(box->campaign().Ended());
    EXPECT_FALSE(C(L"btn_join")->IsVisible());
    EXPECT_TRUE(C(L"btn_group_buying_success")->IsVisible());
    EXPECT_EQ(Text(L"gb_final_price"), L"￥30");
    ASSERT_EQ(Countdowns().size(), 2u);
    EXPECT_EQ(Countdowns()[1].lparam, 1);
    Click(L"btn_pay_fqpt");
    EXPECT_TRUE(owner->Of(WM_MAIN_CREATE_ORDER).empty());
    EXPECT_TRUE(box->IsVisible());

    // A running campaign again: closing sends its seconds, then stops counting.
    service.welfare().SetCampaign(3725, false);
    box->RequestNewestGroupBuying();
    DrainNet();
    ui::Control* orderPage = C(L"btn_close_create_order")->GetParent()->GetParent()->GetParent();
    Click(L"btn_close_create_order");
    EXPECT_FALSE(orderPage->IsVisible());
    Click(L"btn_close_group_buying");
    ASSERT_EQ(Countdowns().size(), 4u);
    EXPECT_GE(Countdowns()[3].wparam, 3723u);
    EXPECT_EQ(Countdowns()[3].lparam, 0);
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(box->seconds(), 0);
}

TEST_F(GroupBuyingBoxTest, EscClosesTheOpenPageFirstThenThePanelAsItsCloseButtonDoes) {
    service.welfare().SetCampaign(3725, false);
    Open();
    ASSERT_EQ(Countdowns().size(), 1u);
    // Each page over the panel, opened as the user opens it, and a control of its own.
    const std::pair<std::function<void()>, const wchar_t*> pages[] = {
        {[this] { Click(L"btn_join"); }, L"btn_close_create_order"},
        {[this] { Click(L"btn_activity_rule"); }, L"btn_close_rule"},
        {[this] { ShowGroupBuyingBox(owner.get(), box, true, true); }, L"btn_fhyqhy"},
    };
    for (const auto& [open, inside] : pages) {
        SCOPED_TRACE(WideToUtf8(inside));
        open();
        DrainNet();
        ASSERT_NE(C(inside), nullptr);
        ui::Control* page = C(inside);
        while (page->GetParent() && page->GetParent()->GetName() != L"box_layout_area") page = page->GetParent();
        ASSERT_TRUE(page->IsVisible());
        driver->PressKey(owner.get(), ui::VK_ESCAPE);
        EXPECT_FALSE(page->IsVisible()) << "the page answers Esc";
        EXPECT_TRUE(box->IsVisible()) << "one page a key";
    }
    const std::size_t sent = Countdowns().size();

    // No page left: the panel goes and the countdown window takes its seconds.
    driver->PressKey(owner.get(), ui::VK_ESCAPE);
    EXPECT_FALSE(box->IsVisible()) << "the panel answers Esc";
    ASSERT_EQ(Countdowns().size(), sent + 1);
    EXPECT_GE(Countdowns().back().wparam, 3723u);
    EXPECT_EQ(Countdowns().back().lparam, 0);
    EXPECT_EQ(box->seconds(), 0);
    // Hidden, it leaves the key to the window.
    driver->PressKey(owner.get(), ui::VK_ESCAPE);
    EXPECT_EQ(Countdowns().size(), sent + 1);
}

// The runs of drawn columns across the middle of a rectangle: where anything differs from
// its ground, as [first, last] columns.
std::vector<std::pair<int, int>> InkRuns(const ui::Bitmap& shot, const ui::UiRect& rc) {
    const std::uint32_t ground = shot.GetPixel(static_cast<int>(rc.left) + 1, static_cast<int>(rc.top) + 1);
    auto far = [ground](std::uint32_t p) {
        int d = 0;
        for (int shift : {0, 8, 16})
            d += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((ground >> shift) & 0xFF));
        return d > 60;
    };
    const int middle = static_cast<int>((rc.top + rc.bottom) / 2);
    std::vector<std::pair<int, int>> runs;
    for (int x = static_cast<int>(rc.left) + 1; x < static_cast<int>(rc.right) - 1; ++x) {
        bool ink = false;
        for (int y = middle - 8; y <= middle + 8 && !ink; ++y) ink = far(shot.GetPixel(x, y));
        if (!ink) continue;
        // Gaps inside a glyph or between two glyphs of a word are no gap between mark and label.
        if (!runs.empty() && x - runs.back().second <= 6) {
            runs.back().second = x;
        } else {
            runs.emplace_back(x, x);
        }
    }
    return runs;
}

TEST_F(GroupBuyingBoxTest, EachChoiceShowsItsMarkWithItsLabelBesideIt) {
    Open();
    Click(L"btn_join");
    ChooseModel(3);
    // The packages of the model, then the models: each row a mark with its label beside it.
    for (const wchar_t* name : {L"package_list", L"vendor_list"}) {
        SCOPED_TRACE(WideToUtf8(name));
        if (std::wstring(name) == L"vendor_list") Click(L"gb_btn_back_vendor");
        ui::ListBox* list = List(name);
        ASSERT_GE(list->GetCount(), 2u);
        const ui::Bitmap shot = ui::RenderWindow(*owner);
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            SCOPED_TRACE(WideToUtf8(RowText(name, i)));
            auto* row = dynamic_cast<ui::Box*>(list->GetItemAt(i));
            const ui::UiRect option = row->FindSubControl(L"opt_package_name")->GetPos();
            const auto runs = InkRuns(shot, option);
            ASSERT_GE(runs.size(), 2u) << "a mark and a label";
            EXPECT_LE(runs[0].first - option.left, 16) << "the mark at the row's start";
            EXPECT_LE(runs[1].first - runs[0].second, 14)
                << "mark ends at " << runs[0].second << ", label starts at " << runs[1].first;
        }
    }
}

TEST_F(GroupBuyingBoxTest, PackageRowsFollowTheListTheyIndexAcrossAFailedOrPendingRequest) {
    service.welfare().SetCampaign(3725, false);
    Open();
    Click(L"btn_join");
    ASSERT_EQ(ChooseModel(3), std::vector<std::wstring>({L"标准型", L"旗舰型"}));
    ui::ListBox* rows = List(L"package_list");

    // The panel shown again while the list request fails: no row is left to click, and
    // nothing can be ordered from the emptied list.
    service.InjectFailure("/app/group/booking/get618GroupBuyingAllPackageType", devservice::Failure::HttpStatus(500));
    ShowGroupBuyingBox(owner.get(), box, true, false);
    EXPECT_TRUE(box->packages().empty());
    EXPECT_EQ(rows->GetCount(), 0u) << "rows of the emptied list";
    for (std::size_t i = 0; i < rows->GetCount(); ++i) rows->GetItemAt(i)->Selected(true, true);
    DrainNet();
    driver->RunUntilIdle();
    EXPECT_EQ(rows->GetCount(), 0u);
    EXPECT_FALSE(C(L"btn_pay_fqpt")->IsEnabled());
    Click(L"btn_pay_fqpt");
    EXPECT_TRUE(owner->Of(WM_MAIN_CREATE_ORDER).empty());

    // The list back: the rows are built again and the chosen tier is chosen again.
    service.ClearFailures();
    ShowGroupBuyingBox(owner.get(), box, true, false);
    DrainNet();
    driver->RunUntilIdle();
    ASSERT_EQ(rows->GetCount(), 2u);
    EXPECT_EQ(RowText(L"package_list", 1), L"旗舰型");
    ASSERT_GE(box->selected_package(), 0);
    EXPECT_EQ(box->packages()[box->selected_package()].id, 2121);
    EXPECT_TRUE(C(L"btn_pay_fqpt")->IsEnabled());
}

TEST_F(GroupBuyingBoxTest, APageHidesWhenAPressLandsOutsideItsDialogAndTheSecondMessageReusesThePanel) {
    Open();
    Click(L"btn_activity_rule");
    ui::Control* rule = C(L"btn_close_rule");
    ASSERT_NE(rule, nullptr);
    ui::Control* page = rule->GetParent()->GetParent()->GetParent();
    EXPECT_TRUE(page->IsVisible());
    // The press lands on the page's dimmed surround, outside the dialog box.
    driver->ClickAt(owner.get(), {page->GetPos().left + 5, page->GetPos().top + 5});
    EXPECT_FALSE(page->IsVisible());

    GroupBuyingBox* again = ShowGroupBuyingBox(owner.get(), box, true, true);
    DrainNet();
    EXPECT_EQ(again, box);
    ASSERT_NE(C(L"btn_fhyqhy"), nullptr);
    ui::Control* success = C(L"btn_fhyqhy")->GetParent()->GetParent();
    EXPECT_TRUE(success->IsVisible());
    Click(L"btn_fhyqhy");
    EXPECT_FALSE(success->IsVisible());
    ShowGroupBuyingBox(owner.get(), box, false, false);
    EXPECT_FALSE(box->IsVisible());
}

}  // namespace
