// The novice and custom packages of purchase sub-page 4 against the service stand-in.
#include "shop/tests/shop_test_env.h"

#include "core/net/json_parse.h"
#include "shop/novice_packages.h"
#include "ui/render/window_renderer.h"

namespace {

using shop_test::ShopTest;

TEST(NoviceTitleTest, HoursUnderADayElseDays) {
    const std::pair<std::int64_t, const wchar_t*> cases[] = {{1440, L"体验（1天）"},
                                                             {120, L"体验（2小时）"},
                                                             {1439, L"体验（23小时）"},
                                                             {59, L"体验（0小时）"},
                                                             {4319, L"体验（2天）"}};
    for (const auto& [minutes, title] : cases) EXPECT_EQ(NoviceTitle(L"体验", minutes), title) << minutes;
}

class NovicePageTest : public ShopTest {
protected:
    std::size_t Tiles() { return BoxOf(L"novice_vip_list")->GetCount(); }
};

TEST_F(NovicePageTest, BothListsFillThePageByGameTypeAndTheOrderIsOneUnitAtTheShownPrice) {
    pages->ShowMainTab(1, kPurchaseNovice);
    Settle();
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 4);
    // Two tier offers as tiles, the custom game's offer in the option; the first tile chosen.
    EXPECT_EQ(Tiles(), 2u);
    EXPECT_EQ(ItemText(L"novice_vip_list", 0, L"novice_vip_name"), L"畅玩型体验（30天）");
    EXPECT_EQ(ItemText(L"novice_vip_list", 1, L"novice_vip_name"), L"标准型体验（12小时）");
    EXPECT_EQ(Text(L"novice_title"), L"新人专享");
    EXPECT_EQ(Text(L"novice_custom_title"), L"游戏定制");
    EXPECT_EQ(pages->selected_novice_package(), 0);
    EXPECT_EQ(Text(L"label_novice_price"), L"￥29.90");
    ASSERT_TRUE(driver->Click(host, L"novice_custom_option"));
    EXPECT_EQ(pages->selected_novice_package(), 2);

    // The custom list: no tier group, so no tiles and the layout's tier title stays; the
    // option now chooses the one package of this list, not the earlier list's index.
    // The layout hides the custom option; it is chosen as its select event would.
    C(L"option_order_custom")->Selected(true, true);
    Settle();
    EXPECT_EQ(pages->page().purchaseKind, kPurchaseCustom);
    EXPECT_EQ(Tiles(), 0u);
    ASSERT_EQ(pages->novice_packages().size(), 1u);
    EXPECT_EQ(Text(L"novice_title"), L"新人专享");
    C(L"novice_custom_option")->Selected(false, false);
    ASSERT_TRUE(driver->Click(host, L"novice_custom_option"));
    EXPECT_EQ(pages->selected_novice_package(), 0);
    const std::wstring shown = Text(L"label_novice_price");
    EXPECT_EQ(shown, L"￥49.90");

    Click(L"btn_novice_pay");
    const auto sent = service.requests_to("/api/app/order/create");
    ASSERT_EQ(sent.size(), 1u);
    Json::Value body;
    ASSERT_TRUE(ParseJson(sent[0].body, body));
    EXPECT_EQ(body["packageId"].asInt64(), 9001);
    EXPECT_EQ(body["count"].asInt(), 1);
    EXPECT_EQ(L"￥" + Utf8ToWide(body["totalAmount"].asString()), shown);
    EXPECT_EQ(body["payType"].asInt(), kPayTypeQrCode);
    EXPECT_FALSE(body.isMember("renewIds"));
    EXPECT_FALSE(body.isMember("orderSource"));
    EXPECT_FALSE(service.shop().LastOrderNo().empty());  // the service took the order
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 2);
    EXPECT_FALSE(pages->poll_running());
}

TEST_F(NovicePageTest, TheCustomOfferShowsAGamePictureWhereTheServiceNamesNone) {
    pages->ShowMainTab(1, kPurchaseNovice);
    Settle();
    ASSERT_EQ(pages->novice_packages().size(), 3u);
    ASSERT_TRUE(pages->novice_packages()[2].iconUrl.empty()) << "the stand-in names no picture";
    const ui::Bitmap shot = ui::RenderWindow(*host);
    const ui::UiRect icon = C(L"novice_game_icon")->GetPos();
    ASSERT_GT(icon.GetWidth(), 0);
    // The card's own ground, just left of the picture.
    const std::uint32_t ground = shot.GetPixel(static_cast<int>(icon.left) - 4, static_cast<int>(icon.top) + 4);
    int drawn = 0;
    for (int y = static_cast<int>(icon.top); y < static_cast<int>(icon.bottom); ++y) {
        for (int x = static_cast<int>(icon.left); x < static_cast<int>(icon.right); ++x)
            drawn += shot.GetPixel(x, y) != ground;
    }
    EXPECT_GT(drawn, icon.GetWidth() * icon.GetHeight() / 4) << "the picture area is empty";
}

TEST_F(NovicePageTest, BackFromANoviceOrCustomPaymentAsksForThatListAgain) {
    const std::pair<int, const char*> kinds[] = {{kPurchaseNovice, "/app/vip/v4/novice/package/list"},
                                                 {kPurchaseCustom, "/app/vip/customize/package/list"}};
    for (const auto& [kind, list] : kinds) {
        SCOPED_TRACE(list);
        pages->ShowMainTab(1, kPurchaseNovice);
        Settle();
        // The layout hides the custom option; it is chosen as its select event would.
        if (kind == kPurchaseCustom) C(L"option_order_custom")->Selected(true, true);
        Settle();
        ASSERT_EQ(pages->page().purchaseKind, kind);
        // Chosen anew: an option already selected raises nothing on a click.
        C(L"novice_custom_option")->Selected(false, false);
        ASSERT_TRUE(driver->Click(host, L"novice_custom_option"));
        Click(L"btn_novice_pay");
        ASSERT_EQ(Page(L"tabbox_sub_pay"), 2);
        const std::size_t asked = Sent(list);
        const std::size_t catalogues = Sent("/app/vip/v2/pc/package/versionList");
        Click(L"btn_pay_back");
        EXPECT_EQ(Page(L"tabbox_sub_pay"), 4);
        EXPECT_EQ(Sent(list), asked + 1);
        EXPECT_EQ(Sent("/app/vip/v2/pc/package/versionList"), catalogues);
        EXPECT_EQ(pages->page().purchaseKind, kind);
    }
}

}  // namespace
